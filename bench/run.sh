#!/usr/bin/env bash
# Speed and memory of `tarnix --trace` on the benchmark corpus
# (bench/build_corpus.sh) and on Cranfield (split into one file per document
# by cranfield_split), against a floor measured in the same run: reading the
# same files twice with `LC_ALL=C wc -w` (tarnix reads every file twice).
#
# For each collection: median wall time of 5 runs of the floor and of
# tarnix, their ratio, and tarnix's peak resident memory (/usr/bin/time -v,
# largest of the runs). The stopword list is sample/stopwords.txt.
#
# Usage: bench/run.sh [RUNS]      (BUILD_DIR=build-bench, CRANFIELD=../shared/data/cranfield beside the repository)
# Results also go to bench/results/latest.txt (git-ignored).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work="$here/work"
runs=${1:-5}
build=${BUILD_DIR:-$root/build-bench}
cranfield=${CRANFIELD:-$root/../shared/data/cranfield}
stopwords="$root/sample/stopwords.txt"

[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }
[[ -d "$work/corpus" ]] || { echo "no corpus: run bench/build_corpus.sh first"; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnix stopword cranfield_split >/dev/null
bin="$build/bin"

if [[ ! -d "$work/cranfield/docs" ]]; then
  "$bin/cranfield_split" "$cranfield" "$work/cranfield" >/dev/null
fi

# Seconds of wall time of one command, its output discarded.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

floor_once() {
  local list=$1
  LC_ALL=C xargs -0 wc -w <"$list" >/dev/null
  LC_ALL=C xargs -0 wc -w <"$list" >/dev/null
}

# Runs tarnix --trace on `collection` (relative to $work) in a fresh working
# folder; prints "seconds kilobytes".
tarnix_once() {
  local collection=$1 run="$work/run"
  rm -rf "$run"
  mkdir -p "$run"
  (cd "$work" && /usr/bin/time -v -o "$run/time.txt" "$bin/tarnix" --trace run/trace "$collection" \
    none "$stopwords" run/weights.txt >"$run/stdout.txt" 2>"$run/stderr.txt") || {
    echo "tarnix failed on $collection:" >&2
    cat "$run/stderr.txt" "$run/stdout.txt" >&2
    exit 1
  }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; w = s }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.3f %d\n", w, m }' "$run/time.txt"
}

report() {
  local label=$1 collection=$2 list="$work/files.$1"
  (cd "$work" && find "$collection" -type f -print0 | LC_ALL=C sort -z) >"$list"
  local files bytes
  files=$(tr -cd '\0' <"$list" | wc -c)
  bytes=$(cd "$work" && xargs -0 cat <"$list" | wc -c)
  local floors=() times=() peak=0
  for ((i = 0; i < runs; i++)); do
    floors+=("$(cd "$work" && wall floor_once "$list")")
    read -r seconds kilobytes < <(tarnix_once "$collection")
    times+=("$seconds")
    ((kilobytes > peak)) && peak=$kilobytes
  done
  local floor tarnix
  floor=$(printf '%s\n' "${floors[@]}" | median)
  tarnix=$(printf '%s\n' "${times[@]}" | median)
  awk -v l="$label" -v f="$files" -v b="$bytes" -v fl="$floor" -v t="$tarnix" -v p="$peak" -v r="$runs" \
    'BEGIN { printf "%-10s %6d files %7.1f MB   floor %6.2f s   tarnix %6.2f s   ratio %5.2f   peak %6.0f MB   (median of %d)\n",
             l, f, b / 1e6, fl, t, (fl > 0 ? t / fl : 0), p / 1024, r }'
}

mkdir -p "$here/results"
export -f floor_once
{
  echo "tarnix --trace, $(date -u +%Y-%m-%d), $(nproc) cores"
  report corpus corpus
  report cranfield cranfield/docs
} | tee "$here/results/latest.txt"
rm -rf "$work/run"
