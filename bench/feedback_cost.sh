#!/usr/bin/env bash
# What pseudo-relevance feedback costs: indexes a corpus with `tarnix
# --trace`, then times `marlet --rank 1000` with `--score bm25`, and with
# `--feedback rm3` and `--feedback bo1` on top, on the queries of Cranfield
# and CISI together (337 queries of plain English, each asked 4 times so
# that the queries, not the loading, take most of a run). Per-query time is the
# median wall time of RUNS runs over all queries, less the median of a run
# over one query (loading the index), divided by the other queries; peak
# memory is the largest resident set of the runs (/usr/bin/time), over all
# queries (the run lines are kept until the end, and an expanded query
# ranks more documents) and over one query (the index and, with feedback,
# the kept rows).
#
#   bench/feedback_cost.sh [BINDIR [CORPUS [RUNS]]]
#
# BINDIR holds the programs (default: build/bin of the repository); CORPUS
# the documents (default: ../corpus/big29k/docs beside the repository, the
# 29,000-file mixed corpus that ../shared/bench/make-mixed-corpus.sh writes); RUNS defaults to 5. The stop
# list is ../shared/bench/stopwords-318.txt (sample/stopwords.txt when that
# is absent); the collections come from ../shared/data.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
corpus=$(cd "${2:-$root/../corpus/big29k/docs}" && pwd)
runs=${3:-5}
data=$(cd "$root/../shared/data" && pwd)
[[ -x /usr/bin/time ]] || { echo "feedback_cost.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

# shellcheck source=bench/collections.sh
source "$root/bench/collections.sh"
mkdir -p "$scratch/queries" "$scratch/one" "$scratch/work" "$scratch/tovrin"
for name in "${collections[@]}"; do
  split_collection "$name"
  for query in "$scratch/$name/queries"/*; do
    for copy in 1 2 3 4; do cp "$query" "$scratch/queries/$name-$(basename "$query")-$copy"; done
  done
done
first=$(find "$scratch/queries" -type f | sort | sed -n 1p)
cp "$first" "$scratch/one/"
count=$(find "$scratch/queries" -type f | wc -l)

cd "$scratch/work"
/usr/bin/time -f '%e %M' -o ../tarnix.time "$bin/tarnix" --trace ../index "$corpus" none "$stopwords" \
  ../weights.txt > /dev/null
"$bin/stopword" "$stopwords"
echo "corpus $corpus: $(wc -l < ../index/docs/model) documents, tarnix $(cut -d' ' -f1 ../tarnix.time) s"
echo "$count queries; the machine may be shared, so treat the times as rough"

# Median wall time and largest peak memory (KB) of $runs runs of marlet
# with the options $2... on the query folder $1.
measure() {
  local queries=$1
  shift
  local i
  for ((i = 0; i < runs; ++i)); do
    /usr/bin/time -f '%e %M' -o ../marlet.time "$bin/marlet" --rank 1000 "$@" "$queries" ../index none 1 1 \
      > /dev/null
    cat ../marlet.time
  done | sort -n | awk '{ t[NR] = $1; if ($2 > m) m = $2 } END { print t[int((NR + 1) / 2)], m }'
}

printf '%-28s %-9s %-7s %-13s %s\n' run "ms/query" "x bm25" "peak MB (all)" "peak MB (one query)"
base=""
for options in "--score bm25" "--score bm25 --feedback rm3" "--score bm25 --feedback bo1"; do
  # shellcheck disable=SC2086  # the options are a list of words
  read -r all memory < <(measure "$scratch/queries" $options)
  # shellcheck disable=SC2086
  read -r one oneMemory < <(measure "$scratch/one" $options)
  perQuery=$(awk -v a="$all" -v o="$one" -v n="$count" 'BEGIN { printf "%.2f", 1000 * (a - o) / (n - 1) }')
  [[ -n "$base" ]] || base=$perQuery
  printf '%-28s %-9s %-7s %-13s %s\n' "$options" "$perQuery" \
    "$(awk -v p="$perQuery" -v b="$base" 'BEGIN { printf "%.2f", p / b }')" \
    "$(awk -v m="$memory" 'BEGIN { printf "%.1f", m / 1024 }')" \
    "$(awk -v m="$oneMemory" 'BEGIN { printf "%.1f", m / 1024 }')"
done
