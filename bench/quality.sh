#!/usr/bin/env bash
# Retrieval quality on Cranfield and CISI: splits each collection into files
# (cranfield_split, cisi_split), indexes it twice with `tarnix --trace`
# (plain, and with --split-hyphens), ranks the 1000 best documents of every
# query with `marlet --rank 1000` for weightMethod 1, 2 and 3, `--score
# bm25`, and `--score bm25 --feedback rm3` and `bo1` (all at their default
# settings), and prints MAP, P@10, R-precision and nDCG@10 of each run as
# `evaluate` scores it. Then, per collection, the runs of the --split-hyphens
# index side by side as `evaluate` compares them: the feedback runs against
# `--score bm25` (with the p of its paired randomization test), and whether
# the targets are met; and the runs of the plain index each against
# weightMethod1, also kept in bench/figures/<collection>-runs.txt, with two
# plots: bench/figures/<collection>-precision-recall.svg (the 11-point
# curves of every run) and bench/figures/<collection>-ap-per-query.svg (AP
# of bm25 minus AP of weightMethod1, query by query). docs/benchmarks.md shows the
# figures of bench/figures, which are committed.
#
#   bench/quality.sh [BINDIR [DATADIR]]
#
# BINDIR holds the programs (default: build/bin of the repository); DATADIR
# the collections in their traditional form, cranfield/ and cisi/ (default:
# ../shared/data beside the repository); a collection that is absent is left
# out. The stop list is ../shared/bench/stopwords-318.txt (sample/stopwords.txt
# when that is absent); no thesaurus is used. Output: one line per
# collection, index and run: "collection index run MAP P@10 R-prec nDCG@10",
# separated by blanks.
#
# Figures of other systems on the same collections and judgements (title and
# text of the documents, every relevance code 1 to 4 of Cranfield relevant),
# measured elsewhere and quoted here for comparison; MAP:
#   Cranfield: a scikit-learn tf-idf pipeline with a Porter stemmer 0.307,
#              a plain BM25 0.318, Lucene's BM25 0.295 (as reported);
#   CISI (76 judged queries): the tf-idf pipeline 0.233, the plain BM25 0.228.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
data=$(cd "${2:-$root/../shared/data}" && pwd)


# shellcheck source=bench/collections.sh
source "$root/bench/collections.sh"
mkdir -p "$scratch/runs"

# The runs of the table: name, weightMethod, marlet options.
runs=(
  "weightMethod1|1|"
  "weightMethod2|2|"
  "weightMethod3|3|"
  "bm25|1|--score bm25"
  "bm25+rm3|1|--score bm25 --feedback rm3"
  "bm25+bo1|1|--score bm25 --feedback bo1"
)

# The table line of run file $4: collection $1, index $2, run $3.
score() {
  "$bin/evaluate" "$4" "$scratch/$1/qrels" |
    awk -F'\t' -v c="$1" -v i="$2" -v r="$3" '
      { value[$1] = $3 }
      END { printf "%-10s %-14s %-14s %-7s %-7s %-7s %s\n", c, i, r, value["map"],
                   value["P_10"], value["Rprec"], value["ndcg_cut_10"] }'
}

printf '%-10s %-14s %-14s %-7s %-7s %-7s %s\n' collection index run MAP P@10 R-prec nDCG@10
for name in "${collections[@]}"; do
  split_collection "$name"
  index_collection "$name" plain
  index_collection "$name" split-hyphens --split-hyphens
  for index in plain split-hyphens; do
    for entry in "${runs[@]}"; do
      IFS='|' read -r run method options <<< "$entry"
      file="$scratch/runs/$name.$index.$run"
      # shellcheck disable=SC2086  # the options are a list of words
      marlet_run "$name" "$index" "$file" "$method" $options
      score "$name" "$index" "$run" "$file"
    done
  done
done | tee "$scratch/table"

results="$root/bench/figures"
mkdir -p "$results"
for name in "${collections[@]}"; do
  runs="$scratch/runs/$name"
  echo
  echo "$name, split-hyphens index: feedback against bm25"
  "$bin/evaluate" "$runs.split-hyphens.bm25" "$scratch/$name/qrels" "$runs.split-hyphens.bm25+rm3" \
    "$runs.split-hyphens.bm25+bo1" | tee "$scratch/$name.feedback"
  echo
  echo "$name, plain index: every run against weightMethod1"
  "$bin/evaluate" "$runs.plain.weightMethod1" "$scratch/$name/qrels" "$runs.plain.weightMethod2" \
    "$runs.plain.weightMethod3" "$runs.plain.bm25" "$runs.plain.bm25+rm3" "$runs.plain.bm25+bo1" \
    --pr --plot "$results/$name-precision-recall.svg" | tee "$results/$name-runs.txt"
  "$bin/evaluate" "$runs.plain.weightMethod1" "$scratch/$name/qrels" "$runs.plain.bm25" \
    --plot-queries "$results/$name-ap-per-query.svg" > /dev/null
done
echo
echo "Plots: $results/<collection>-precision-recall.svg and -ap-per-query.svg"

# Target MAP of bm25+rm3 (split-hyphens index, default settings), the best
# figure of the other systems, and the p of its gain over bm25.
for name in "${collections[@]}"; do
  awk -v c="$name" -v feedback="$scratch/$name.feedback" '
    BEGIN { target["cranfield"] = 0.34; peer["cranfield"] = 0.318
            target["cisi"] = 0.25; peer["cisi"] = 0.233
            FS = "\t"
            while ((getline line < feedback) > 0) {
              split(line, f, "\t")
              if (f[1] == "map" && f[2] == "all") { map = f[4]; p = f[7]; sub(/\*$/, "", p) }
            }
            met = map + 0 >= target[c] && map + 0 > peer[c] && p + 0 < 0.05
            printf "Target for bm25+rm3 on %s (MAP >= %s, above %s, p < 0.05): %s (MAP %s, p %s)\n",
                   c, target[c], peer[c], met ? "met" : "NOT met", map, p }'
done
