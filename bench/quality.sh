#!/usr/bin/env bash
# Retrieval quality on Cranfield and CISI: splits each collection into files
# (cranfield_split, cisi_split), indexes it twice with `tarnix --trace`
# (plain, and with --split-hyphens), ranks the 1000 best documents of every
# query with `marlet --rank 1000` for weightMethod 1, 2 and 3, `--score
# bm25`, and `--score bm25 --feedback rm3` and `bo1` (all at their default
# settings), and prints MAP, P@10, R-precision and nDCG@10 of each run as
# `evaluate` scores it. Then, for the feedback runs on the --split-hyphens
# index, a paired randomization test against `--score bm25` on the same index
# (two-sided, on the per-query AP, 20000 random sign flips), and whether the
# targets are met.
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

# The two-sided p-value of a paired randomization test of the per-query AP
# of run $2 against run $1 on collection $3 (queries missing from a run
# count 0).
paired_p() {
  { "$bin/evaluate" -q "$1" "$scratch/$3/qrels" | sed 's/^/a\t/'
    "$bin/evaluate" -q "$2" "$scratch/$3/qrels" | sed 's/^/b\t/'; } |
    awk -F'\t' '
      $2 == "map" && $3 != "all" { ap[$1, $3] = $4; queries[$3] = 1 }
      END {
        n = 0
        for (q in queries) d[++n] = ap["b", q] - ap["a", q]
        observed = 0
        for (i = 1; i <= n; ++i) observed += d[i]
        observed = observed < 0 ? -observed : observed
        srand(1); trials = 20000; extreme = 0
        for (t = 0; t < trials; ++t) {
          s = 0
          for (i = 1; i <= n; ++i) s += rand() < 0.5 ? -d[i] : d[i]
          if ((s < 0 ? -s : s) >= observed - 1e-12) ++extreme
        }
        printf "%.5f\n", (extreme + 1) / (trials + 1)
      }'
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

echo
echo "Paired randomization test against bm25 (split-hyphens index), and the targets:"
for name in "${collections[@]}"; do
  for run in bm25+rm3 bm25+bo1; do
    p=$(paired_p "$scratch/runs/$name.split-hyphens.bm25" "$scratch/runs/$name.split-hyphens.$run" \
      "$name")
    printf '%-10s %-14s p = %s\n' "$name" "$run" "$p"
  done
done | tee "$scratch/tests"
awk '
  FNR == NR { if ($3 == "bm25+rm3" && $2 == "split-hyphens") map[$1] = $4; next }
  $2 == "bm25+rm3" { p[$1] = $5 }
  END {
    # Target MAP of bm25+rm3 and the best figure of the other systems.
    target["cranfield"] = 0.34; peer["cranfield"] = 0.318
    target["cisi"] = 0.25; peer["cisi"] = 0.233
    split("cranfield cisi", names, " ")
    for (i = 1; i <= 2; ++i) {
      c = names[i]
      if (!(c in map)) continue
      met = map[c] >= target[c] && map[c] > peer[c] && p[c] < 0.05
      printf "Target for bm25+rm3 on %s (MAP >= %s, above %s, p < 0.05): %s\n", c, target[c],
             peer[c], met ? "met" : "NOT met"
    }
  }' "$scratch/table" "$scratch/tests"
