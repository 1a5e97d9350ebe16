#!/usr/bin/env bash
# Start-up of search as the collection grows: TSV passage collections of the
# sizes given (made by make-scale-tsv.py from the passage tree PASSAGES, the
# smaller ones as the first lines of the largest: the script writes the same
# lines for every size), each indexed by tarnix with its default shard size,
# then for each:
#   start-up    process start to the first result line of `search --score
#               bm25 ../index WORDS` (the first query of QUERIES), median of
#               RUNS runs (default 7), the page cache warm
#   resident    search's resident set once it has answered that query on
#               standard input: all of it, its anonymous pages (heap) and its
#               file pages (the mapped index files, which the page cache
#               holds and shares)
# Start-up against the smallest size is the ratio the last column gives.
#
# Usage: bench/startup_scale.sh N... (BUILD_DIR=build-bench, WORK=DIR,
#        PASSAGES=DIR, QUERIES=FILE, RUNS=R, SHARED=DIR for ../shared; BIN=DIR
#        takes the programs from there instead of building them)
# The corpora and indexes are built below WORK (default bench/work/startup)
# and removed at the end unless KEEP=1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
(($# > 0)) || { echo "usage: bench/startup_scale.sh N..."; exit 2; }
runs=${RUNS:-7}
work=${WORK:-$here/work/startup}
shared=${SHARED:-$root/../shared}
passages=${PASSAGES:-$root/../corpus/passages/docs}
stopwords=${STOPWORDS:-$shared/bench/stopwords-318.txt}
python=/usr/bin/python3
if [[ -n ${BIN:-} ]]; then
  bin=$BIN
else
  build=${BUILD_DIR:-$root/build-bench}
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j 5 --target tarnix stopword search >/dev/null
  bin="$build/bin"
fi
mkdir -p "$work"
largest=$(printf '%s\n' "$@" | sort -n | tail -1)
smallest=$(printf '%s\n' "$@" | sort -n | head -1)
[[ -f "$work/all.tsv" ]] ||
  "$python" "$shared/bench/make-scale-tsv.py" "$passages" "$work/all.tsv" "$largest" >/dev/null
queries=${QUERIES:-$work/queries.txt}
[[ -f "$queries" ]] || echo "retrieval of passages" >"$queries"

field() { "$python" -c "import json,sys; print('%.1f' % json.loads(sys.argv[1])[sys.argv[2]])" "$1" "$2"; }

echo "Start-up of search, $(date -u +%Y-%m-%d), $(nproc) cores (shared machine; load $(cut -d' ' -f1-3 /proc/loadavg)), median of $runs"
echo
echo "| passages | shards | start-up ms | resident MB (anonymous + file) | start-up / smallest |"
echo "|---|---|---|---|---|"
base=""
for count in $(printf '%s\n' "$@" | sort -n); do
  dir="$work/$count"
  mkdir -p "$dir/tsv" "$dir/run"
  [[ -f "$dir/tsv/passages.tsv" ]] || head -n "$count" "$work/all.tsv" >"$dir/tsv/passages.tsv"
  if [[ ! -d "$dir/index" ]]; then
    (cd "$dir/run" && "$bin/stopword" "$stopwords" >/dev/null &&
      "$bin/tarnix" --format tsv --trace ../index --jobs 5 ../tsv none "$stopwords" ../weights.txt \
        >/dev/null 2>&1)
  fi
  shards=1
  [[ -f "$dir/index/shards" ]] && shards=$(wc -l <"$dir/index/shards")
  search=("$bin/search" --score bm25 ../index)
  ms=$(field "$("$python" "$here/query_latency.py" startup "$dir/run" "$queries" "$runs" -- "${search[@]}")" startup_ms)
  memory=$("$python" "$here/query_latency.py" resident "$dir/run" "$queries" -- "${search[@]}")
  [[ $count == "$smallest" ]] && base=$ms
  ratio=$("$python" -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$ms" "$base")
  echo "| $count | $shards | $ms | $(field "$memory" rss_mb) ($(field "$memory" anon_mb) + $(field "$memory" file_mb)) | $ratio |"
done
[[ ${KEEP:-0} == 1 ]] || rm -rf "$work"
