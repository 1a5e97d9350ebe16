#!/usr/bin/env bash
# Guards marlet's retrieval quality on the Cranfield collection: runs
# bench/quality.sh and fails when the MAP of a run falls more than 0.01 below
# the value it had when this check was written. Exits with 77 (a skip for
# CTest) when the collection is not at ../shared/data/cranfield beside the
# repository.
#
#   quality_check.sh REPOSITORY_ROOT BINDIR
set -euo pipefail
shopt -s inherit_errexit

root=$1
bin=$2
cran="$root/../shared/data/cranfield"
if [[ ! -f "$cran/cran.all.1400" ]]; then
  echo "skipped: no Cranfield collection at $cran"
  exit 77
fi

table=$("$root/bench/quality.sh" "$bin" "$cran")
echo "$table"
# MAP measured when the check was written, less 0.01.
echo "$table" | awk '
  BEGIN { floor["weightMethod1"] = 0.2725; floor["weightMethod2"] = 0.2726
          floor["weightMethod3"] = 0.2740; floor["bm25"] = 0.2951 }
  $1 in floor && $2 ~ /^[0-9.]+$/ { seen[$1] = 1
                if ($2 + 0 < floor[$1]) { printf "%s: MAP %s is below %s\n", $1, $2, floor[$1]; bad = 1 } }
  END { for (run in floor) if (!(run in seen)) { printf "%s: no result\n", run; bad = 1 }
        exit bad }'
