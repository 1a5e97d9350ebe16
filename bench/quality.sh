#!/usr/bin/env bash
# Retrieval quality on the five test collections (Cranfield, CISI, LISA, TIME,
# ADI): splits Cranfield and CISI into files (cranfield_split, cisi_split),
# indexes every collection twice with `tarnix --trace` (plain, and with
# --split-hyphens), ranks the 1000 best documents of every query with
# `marlet --rank 1000` for weightMethod 1, 2 and 3, `--score bm25`, `lm` and
# `dfr`, `--score bm25 --feedback rm3` and `bo1`, and each of the three
# scores with `--feedback default` (all at their default settings), and
# prints MAP, P@10, R-precision and nDCG@10 of each run as `evaluate` scores
# it.
#
# Then the table of the models: per collection, plain index, every run of
# the three scores with and without the default feedback against `--score
# bm25`, as `evaluate` compares them (the difference and the p of its paired
# randomization test for MAP, P@10 and nDCG@10); it is also kept, as a
# Markdown table, in bench/figures/models.md. Then whether the targets are
# met. For Cranfield and CISI, the runs of the plain index each against
# weightMethod1 are kept in bench/figures/<collection>-runs.txt, with two
# plots: bench/figures/<collection>-precision-recall.svg (the 11-point curves
# of every run) and bench/figures/<collection>-ap-per-query.svg (AP of bm25
# minus AP of weightMethod1, query by query). docs/benchmarks.md shows the
# figures of bench/figures, which are committed.
#
#   bench/quality.sh [BINDIR [DATADIR]]
#
# BINDIR holds the programs (default: build/bin of the repository); DATADIR
# the collections (default: ../shared/data beside the repository): cranfield/
# and cisi/ in their traditional form, lisa/, time/ and adi/ already split
# (docs/, queries/, qrels.txt); a collection that is absent is left out. The
# stop list is ../shared/bench/stopwords-318.txt (sample/stopwords.txt when
# that is absent); no thesaurus is used. Output: first one line per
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
  "lm|1|--score lm"
  "dfr|1|--score dfr"
  "bm25+fb|1|--score bm25 --feedback default"
  "lm+fb|1|--score lm --feedback default"
  "dfr+fb|1|--score dfr --feedback default"
)
# The runs of the table of the models, compared with bm25.
models=(lm dfr bm25+fb lm+fb dfr+fb)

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

# The table of the models: "collection run measure value difference p" for
# bm25 and each run of `models`, plain index.
for name in "${collections[@]}"; do
  files=()
  for run in "${models[@]}"; do files+=("$scratch/runs/$name.plain.$run"); done
  "$bin/evaluate" "$scratch/runs/$name.plain.bm25" "$scratch/$name/qrels" "${files[@]}" |
    awk -F'\t' -v c="$name" -v runs="${models[*]}" '
      BEGIN { n = split(runs, run, " ") }
      $2 == "all" && ($1 == "map" || $1 == "P_10" || $1 == "ndcg_cut_10") {
        printf "%s\tbm25\t%s\t%s\t\t\n", c, $1, $3
        for (i = 1; i <= n; ++i) {
          p = $(3 + n + 2 * i); sub(/\*$/, "", p)
          printf "%s\t%s\t%s\t%s\t%s\t%s\n", c, run[i], $1, $(3 + i), $(3 + n + 2 * i - 1), p
        }
      }'
done > "$scratch/models.tsv"

awk -F'\t' -v runs="bm25 ${models[*]}" '
  BEGIN { n = split(runs, run, " ") }
  { if (!(($1) in seen)) { seen[$1] = 1; names[++count] = $1 }
    value[$1, $2, $3] = $4; change[$1, $2, $3] = $5; p[$1, $2, $3] = $6 }
  function cell(c, r, m) {
    if (r == "bm25") return sprintf("%s", value[c, r, m])
    return sprintf("%s (%s, p %s)", value[c, r, m], change[c, r, m], p[c, r, m])
  }
  END {
    print "| collection | run | MAP | P@10 | nDCG@10 |"
    print "|---|---|---|---|---|"
    for (i = 1; i <= count; ++i) for (j = 1; j <= n; ++j) {
      c = names[i]; r = run[j]
      printf "| %s | %s | %s | %s | %s |\n", c, r, cell(c, r, "map"), cell(c, r, "P_10"),
             cell(c, r, "ndcg_cut_10")
    }
  }' "$scratch/models.tsv" > "$scratch/models.md"
echo
echo "The models on the plain index against bm25 (difference, p of the paired randomization test):"
cat "$scratch/models.md"
cp "$scratch/models.md" "$results/models.md"

for name in cranfield cisi; do
  [[ -f "$scratch/runs/$name.plain.bm25" ]] || continue
  runs="$scratch/runs/$name"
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

# The targets, plain index, every setting at its default: --feedback loses no
# more than 0.005 MAP against bm25 on any collection and gains at least
# 0.015 on their mean; Cranfield MAP >= 0.35 and CISI >= 0.25 with it; lm and
# dfr within 0.01 MAP of bm25 on the mean.
echo
awk -F'\t' '
  $3 == "map" { map[$1, $2] = $4; if (!(($1) in seen)) { seen[$1] = 1; names[++n] = $1 } }
  END {
    worst = 1; total = 0
    for (i = 1; i <= n; ++i) {
      d = map[names[i], "bm25+fb"] - map[names[i], "bm25"]; total += d
      if (d < worst) { worst = d; where = names[i] }
      for (m = 1; m <= 2; ++m) {
        model = m == 1 ? "lm" : "dfr"; modelTotal[model] += map[names[i], model] - map[names[i], "bm25"]
      }
    }
    printf "Target: --feedback loses at most 0.005 MAP on every collection: %s (worst %+.4f, %s)\n",
           (worst >= -0.005 ? "met" : "NOT met"), worst, where
    printf "Target: --feedback gains at least 0.015 MAP on the mean of %d: %s (%+.4f)\n", n,
           (total / n >= 0.015 ? "met" : "NOT met"), total / n
    goal["cranfield"] = 0.35; goal["cisi"] = 0.25
    for (c in goal) if ((c SUBSEP "bm25+fb") in map)
      printf "Target: %s MAP >= %s with --feedback: %s (%s)\n", c, goal[c],
             (map[c, "bm25+fb"] + 0 >= goal[c] ? "met" : "NOT met"), map[c, "bm25+fb"]
    for (m = 1; m <= 2; ++m) {
      model = m == 1 ? "lm" : "dfr"
      printf "Target: --score %s within 0.01 MAP of bm25 on the mean: %s (%+.4f)\n", model,
             (modelTotal[model] / n >= -0.01 ? "met" : "NOT met"), modelTotal[model] / n
    }
  }' "$scratch/models.tsv"
