#!/usr/bin/env bash
# The scale benchmark: one passage collection of N passages as one TSV file
# (id<TAB>text; default 8,841,823 passages, the size of today's largest
# passage collections), indexed and searched by tarnix/search/marlet, by
# Lucene 8 (bench/lucene_peer/LucenePeer.java against Debian's
# liblucene8-java, compiled here with javac) and by Xapian
# (bench/xapian_peer.py, python3-xapian) side by side. Every engine uses the
# stop list ../shared/bench/stopwords-318.txt (STOPWORDS=FILE) and BM25 with
# k1 1.2, b 0.75; search and Lucene stem with the Porter stemmer, Xapian with
# its English stemmer (Porter2).
#
# The TSV is written by ../shared/bench/make-scale-tsv.py (SHARED=DIR for
# ../shared) from the passage tree of ../shared/bench/make-passage-corpus.py,
# made from the mixed corpus (MIXED=DIR, default ../corpus/big29k/docs beside
# the repository or /tmp/mixed-corpus/big29k/docs). Both are kept in the
# cache folder (SCALE_CACHE, default /tmp/scale-cache); the indexes are made
# anew on every run in SCALE_CACHE/work-N and removed at the end (KEEP=1
# keeps the run files).
#
# Measured per engine:
#   build        wall time of the index build and its peak resident set
#                (/usr/bin/time -v), against the two-pass floor: the TSV read
#                twice with `LC_ALL=C wc -w` (the floor bench/records.sh uses)
#   index        du of the index directory; for tarnix also the part search
#                and marlet read (everything but the text exports, the
#                vocabulary and the models)
#   start-up     process start to the first result line of the first
#                generated query (bench/query_latency.py startup), median of
#                RUNS runs (default 5); the page cache is left warm
#   p50 / p99    per query over the 225 Cranfield queries and over 1,000
#                queries generated from the passages by bench/make_queries.py
#                (bench/query_latency.py perquery; the 10 best, search with
#                its snippets)
#   rank 1000    the 225 Cranfield queries, the 1,000 best of each as a run
#                file: `marlet --rank 1000 --score bm25`, the peers' `run`;
#                wall time and peak resident set
# Lucene's index is its segments as the writer left them (no forced merge).
#
# tarnix runs with --jobs JOBS (default: every processor) and Lucene with
# JOBS indexing threads (the JVM limited to JOBS processors); Xapian indexes
# in one thread and only up to XAPIAN_MAX passages (default 1,000,000),
# beyond which its column says it was left out. tarnix gets --memory MEMORY
# (default 3G) when its --help offers that option.
#
# Usage: bench/scale.sh [N]       (BUILD_DIR=build-bench, RUNS=5, JOBS)
# The table is printed and kept in bench/figures/scale-N.md, which is
# rewritten after each engine.
set -euo pipefail
# A failed engine inside a command substitution stops the run too.
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
count=${1:-8841823}
runs=${RUNS:-5}
jobs=${JOBS:-$(nproc)}
memory=${MEMORY:-3G}
xapian_max=${XAPIAN_MAX:-1000000}
build=${BUILD_DIR:-$root/build-bench}
cache=${SCALE_CACHE:-/tmp/scale-cache}
# ../shared beside the repository; in a linked worktree, beside its main
# checkout.
shared=${SHARED:-$root/../shared}
if [[ ! -d "$shared" ]]; then
  common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  [[ -n $common ]] && shared=$(dirname "$(dirname "$common")")/shared
fi
stopwords=${STOPWORDS:-$shared/bench/stopwords-318.txt}
cranfield=${CRANFIELD:-$shared/data/cranfield}
mixed=${MIXED:-$root/../corpus/big29k/docs}
[[ -d "$mixed" ]] || mixed=/tmp/mixed-corpus/big29k/docs
python=/usr/bin/python3
jars=/usr/share/java/lucene-core-8.7.0.jar:/usr/share/java/lucene-analyzers-common-8.7.0.jar

