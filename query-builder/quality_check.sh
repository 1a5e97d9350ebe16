#!/usr/bin/env bash
# Guards marlet's retrieval quality on Cranfield and CISI: runs
# bench/quality.sh and fails when the MAP of a run falls more than 0.01 below
# the value it had when this check was written. Exits with 77 (a skip for
# CTest) when neither collection is at ../shared/data beside the repository,
# or the stop list the figures were measured with is not at
# ../shared/bench/stopwords-318.txt; a collection that is absent is not
# checked.
#
#   quality_check.sh REPOSITORY_ROOT BINDIR
set -euo pipefail
shopt -s inherit_errexit

root=$1
bin=$2
data="$root/../shared/data"
if [[ ! -f "$data/cranfield/cran.all.1400" && ! -f "$data/cisi/CISI.ALL" ]]; then
  echo "skipped: no Cranfield or CISI collection in $data"
  exit 77
fi
if [[ ! -f "$root/../shared/bench/stopwords-318.txt" ]]; then
  echo "skipped: no stop list at $root/../shared/bench/stopwords-318.txt"
  exit 77
fi

table=$("$root/bench/quality.sh" "$bin" "$data")
echo "$table"
# MAP measured when the check was written, less 0.01: collection, index,
# run, floor.
echo "$table" | awk '
  BEGIN {
    n = split("cranfield plain weightMethod1 0.2739  cranfield plain weightMethod2 0.2734 " \
              "cranfield plain weightMethod3 0.2746  cranfield plain bm25 0.2978 " \
              "cranfield plain bm25+rm3 0.3377  cranfield plain bm25+bo1 0.3273 " \
              "cranfield split-hyphens bm25 0.3040  cranfield split-hyphens bm25+rm3 0.3401 " \
              "cranfield split-hyphens bm25+bo1 0.3332  cisi plain weightMethod1 0.2250 " \
              "cisi plain weightMethod2 0.2128  cisi plain weightMethod3 0.2189 " \
              "cisi plain bm25 0.2163  cisi plain bm25+rm3 0.2338 " \
              "cisi plain bm25+bo1 0.2358  cisi split-hyphens bm25 0.2239 " \
              "cisi split-hyphens bm25+rm3 0.2418  cisi split-hyphens bm25+bo1 0.2535", f, " ")
    for (i = 1; i + 3 <= n; i += 4) { floor[f[i] " " f[i + 1] " " f[i + 2]] = f[i + 3] }
  }
  NF == 7 && ($1 == "cranfield" || $1 == "cisi") && $4 ~ /^[0-9.]+$/ {
    key = $1 " " $2 " " $3; present[$1] = 1
    if (key in floor) {
      seen[key] = 1
      if ($4 + 0 < floor[key]) { printf "%s: MAP %s is below %s\n", key, $4, floor[key]; bad = 1 }
    }
  }
  END {
    for (key in floor) {
      split(key, part, " ")
      if ((part[1] in present) && !(key in seen)) { printf "%s: no result\n", key; bad = 1 }
    }
    exit bad
  }'
