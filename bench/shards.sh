#!/usr/bin/env bash
# The shard build on a passage collection: `tarnix --trace --shard-size
# 20000 --jobs $(nproc)` on the first 30k, 100k and all passages of the
# passage corpus (the mixed corpus of bench/build_corpus.sh cut into
# passages by ../shared/bench/make-passage-corpus.py), against the floor of
# reading the same files twice with `LC_ALL=C wc -w`; then `marlet --rank
# 100` with the Cranfield queries on the largest index. Wall time is the
# median of RUNS runs, peak memory the largest resident set (/usr/bin/time
# -v). Then the memory of the plan's steps on the largest collection: the
# cut (path lists, per document), the merge and the finish (vocabulary, per
# term) and one rows step (a shard plus the vocabulary).
#
# Usage: bench/shards.sh [RUNS]   (PASSAGES=../corpus/passages beside the repository, or
#        bench/work/passages, BUILD_DIR=build-bench, CRANFIELD beside the repository)
# Results also go to bench/results/shards.txt (git-ignored).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work="$here/work"
runs=${1:-3}
build=${BUILD_DIR:-$root/build-bench}
passages=${PASSAGES:-$work/passages}
cranfield=${CRANFIELD:-$root/../shared/data/cranfield}
stopwords=${STOPWORDS:-$root/../shared/bench/stopwords-318.txt}
[[ -f "$stopwords" ]] || stopwords="$root/sample/stopwords.txt"
jobs=$(nproc)

[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }
[[ -d "$passages" ]] || { echo "no passages at $passages: run make-passage-corpus.py first"; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target tarnix stopword marlet cranfield_split >/dev/null
bin="$build/bin"
mkdir -p "$work" "$here/results"
[[ -d "$work/cranfield/docs" ]] || "$bin/cranfield_split" "$cranfield" "$work/cranfield" >/dev/null

# "seconds kilobytes" of one run of a command under /usr/bin/time -v.
measure() {
  local out="$work/time.txt"
  /usr/bin/time -v -o "$out" "$@" </dev/null >/dev/null 2>"$work/stderr.txt" || {
    echo "failed: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; w = s }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.3f %d\n", w, m }' "$out"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
floor_once() {
  LC_ALL=C xargs -0 wc -w <"$1" >/dev/null
  LC_ALL=C xargs -0 wc -w <"$1" >/dev/null
}
export -f floor_once

# A collection of the first `count` passages: links to whole source folders.
subset() {
  local count=$1 dir="$work/passages-$1"
  if [[ ! -d "$dir" ]]; then
    mkdir -p "$dir"
    local total=0
    for folder in $(ls "$passages" | LC_ALL=C sort); do
      ((total >= count)) && break
      ln -s "$passages/$folder" "$dir/$folder"
      total=$((total + $(ls "$passages/$folder" | wc -l)))
    done
  fi
  echo "$dir"
}

build_index() { # collection
  rm -rf "$work/index" && mkdir -p "$work/run"
  (cd "$work/run" && measure "$bin/tarnix" --trace ../index --shard-size 20000 --jobs "$jobs" \
    "$1" none "$stopwords" ../weights.txt)
}

report() { # label collection
  local label=$1 collection=$2 list="$work/files.$1"
  find -L "$collection" -type f -print0 | LC_ALL=C sort -z >"$list"
  local files bytes terms shards
  files=$(tr -cd '\0' <"$list" | wc -c)
  bytes=$(xargs -0 cat <"$list" | wc -c)
  local floors=() times=() peak=0
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s.%N); floor_once "$list"; end=$(date +%s.%N)
    floors+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
    read -r seconds kilobytes < <(build_index "$collection")
    times+=("$seconds")
    ((kilobytes > peak)) && peak=$kilobytes
  done
  terms=$(wc -l <"$work/index/docs/vocabulary")
  shards=$(wc -l <"$work/index/shards")
  local floor tarnix
  floor=$(printf '%s\n' "${floors[@]}" | median)
  tarnix=$(printf '%s\n' "${times[@]}" | median)
  awk -v l="$label" -v f="$files" -v b="$bytes" -v fl="$floor" -v t="$tarnix" -v p="$peak" \
      -v v="$terms" -v s="$shards" \
    'BEGIN { printf "| %s | %d | %.1f | %d | %d | %.2f | %.2f | %.2f | %.0f |\n",
             l, f, b / 1e6, s, v, fl, t, (fl > 0 ? t / fl : 0), p / 1024 }'
}

{
  echo "Shard build, $(date -u +%Y-%m-%d), $(nproc) cores (shared machine), --shard-size 20000 --jobs $jobs, median of $runs"
  echo
  echo "| passages | files | MB | shards | terms | wc -w floor s | tarnix s | ratio | peak MB |"
  echo "|---|---|---|---|---|---|---|---|---|"
  report 30k "$(subset 30000)"
  report 100k "$(subset 100000)"
  report 330k "$passages"
  echo
  # Ranking over the largest index (built last above).
  mkdir -p "$work/tovrin" "$work/index/queryvectors"
  (cd "$work/run" && "$bin/stopword" "$stopwords" >/dev/null)
  for score in dot bm25; do
    options=(--rank 100)
    [[ $score == bm25 ]] && options+=(--score bm25)
    ranks=()
    peak=0
    for ((i = 0; i < runs; i++)); do
      read -r seconds kilobytes < <(cd "$work/run" && measure "$bin/marlet" "${options[@]}" \
        "$work/cranfield/queries" ../index none 1 1)
      ranks+=("$seconds")
      ((kilobytes > peak)) && peak=$kilobytes
    done
    echo "marlet ${options[*]}, 225 Cranfield queries on 330k passages: $(printf '%s\n' "${ranks[@]}" | median) s, peak $((peak / 1024)) MB"
  done
  echo
  # The plan's steps one at a time: what each holds.
  rm -rf "$work/index"
  plan=$(cd "$work/run" && "$bin/tarnix" --shard-plan --trace ../index --shard-size 20000 \
    "$passages" none "$stopwords" ../weights.txt)
  echo "plan steps (one process each, passes on every processor):"
  while IFS= read -r line; do
    [[ $line == wait ]] && continue
    read -r seconds kilobytes < <(measure sh -c "$line")
    step=$(sed -E 's/.*--shard-step ([a-z]+ [0-9]+).*/\1/' <<<"$line")
    case $step in
      "count 0"|"rows 0"|cut*|merge*|finish*) echo "  $step: $seconds s, peak $((kilobytes / 1024)) MB" ;;
    esac
  done <<<"$plan"
} | tee "$here/results/shards.txt"
