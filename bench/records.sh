#!/usr/bin/env bash
# tarnix on a record collection: the passage corpus (a tree of small files)
# as one TSV of id<TAB>text lines (330,096 passages), the same gzip-
# compressed, and three times over (990,288 passages, ids prefixed r1-,
# r2-, r3-), plain and compressed. Each is indexed with `tarnix --format tsv
# --trace` (the shards cut by --shard-size auto) with --jobs every processor,
# against the floor of reading the file twice (`LC_ALL=C wc -w` twice;
# `zcat | wc -w` twice for the compressed one). Wall time is the median of
# RUNS runs, peak memory the largest resident set (/usr/bin/time -v), the
# index size that of the index directory (du).
#
# Usage: bench/records.sh [RUNS]   (PASSAGES=/work/corpus/passages/docs or
#        ../corpus/passages beside the repository, BUILD_DIR=build-bench)
# Results also go to bench/results/records.txt (git-ignored).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work="$here/work/records"
runs=${1:-3}
build=${BUILD_DIR:-$root/build-bench}
passages=${PASSAGES:-/work/corpus/passages/docs}
[[ -d "$passages" ]] || passages="$root/../corpus/passages"
stopwords=${STOPWORDS:-$root/../shared/bench/stopwords-318.txt}
[[ -f "$stopwords" ]] || stopwords="$root/sample/stopwords.txt"
jobs=$(nproc)

[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }
[[ -d "$passages" ]] || { echo "no passages at $passages"; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target tarnix stopword >/dev/null
bin="$build/bin"
mkdir -p "$work" "$here/results"

# The collections, made once: one TSV per size, each also gzip-compressed,
# in a folder of its own (tarnix indexes every file below it).
tsv="$work/tsv-330k/passages.tsv"
if [[ ! -f "$tsv" ]]; then
  mkdir -p "$work/tsv-330k"
  # id: the passage's path below the corpus with "/" made "-" (a run's docno
  # is one field with no "/"); text: the file with tabs and line ends made
  # blanks.
  python3 - "$passages" "$tsv" <<'PY'
import os, sys
top, out = sys.argv[1], sys.argv[2]
with open(out, "wb") as sink:
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                text = f.read()
            text = text.replace(b"\t", b" ").replace(b"\r", b" ").replace(b"\n", b" ")
            ident = os.path.relpath(path, top).replace("/", "-").encode()
            sink.write(ident + b"\t" + text + b"\n")
PY
fi
if [[ ! -f "$work/tsv-990k/passages.tsv" ]]; then
  mkdir -p "$work/tsv-990k"
  for copy in 1 2 3; do sed "s/^/r$copy-/" "$tsv"; done >"$work/tsv-990k/passages.tsv"
fi
for size in 330k 990k; do
  if [[ ! -f "$work/gz-$size/passages.tsv.gz" ]]; then
    mkdir -p "$work/gz-$size"
    gzip -6 -c "$work/tsv-$size/passages.tsv" >"$work/gz-$size/passages.tsv.gz"
  fi
done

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
floor_plain() { LC_ALL=C wc -w "$1" >/dev/null; LC_ALL=C wc -w "$1" >/dev/null; }
floor_gz() { zcat "$1" | LC_ALL=C wc -w >/dev/null; zcat "$1" | LC_ALL=C wc -w >/dev/null; }
export -f floor_plain floor_gz

results="$here/results/records.txt"
{
  echo "tarnix --format tsv --trace (--shard-size auto) --jobs $jobs; median of $runs runs; $(date -u +%F)"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "| collection | passages | file MB | shards | floor s | tarnix s | ratio | peak MB | index MB |"
  echo "|---|---|---|---|---|---|---|---|---|"
} | tee "$results"
for size in 330k 990k; do
  for form in tsv gz; do
    dir="$work/$form-$size"
    file=$(ls "$dir"/passages.tsv*)
    floor=floor_plain
    [[ $form == gz ]] && floor=floor_gz
    floors=() times=() peak=0
    for ((r = 0; r < runs; r++)); do
      read -r seconds _ < <(measure bash -c "$floor '$file'")
      floors+=("$seconds")
      rm -rf "$work/index" && mkdir -p "$work/run"
      read -r seconds kb < <(cd "$work/run" && measure "$bin/tarnix" --format tsv --trace ../index \
        --jobs "$jobs" "$dir" none "$stopwords" ../weights.txt)
      times+=("$seconds")
      ((kb > peak)) && peak=$kb
    done
    f=$(printf '%s\n' "${floors[@]}" | median)
    t=$(printf '%s\n' "${times[@]}" | median)
    shards=$(wc -l <"$work/index/shards" 2>/dev/null || echo 1)
    count=$(awk '{ n += $2 } END { print n }' "$work/index/shards" 2>/dev/null || echo "?")
    mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1e6 }')
    index=$(du -sm "$work/index" | cut -f1)
    printf '| %s %s | %s | %s | %s | %.2f | %.2f | %.2f | %d | %s |\n' "$form" "$size" "$count" "$mb" \
      "$shards" "$f" "$t" "$(awk -v a="$t" -v b="$f" 'BEGIN { print a / b }')" $((peak / 1024)) \
      "$index" | tee -a "$results"
  done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$results"