[[ $count =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/scale.sh [PASSAGES]" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
"$python" -c 'import xapian' 2>/dev/null ||
  { echo "needs python3-xapian (apt-get install python3-xapian)" >&2; exit 1; }
if ! command -v javac >/dev/null || [[ ! -f ${jars%%:*} || ! -f ${jars##*:} ]]; then
  echo "needs javac and liblucene8-java (apt-get install default-jdk liblucene8-java)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target tarnix stopword marlet search cranfield_split >/dev/null
bin="$build/bin"
mkdir -p "$cache"

# The inputs, made once into the cache: each written under a temporary name
# and renamed, so an interrupted run leaves nothing that looks finished.
# The passage tree is needed only to make a TSV or the queries, so a cache
# that keeps just those may drop it.
passages="$cache/passages"
tsvdir="$cache/tsv-$count"
tsv="$tsvdir/passages.tsv"
queries="$cache/queries"
if [[ ! -d "$passages" && (! -f "$tsv" || ! -f "$queries/generated.txt") ]]; then
  [[ -d "$mixed" ]] || { echo "no mixed corpus at $mixed (set MIXED=DIR)" >&2; exit 1; }
  rm -rf "$passages.tmp"
  "$python" "$shared/bench/make-passage-corpus.py" "$mixed" "$passages.tmp" >&2
  mv "$passages.tmp" "$passages"
fi
if [[ ! -f "$tsv" ]]; then
  mkdir -p "$tsvdir"
  "$python" "$shared/bench/make-scale-tsv.py" "$passages" "$tsv.tmp" "$count" >&2
  mv "$tsv.tmp" "$tsv"
fi
if [[ ! -f "$queries/generated.txt" ]]; then
  rm -rf "$queries" "$queries.tmp"
  mkdir -p "$queries.tmp"
  "$bin/cranfield_split" "$cranfield" "$queries.tmp/cran" >/dev/null
  "$python" "$here/make_queries.py" cranfield "$queries.tmp/cran/queries" "$queries.tmp/cran.txt"
  "$python" "$here/make_queries.py" generated "$passages" "$stopwords" 1000 "$queries.tmp/generated.txt"
  mv "$queries.tmp" "$queries"
fi
topics="$queries/cran/queries"
classes="$cache/lucene-classes"
if [[ ! -f "$classes/LucenePeer.class" || "$here/lucene_peer/LucenePeer.java" -nt "$classes/LucenePeer.class" ]]; then
  rm -rf "$classes" && mkdir -p "$classes"
  javac -Xlint:all -Werror -d "$classes" -cp "$jars" "$here/lucene_peer/LucenePeer.java"
fi
lucene=(java -XX:ActiveProcessorCount="$jobs" -cp "$classes:$jars" LucenePeer)
xapian=("$python" "$here/xapian_peer.py")

work="$cache/work-$count"
cleanup() { [[ -n ${KEEP:-} ]] || rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/run" "$work/tovrin"

# "seconds megabytes" of one run of a command under /usr/bin/time -v (in
# folder $work/run, standard output to $work/out.txt).
measure() {
  local times="$work/time.txt"
  (cd "$work/run" && /usr/bin/time -v -o "$times" "$@" </dev/null >"$work/out.txt" 2>"$work/stderr.txt") || {
    echo "failed: $*" >&2
    tail -20 "$work/stderr.txt" >&2
    exit 1
  }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; w = s }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.2f %d\n", w, m / 1024 }' "$times"
}
floor_once() { LC_ALL=C wc -w "$tsv" >/dev/null && LC_ALL=C wc -w "$tsv" >/dev/null; }
export tsv
export -f floor_once
mb() { du -sm "$@" | awk '{ n += $1 } END { print n }'; }
field() { "$python" -c "import json,sys; print('%.1f' % json.loads(sys.argv[1])[sys.argv[2]])" "$1" "$2"; }
startup() { "$python" "$here/query_latency.py" startup "$work/run" "$queries/generated.txt" "$runs" "$@"; }
# "p50 / p99" of one engine over query file $1.
perquery() {
  local file=$1 result
  shift
  result=$("$python" "$here/query_latency.py" perquery "$work/run" "$file" -- "$@" 2>>"$work/stderr.txt")
  echo "$(field "$result" p50_ms) / $(field "$result" p99_ms)"
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
read -r floor _ < <(measure bash -c floor_once)
file_mb=$(awk -v b="$(stat -c %s "$tsv")" 'BEGIN { printf "%.1f", b / 1e6 }')
ratio() { awk -v a="$1" -v b="$floor" 'BEGIN { printf "%.2f", a / b }'; }

mkdir -p "$here/figures"
out="$here/figures/scale-$count.md"
xapian_version=$("$python" -c 'import xapian; print(xapian.version_string())')
lucene_version=$(basename "${jars%%:*}" .jar)
lucene_version=${lucene_version#lucene-core-}
# The table's cells by engine (t, l, x) and measure; a cell not measured yet
# reads "…". The table is written after each engine, so a run stopped in the
# middle keeps the figures it has.
declare -A cell
measures=(build peak size start cran gen rank)
for engine in t l x; do for m in "${measures[@]}"; do cell[$engine,$m]="…"; done; done
shards="…" terms="…"
report() {
  local load_now
  load_now=$(cut -d' ' -f1-3 /proc/loadavg)
  {
    echo "# Scale benchmark: $(sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$count") passages (bench/scale.sh $count)"
    echo
    echo "$(date -u '+%F %H:%M') UTC, $(nproc) cores ($(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)), \
$(awk '/MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo) GB; load average $load_start at the start, \
$load_now at the last engine's end (a shared machine: other sessions' builds and tests). tarnix --jobs $jobs, \
Lucene $jobs indexing threads, Xapian one; start-up the median of $runs runs, the page cache warm."
    echo
    echo "TSV: $file_mb MB; tarnix: $shards shards, $terms terms; two-pass floor (\`LC_ALL=C wc -w\` twice): $floor s."
    echo
    echo "| measure | tarnix / search / marlet | Lucene $lucene_version | Xapian $xapian_version |"
    echo "|---|---|---|---|"
    local labels=("build (× floor)" "build peak RSS" "index (du)" "search start-up"
      "Cranfield 225, p50 / p99 ms" "generated 1,000, p50 / p99 ms"
      "rank 1000 BM25, 225 queries: time, peak RSS")
    local i
    for i in "${!measures[@]}"; do
      echo "| ${labels[i]} | ${cell[t,${measures[i]}]} | ${cell[l,${measures[i]}]} | ${cell[x,${measures[i]}]} |"
    done
  } >"$out"
}
# Fills engine $1's cells from the measures of its index $2 (search command
# after the first two arguments; the peers read queries on standard input).
searches() {
  local engine=$1 stdin=$2
  shift 2
  cell[$engine,start]="$(field "$(startup ${stdin:+"$stdin"} -- "$@")" startup_ms) ms"
  cell[$engine,cran]=$(perquery "$queries/cran.txt" "$@")
  cell[$engine,gen]=$(perquery "$queries/generated.txt" "$@")
}
# "S s (R)": a build's seconds and their ratio to the floor.
build_cell() { echo "$1 s ($(ratio "$1"))"; }

# tarnix, search, marlet.
memory_option=()
help=$("$bin/tarnix" --help 2>&1 || true)
[[ $help == *--memory* ]] && memory_option=(--memory "$memory")
(cd "$work/run" && "$bin/stopword" "$stopwords" >/dev/null)
read -r seconds peak < <(measure "$bin/tarnix" --format tsv --trace ../index --jobs "$jobs" \
  "${memory_option[@]}" "$tsvdir" none "$stopwords" ../weights.txt)
cell[t,build]=$(build_cell "$seconds")
cell[t,peak]="$peak MB"
shards=1
[[ -f "$work/index/shards" ]] && shards=$(wc -l <"$work/index/shards")
# The term weight file has one line per term of the vocabulary.
terms=$(wc -l <"$work/weights.txt")
size=$(mb "$work/index")
mapfile -t exports < <(find "$work/index" -path '*/docs/model' -o -path '*/docs/vocabulary')
cell[t,size]="$size MB ($((size - $(mb "${exports[@]}"))) MB read by search and marlet)"
searches t "" "$bin/search" --score bm25 ../index
read -r seconds peak < <(measure "$bin/marlet" --rank 1000 --score bm25 "$topics" ../index none 1 1)
cell[t,rank]="$seconds s, $peak MB"
rm -rf "$work/index"
report

# Lucene.
read -r seconds peak < <(measure "${lucene[@]}" index "$tsv" ../lucene "$jobs" "$stopwords")
cell[l,build]=$(build_cell "$seconds")
cell[l,peak]="$peak MB"
cell[l,size]="$(mb "$work/lucene") MB"
searches l --stdin "${lucene[@]}" search ../lucene "$stopwords"
read -r seconds peak < <(measure "${lucene[@]}" run ../lucene "$stopwords" "$topics" 1000 ../lucene.run)
cell[l,rank]="$seconds s, $peak MB"
rm -rf "$work/lucene"
report

# Xapian, at sizes where its one-thread build ends in reasonable time.
if ((count <= xapian_max)); then
  read -r seconds peak < <(measure "${xapian[@]}" index-tsv ../xapian "$tsv" "$stopwords")
  cell[x,build]=$(build_cell "$seconds")
  cell[x,peak]="$peak MB"
  cell[x,size]="$(mb "$work/xapian") MB"
  searches x --stdin "${xapian[@]}" query ../xapian "$stopwords" 10
  read -r seconds peak < <(measure "${xapian[@]}" run ../xapian "$stopwords" "$topics" 1000 ../xapian.run)
  cell[x,rank]="$seconds s, $peak MB"
  rm -rf "$work/xapian"
else
  cell[x,build]="not run (one thread; above XAPIAN_MAX=$xapian_max)"
  for m in "${measures[@]:1}"; do cell[x,$m]=-; done
fi
report
cat "$out"
