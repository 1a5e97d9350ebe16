#!/usr/bin/env bash
# Query latency of search and marlet from the mapped postings files, beside
# Xapian (python3-xapian from Debian) as the peer, on the mixed corpus
# (../corpus/big29k/docs beside the repository, or MIXED=DIR) and the passage
# collection (../corpus/passages/docs, or PASSAGES=DIR; indexed with
# --shard-size 20000). Both engines use the stop list
# ../shared/bench/stopwords-318.txt (or STOPWORDS=FILE) and BM25 with k1 1.2,
# b 0.75; search stems with the Porter stemmer, Xapian with its English
# stemmer (Porter2). Indexes are built once below WORK (default
# bench/work/latency) and reused; the page cache is left as it is (the
# indexes are warm after the first runs: nothing is dropped).
#
# Prints per collection:
#   start-up     process start to the first result line of `search --score
#                bm25 DIR words` (the first generated query), median of RUNS
#                runs (default 5); Xapian's the same for a Python process
#                that opens the database and answers the query
#   p50, p99     per query over the 225 Cranfield queries and over 1,000
#                generated queries of two to five words from the collection's
#                own documents: from writing a query on standard input to the
#                end of its answer (search: the 10 best hits with their
#                snippets; Xapian: the 10 best with their paths), the first
#                query (which waits for the index to open) not counted
#   marlet       `marlet --rank 1000 --score bm25` over the 225 Cranfield
#                queries: wall time and the largest anonymous resident set
#                (heap; the mapped postings pages are the page cache's)
#
# The documentation folder of the machine (DOCS=DIR, default /usr/share/doc;
# DOCS= leaves it out) is indexed as well and measured for start-up only,
# with the query "copyright license".
#
# Usage: bench/query_latency.sh [RUNS]      (BUILD_DIR=build-bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${1:-5}
build=${BUILD_DIR:-$root/build-bench}
mixed=${MIXED:-$root/../corpus/big29k/docs}
passages=${PASSAGES:-$root/../corpus/passages/docs}
stopwords=${STOPWORDS:-$root/../shared/bench/stopwords-318.txt}
cranfield=${CRANFIELD:-$root/../shared/data/cranfield}
docs=${DOCS-/usr/share/doc}
work=${WORK:-$here/work/latency}
python=/usr/bin/python3

"$python" -c 'import xapian' 2>/dev/null || { echo "needs python3-xapian (apt-get install python3-xapian)"; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnix stopword marlet search cranfield_split >/dev/null
bin="$build/bin"
mkdir -p "$work"
[[ -d "$work/cran" ]] || "$bin/cranfield_split" "$cranfield" "$work/cran" >/dev/null
[[ -f "$work/cran.txt" ]] || "$python" "$here/make_queries.py" cranfield "$work/cran/queries" "$work/cran.txt"

# Builds our index and the peer's database of collection $1 from $2 with
# tarnix options $3...
prepare() {
  local name=$1 corpus=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir/run" "$dir/tovrin"
  if [[ ! -d "$dir/index" ]]; then
    (cd "$dir/run" && "$bin/stopword" "$stopwords" >/dev/null &&
      "$bin/tarnix" --trace ../index "$@" "$corpus" none "$stopwords" ../weights.txt >/dev/null 2>&1)
  fi
  [[ -d "$dir/xapian" ]] || "$python" "$here/xapian_peer.py" index "$dir/xapian" "$corpus" "$stopwords"
  [[ -f "$dir/generated.txt" ]] ||
    "$python" "$here/make_queries.py" generated "$corpus" "$stopwords" 1000 "$dir/generated.txt"
}

field() { "$python" -c "import json,sys; print('%.1f' % json.loads(sys.argv[1])[sys.argv[2]])" "$1" "$2"; }

measure() {
  local name=$1 dir="$work/$1"
  local ours peer
  local xapian=("$python" "$here/xapian_peer.py" query "$dir/xapian" "$stopwords" 10)
  local search=("$bin/search" --score bm25 ../index)
  ours=$("$python" "$here/query_latency.py" startup "$dir/run" "$dir/generated.txt" "$runs" -- "${search[@]}")
  peer=$("$python" "$here/query_latency.py" startup "$dir/run" "$dir/generated.txt" "$runs" --stdin -- "${xapian[@]}")
  echo "| $name | start-up ms | $(field "$ours" startup_ms) | $(field "$peer" startup_ms) |"
  for queries in cran.txt "$name/generated.txt"; do
    local label=$([[ $queries == cran.txt ]] && echo "Cranfield 225" || echo "generated 1,000")
    ours=$("$python" "$here/query_latency.py" perquery "$dir/run" "$work/$queries" -- "${search[@]}")
    peer=$("$python" "$here/query_latency.py" perquery "$dir/run" "$work/$queries" -- "${xapian[@]}")
    echo "| $name | $label p50 / p99 ms | $(field "$ours" p50_ms) / $(field "$ours" p99_ms) | $(field "$peer" p50_ms) / $(field "$peer" p99_ms) |"
  done
  ours=$("$python" "$here/query_latency.py" run "$dir/run" -- "$bin/marlet" --rank 1000 --score bm25 \
    "$work/cran/queries" ../index none 1 1)
  echo "| $name | marlet --rank 1000 --score bm25, 225 queries: s, heap MB | $(field "$ours" seconds) s, $(field "$ours" heap_mb) MB | |"
}

prepare mixed "$mixed"
prepare passages "$passages" --shard-size 20000
echo "Query latency, $(date -u +%Y-%m-%d), $(nproc) cores (shared machine; load $(cut -d' ' -f1-3 /proc/loadavg)), median of $runs start-ups"
echo
echo "| collection | measure | search (postings file) | Xapian $("$python" -c 'import xapian; print(xapian.version_string())') BM25 |"
echo "|---|---|---|---|"
measure mixed
measure passages
if [[ -n $docs && -d $docs ]]; then
  dir="$work/docs"
  mkdir -p "$dir/run"
  if [[ ! -d "$dir/index" ]]; then
    (cd "$dir/run" && "$bin/stopword" "$stopwords" >/dev/null &&
      "$bin/tarnix" --trace ../index "$docs" none "$stopwords" ../weights.txt >/dev/null 2>&1)
  fi
  echo "copyright license" >"$dir/query.txt"
  ours=$("$python" "$here/query_latency.py" startup "$dir/run" "$dir/query.txt" "$runs" -- \
    "$bin/search" --score bm25 ../index)
  echo "| docs ($docs) | start-up ms | $(field "$ours" startup_ms) | |"
fi
echo
echo "postings / model bytes: mixed $(stat -c %s "$work/mixed/index/docs/postings") / $(stat -c %s "$work/mixed/index/docs/model"),"\
  "passages $(cat "$work"/passages/index/shard-*/docs/postings | wc -c) / $(cat "$work"/passages/index/shard-*/docs/model | wc -c)"
