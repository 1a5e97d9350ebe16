#!/usr/bin/env bash
# Retrieval quality on the Cranfield collection: builds the index with
# `tarnix --trace`, ranks the 1000 best documents of every query with
# `marlet --rank 1000` for weightMethod 1, 2 and 3 and with `--score bm25`,
# and prints MAP and P@10 of each run as scored by `evaluate`.
#
#   bench/quality.sh [BINDIR [CRANDIR]]
#
# BINDIR holds the programs (default: build/bin of the repository); CRANDIR
# the collection in its traditional form (default: ../shared/data/cranfield
# beside the repository). The stopword list is sample/stopwords.txt; no
# thesaurus is used. Output: a header line, one line per run (name, MAP,
# P@10, separated by blanks), and whether BM25 meets its target (MAP of at
# least 0.30 and above every weightMethod). Then the runs side by side as
# `evaluate` compares them (each against weightMethod1, with the p of a
# paired randomization test), also kept in bench/figures/cranfield-runs.txt,
# and two plots: bench/figures/cranfield-precision-recall.svg (the 11-point
# curves of every run) and bench/figures/cranfield-ap-per-query.svg (AP of
# bm25 minus AP of weightMethod1, query by query). The README shows the
# figures of bench/figures, which are committed.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
cran=$(cd "${2:-$root/../shared/data/cranfield}" && pwd)
stopwords="$root/sample/stopwords.txt"

for program in cranfield_split tarnix stopword marlet evaluate; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "quality.sh: $bin/$program is missing; build it first" >&2
    exit 2
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$bin/cranfield_split" "$cran" "$scratch/cran"
# marlet writes its ranking to ../tovrin relative to its working directory.
mkdir -p "$scratch/work" "$scratch/tovrin" "$scratch/runs"
cd "$scratch/work"
"$bin/tarnix" --trace ../index "$scratch/cran/docs" none "$stopwords" ../term-weights.txt > /dev/null
"$bin/stopword" "$stopwords"

# Prints the table line of the run file $2, named $1.
score() {
  "$bin/evaluate" "$2" "$scratch/cran/qrels" |
    awk -v name="$1" -F'\t' '$1 == "map" { map = $3 } $1 == "P_10" { p10 = $3 }
                             END { printf "%-14s %-7s %s\n", name, map, p10 }'
}

table=$(
  printf '%-14s %-7s %s\n' run MAP P@10
  for method in 1 2 3; do
    "$bin/marlet" --rank 1000 "$scratch/cran/queries" ../index none 1 "$method" > /dev/null
    cp ../tovrin/trel-results.txt "../runs/weightMethod$method"
    score "weightMethod$method" "../runs/weightMethod$method"
  done
  "$bin/marlet" --rank 1000 --score bm25 "$scratch/cran/queries" ../index none 1 1 > /dev/null
  cp ../tovrin/trel-results.txt ../runs/bm25
  score bm25 ../runs/bm25
)
echo "$table"
echo "$table" | awk '
  $1 ~ /^weightMethod/ { if ($2 > best) best = $2 }
  $1 == "bm25" { bm25 = $2 }
  END { printf "Target for bm25 (MAP >= 0.30 and above every weightMethod): %s\n",
               (bm25 >= 0.30 && bm25 > best) ? "met" : "NOT met" }'

# The runs side by side, and the plots the README shows.
results="$root/bench/figures"
mkdir -p "$results"
runs=(../runs/weightMethod1 ../runs/weightMethod2 ../runs/weightMethod3 ../runs/bm25)
echo
"$bin/evaluate" "${runs[0]}" "$scratch/cran/qrels" "${runs[@]:1}" --pr \
  --plot "$results/cranfield-precision-recall.svg" | tee "$results/cranfield-runs.txt"
"$bin/evaluate" ../runs/weightMethod1 "$scratch/cran/qrels" ../runs/bm25 \
  --plot-queries "$results/cranfield-ap-per-query.svg" > /dev/null
echo "Plots: $results/cranfield-precision-recall.svg, $results/cranfield-ap-per-query.svg"
