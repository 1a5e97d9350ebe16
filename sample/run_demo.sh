#!/usr/bin/env bash
# Runs the whole pipeline on the sample collection: stopword, tarnix --trace,
# then marlet --rank on the sample queries, in a scratch layout under
# demo-run/ that has the "../tovrin" folder marlet writes its results to, and
# ends with evaluate's figures against the sample's judgements (qrels.txt).
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
run="$root/demo-run"
sample="$root/sample"

rm -rf "$run"
mkdir -p "$run/work" "$run/tovrin"
cd "$run/work"

echo "== tarnix: indexing $sample/collection"
"$bin/tarnix" --trace ../index "$sample/collection" none "$sample/stopwords.txt" ../term-weights.txt
echo
echo "== stopword: hashed.dat for marlet"
"$bin/stopword" "$sample/stopwords.txt"
echo "== marlet: query vectors for $sample/queries (weightMethod 1), top 10 documents each"
"$bin/marlet" --rank 10 "$sample/queries" ../index "$sample/thesaurus.txt" 1 1

echo
echo "== Top five documents per query (rank, score, document)"
for query in "$sample"/queries/*; do
  name=$(basename "$query")
  printf '%s: %s\n' "$name" "$(tr '\n' ' ' < "$query")"
  awk -v q="$name" '$1 == q && $4 <= 5 { printf "   %d  %-13s %s\n", $4, $5, $3 }' ../tovrin/trel-results.txt
done

weighted=$(awk '$2 != 0' ../term-weights.txt | wc -l)
terms=$(wc -l < ../term-weights.txt)
echo
echo "== Term weights: $weighted of $terms terms have a non-zero chi-square weight."
echo "   (Weights come from co-occurrence with terms that occur more often than 15 % of the"
echo "   vocabulary size; a collection as small as this one has no such term.)"

cat <<INFO

== Output files
  $run/term-weights.txt                  term weight file of tarnix (term, chi-square weight)
  $run/index/docs/vocabulary             nine-field vocabulary (tarnix --trace)
  $run/index/docs/docindex               document index image, 30011 slots of 101 bytes
  $run/index/docs/model                  one normalised tf-idf vector line per document
  $run/index/docs/hashed.dat             the stopword table tarnix indexed with (read by search)
  $run/index/queryname.txt               query file paths, in walk order (marlet)
  $run/index/queryvectors/vector.001     one query vector line per non-empty query
  $run/index/queryvectors/query_matrix_count.txt   number of queries and of vocabulary terms
  $run/tovrin/trel-results.txt           ranked documents per query (TREC run lines)
Formats: $root/docs/formats.md

== evaluate: the run against the sample's judgements ($sample/qrels.txt)
INFO
"$bin/evaluate" ../tovrin/trel-results.txt "$sample/qrels.txt"
