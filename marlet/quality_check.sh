#!/usr/bin/env bash
# Guards marlet's retrieval quality on the five test collections (Cranfield,
# CISI, LISA, TIME, ADI): runs bench/quality.sh and fails when the MAP of a
# run falls more than 0.01 below the value it had when this check was
# written. Exits with 77 (a skip for CTest) when none of the collections is
# at ../shared/data beside the repository, or the stop list the figures were
# measured with is not at ../shared/bench/stopwords-318.txt; a collection
# that is absent is not checked.
#
#   quality_check.sh REPOSITORY_ROOT BINDIR
set -euo pipefail
shopt -s inherit_errexit

root=$1
bin=$2
data="$root/../shared/data"
if [[ ! -f "$data/cranfield/cran.all.1400" && ! -f "$data/cisi/CISI.ALL" &&
      ! -f "$data/lisa/qrels.txt" && ! -f "$data/time/qrels.txt" && ! -f "$data/adi/qrels.txt" ]]; then
  echo "skipped: no test collection in $data"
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
    n = split("cranfield plain weightMethod1 0.2739  cranfield plain weightMethod2 0.2734  " \
              "cranfield plain weightMethod3 0.2746  cranfield plain bm25 0.2978  " \
              "cranfield plain bm25+rm3 0.3377  cranfield plain bm25+bo1 0.3273  " \
              "cranfield plain lm 0.2762  cranfield plain dfr 0.2994  " \
              "cranfield plain bm25+fb 0.3273  cranfield plain lm+fb 0.3160  " \
              "cranfield plain dfr+fb 0.3277  cranfield split-hyphens weightMethod1 0.2792  " \
              "cranfield split-hyphens weightMethod2 0.2766  " \
              "cranfield split-hyphens weightMethod3 0.2800  cranfield split-hyphens bm25 0.3040  " \
              "cranfield split-hyphens bm25+rm3 0.3401  cranfield split-hyphens bm25+bo1 0.3332  " \
              "cranfield split-hyphens lm 0.2905  cranfield split-hyphens dfr 0.3052  " \
              "cranfield split-hyphens bm25+fb 0.3315  cranfield split-hyphens lm+fb 0.3252  " \
              "cranfield split-hyphens dfr+fb 0.3326  cisi plain weightMethod1 0.2250  " \
              "cisi plain weightMethod2 0.2128  cisi plain weightMethod3 0.2189  " \
              "cisi plain bm25 0.2163  cisi plain bm25+rm3 0.2338  cisi plain bm25+bo1 0.2358  " \
              "cisi plain lm 0.2105  cisi plain dfr 0.2199  cisi plain bm25+fb 0.2370  " \
              "cisi plain lm+fb 0.2234  cisi plain dfr+fb 0.2388  " \
              "cisi split-hyphens weightMethod1 0.2352  cisi split-hyphens weightMethod2 0.2238  " \
              "cisi split-hyphens weightMethod3 0.2291  cisi split-hyphens bm25 0.2239  " \
              "cisi split-hyphens bm25+rm3 0.2418  cisi split-hyphens bm25+bo1 0.2535  " \
              "cisi split-hyphens lm 0.2136  cisi split-hyphens dfr 0.2245  " \
              "cisi split-hyphens bm25+fb 0.2422  cisi split-hyphens lm+fb 0.2289  " \
              "cisi split-hyphens dfr+fb 0.2448  lisa plain weightMethod1 0.2841  " \
              "lisa plain weightMethod2 0.2839  lisa plain weightMethod3 0.2840  " \
              "lisa plain bm25 0.3327  lisa plain bm25+rm3 0.2951  lisa plain bm25+bo1 0.3080  " \
              "lisa plain lm 0.3430  lisa plain dfr 0.3329  lisa plain bm25+fb 0.3297  " \
              "lisa plain lm+fb 0.3341  lisa plain dfr+fb 0.3193  " \
              "lisa split-hyphens weightMethod1 0.2989  lisa split-hyphens weightMethod2 0.3005  " \
              "lisa split-hyphens weightMethod3 0.2998  lisa split-hyphens bm25 0.3560  " \
              "lisa split-hyphens bm25+rm3 0.3036  lisa split-hyphens bm25+bo1 0.3142  " \
              "lisa split-hyphens lm 0.3574  lisa split-hyphens dfr 0.3537  " \
              "lisa split-hyphens bm25+fb 0.3396  lisa split-hyphens lm+fb 0.3539  " \
              "lisa split-hyphens dfr+fb 0.3432  time plain weightMethod1 0.6635  " \
              "time plain weightMethod2 0.6615  time plain weightMethod3 0.6639  " \
              "time plain bm25 0.6778  time plain bm25+rm3 0.6538  time plain bm25+bo1 0.5765  " \
              "time plain lm 0.6424  time plain dfr 0.6822  time plain bm25+fb 0.7034  " \
              "time plain lm+fb 0.6752  time plain dfr+fb 0.6853  " \
              "time split-hyphens weightMethod1 0.6633  time split-hyphens weightMethod2 0.6644  " \
              "time split-hyphens weightMethod3 0.6632  time split-hyphens bm25 0.6790  " \
              "time split-hyphens bm25+rm3 0.6582  time split-hyphens bm25+bo1 0.5573  " \
              "time split-hyphens lm 0.6521  time split-hyphens dfr 0.6798  " \
              "time split-hyphens bm25+fb 0.6759  time split-hyphens lm+fb 0.6867  " \
              "time split-hyphens dfr+fb 0.6822  adi plain weightMethod1 0.4339  " \
              "adi plain weightMethod2 0.4189  adi plain weightMethod3 0.4325  " \
              "adi plain bm25 0.4004  adi plain bm25+rm3 0.3979  adi plain bm25+bo1 0.3792  " \
              "adi plain lm 0.4129  adi plain dfr 0.4072  adi plain bm25+fb 0.4151  " \
              "adi plain lm+fb 0.4296  adi plain dfr+fb 0.4098  " \
              "adi split-hyphens weightMethod1 0.4312  adi split-hyphens weightMethod2 0.4189  " \
              "adi split-hyphens weightMethod3 0.4298  adi split-hyphens bm25 0.4027  " \
              "adi split-hyphens bm25+rm3 0.3953  adi split-hyphens bm25+bo1 0.3816  " \
              "adi split-hyphens lm 0.4152  adi split-hyphens dfr 0.4092  " \
              "adi split-hyphens bm25+fb 0.4115  adi split-hyphens lm+fb 0.4293  " \
              "adi split-hyphens dfr+fb 0.4077", f, " ")
    for (i = 1; i + 3 <= n; i += 4) { floor[f[i] " " f[i + 1] " " f[i + 2]] = f[i + 3] }
  }
  NF == 7 && $1 != "collection" && $4 ~ /^[0-9.]+$/ {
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
