#!/usr/bin/env bash
# Chooses the defaults of marlet's "--feedback default" (method, fb-docs,
# fb-terms, fb-weight, k1, b), of "--mu" (query likelihood) and of "--c"
# (InL2) by one rule over five test collections: Cranfield, CISI, LISA, TIME
# and ADI. Prints the leave-one-collection-out table of each choice and the
# rule's pick, and keeps every figure in bench/figures/tune-map.tsv.
#
#   bench/tune.sh [BINDIR [DATADIR]]
#
# BINDIR holds the programs (default: build/bin of the repository); DATADIR
# the collections (default: ../shared/data beside the repository):
# cranfield/ and cisi/ in their traditional form, lisa/, time/ and adi/
# already split (docs/, queries/, qrels.txt). Each collection is indexed once
# with `tarnix --trace` (the plain index) and the stop list
# ../shared/bench/stopwords-318.txt; every run ranks 1000 documents per query
# with `marlet --rank 1000` (weightMethod 1, no thesaurus); the figure of a
# run is its MAP as `evaluate` gives it over all judged queries. JOBS
# (default 6) runs that many marlet runs side by side (GNU parallel). With
# TABLE=FILE the runs are skipped and the figures read from FILE (a
# tune-map.tsv of an earlier run).
#
# The rule, fixed before the grid was run:
#
# Feedback. A setting's gain on a collection is its MAP there less the MAP
# of plain BM25 (`--score bm25`) with the same k1 and b. A setting is safe on
# a set of collections when it loses no more than 0.005 MAP (gain >= -0.005)
# on every one of them. Tuning on a set picks, among the settings safe on it,
# the one with the highest mean gain over it (ties: the earlier setting of
# the grid). Leave-one-collection-out: for each collection H, tune on the
# other four and report the pick's gain on H; the rule holds up when no H
# loses more than 0.005. The defaults are the pick tuned on all five.
#
# When the rule does not hold up over the whole grid, it is applied again to
# the RM3 settings alone, a more conservative expansion: RM3 takes the
# expansion terms by their share of the feedback documents' text, each
# document weighted by its first-ranking score, so they stay near what the
# query found; Bo1 takes them by their rarity in the collection alone, which
# on a collection unlike the ones it was tuned on can pull in terms none of
# them would favour (the first run of this grid: tuned on the other four,
# Bo1 lost 0.0745 MAP on TIME). Its pick is the default when its
# leave-one-collection-out holds up.
#
# Query likelihood and InL2. The same rule without feedback: mu (c) is the
# value of the grid with the highest mean MAP of `--score lm --mu N`
# (`--score dfr --c C`) over the collections tuned on (ties: the smaller
# value); leave-one-collection-out reports the held-out MAP against plain
# BM25 at its defaults; the defaults are the value tuned on all five.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
data=$(cd "${2:-$root/../shared/data}" && pwd)
jobs=${JOBS:-6}
table=${TABLE:-}
results="$root/bench/figures"

# shellcheck source=bench/collections.sh
source "$root/bench/collections.sh"
if [[ ${#collections[@]} -ne 5 ]]; then
  echo "tune.sh: needs cranfield, cisi, lisa, time and adi in $data (found: ${collections[*]})" >&2
  exit 2
fi

# The grid: one setting per line, as marlet options. Plain BM25 for each k1
# and b first, then query likelihood and InL2, then the feedback settings.
grid() {
  local k1 b mu c method docs terms weight
  for k1 in 0.9 1.2 1.6; do
    for b in 0.4 0.6 0.75; do
      echo "--score bm25 --k1 $k1 --b $b"
    done
  done
  for mu in 50 100 200 300 500 750 1000 1500 2000 3000; do echo "--score lm --mu $mu"; done
  for c in 0.1 0.25 0.5 1 2 3 5 7 10 15; do echo "--score dfr --c $c"; done
  for method in rm3 bo1; do
    for k1 in 0.9 1.2 1.6; do
      for b in 0.4 0.6 0.75; do
        for docs in 3 5 10 20; do
          for terms in 10 20 40; do
            for weight in 0.3 0.5 0.6 0.7 0.8 0.9; do
              echo "--score bm25 --feedback $method --k1 $k1 --b $b --fb-docs $docs --fb-terms $terms --fb-weight $weight"
            done
          done
        done
      done
    done
  done
}

# The MAP of one setting on one collection: "collection TAB setting TAB MAP".
one_setting() {
  local name=$1 setting=$2 run
  run=$(mktemp "$scratch/run.XXXXXX")
  # shellcheck disable=SC2086  # the setting is a list of options
  marlet_run "$name" index "$run" 1 $setting
  "$bin/evaluate" "$run" "$scratch/$name/qrels" |
    awk -F'\t' -v c="$name" -v s="$setting" '$1 == "map" && $2 == "all" { printf "%s\t%s\t%s\n", c, s, $3 }'
  rm -f "$run"
}

if [[ -z $table ]]; then
  for name in "${collections[@]}"; do
    split_collection "$name"
    index_collection "$name" index
  done
  export -f one_setting marlet_run
  export bin scratch stopwords
  grid > "$scratch/grid"
  echo "tune.sh: $(wc -l < "$scratch/grid") settings on ${collections[*]} ($jobs side by side)" >&2
  for name in "${collections[@]}"; do
    while IFS= read -r setting; do printf '%s\t%s\n' "$name" "$setting"; done < "$scratch/grid"
  done > "$scratch/jobs"
  SHELL=$(command -v bash) parallel -j "$jobs" --colsep '\t' one_setting {1} {2} \
    :::: "$scratch/jobs" > "$scratch/map.tsv"
  # In grid order, collection by collection, whatever order the runs ended in.
  awk -F'\t' 'NR == FNR { order[$0] = NR; next } { print order[$2] "\t" $0 }' \
    "$scratch/grid" "$scratch/map.tsv" | sort -t $'\t' -k2,2 -k1,1n | cut -f2- > "$results/tune-map.tsv"
  table="$results/tune-map.tsv"
fi

awk -F'\t' '
  BEGIN {
    n = split("cranfield cisi lisa time adi", names, " ")
    guard = -0.005
  }
  {
    if (!(($2) in seen)) { seen[$2] = 1; order[++settings] = $2 }
    map[$1, $2] = $3 + 0
  }
  # The plain BM25 setting with the k1 and b of feedback setting s.
  function plain(s,   k1, b) {
    k1 = s; sub(/.*--k1 /, "", k1); sub(/ .*/, "", k1)
    b = s; sub(/.*--b /, "", b); sub(/ .*/, "", b)
    return "--score bm25 --k1 " k1 " --b " b
  }
  function gain(s, c) { return map[c, s] - map[c, plain(s)] }
  # The feedback pick tuned on every collection but `out` ("" for none),
  # among the settings of method `method` ("" for either).
  function tuneFeedback(out, method,   i, j, s, safe, total, count, best, bestGain) {
    best = ""; bestGain = -1e9
    for (i = 1; i <= settings; ++i) {
      s = order[i]
      if (index(s, "--feedback " method) == 0) continue
      safe = 1; total = 0; count = 0
      for (j = 1; j <= n; ++j) {
        if (names[j] == out) continue
        if (gain(s, names[j]) < guard) safe = 0
        total += gain(s, names[j]); ++count
      }
      if (safe && total / count > bestGain) { bestGain = total / count; best = s }
    }
    return best
  }
  # Prints the leave-one-collection-out table of the settings of `method`;
  # true when no held-out collection loses more than 0.005.
  function leaveOneOut(method,   j, c, s, holds) {
    printf "%-10s %-95s %10s %9s %9s %9s\n", "held out", "pick of the other four", "mean gain", "plain", "pick", "gain"
    holds = 1
    for (j = 1; j <= n; ++j) {
      c = names[j]; s = tuneFeedback(c, method)
      if (s == "") { printf "%-10s %s\n", c, "no setting is safe on the other four"; holds = 0; continue }
      printf "%-10s %-95s %+10.4f %9.4f %9.4f %+9.4f%s\n", c, s, meanGain(s, c), map[c, plain(s)], map[c, s],
             gain(s, c), gain(s, c) < guard ? "  LOSS" : ""
      if (gain(s, c) < guard) holds = 0
    }
    printf "The rule %s on every held-out collection.\n\n", holds ? "holds up (no loss beyond 0.005)" : "does NOT hold up"
    return holds
  }
  function meanGain(s, out,   j, total, count) {
    total = 0; count = 0
    for (j = 1; j <= n; ++j) if (names[j] != out) { total += gain(s, names[j]); ++count }
    return total / count
  }
  # The lm (or dfr) setting with the highest mean MAP without `out`; the
  # grid lists the values in increasing order, so ties keep the smaller.
  function tuneModel(model, out,   i, j, s, total, best, bestMap) {
    best = ""; bestMap = -1
    for (i = 1; i <= settings; ++i) {
      s = order[i]
      if (index(s, "--score " model " ") != 1) continue
      total = 0
      for (j = 1; j <= n; ++j) if (names[j] != out) total += map[names[j], s]
      if (total > bestMap) { bestMap = total; best = s }
    }
    return best
  }
  END {
    bm25 = "--score bm25 --k1 1.2 --b 0.75"
    printf "Feedback, leave one collection out (tuned on the other four, gain = MAP - plain BM25 with the same k1 and b):\n"
    family = ""
    if (!leaveOneOut("")) {
      printf "Again with the RM3 settings alone:\n"
      family = "rm3"
      if (!leaveOneOut("rm3")) printf "Neither holds up; the defaults are the pick of the RM3 settings.\n\n"
    }
    pick = tuneFeedback("", family)
    if (pick == "") {
      printf "Feedback defaults: no setting of the grid is safe on all five collections.\n"
    } else {
      printf "Feedback defaults (tuned on all five%s): %s\n", family == "" ? "" : ", RM3 settings", pick
      printf "%-10s %9s %9s %9s %9s %9s\n", "collection", "plain", "pick", "gain", "bm25", "vs bm25"
      for (j = 1; j <= n; ++j) {
        c = names[j]
        printf "%-10s %9.4f %9.4f %+9.4f %9.4f %+9.4f\n", c, map[c, plain(pick)], map[c, pick], gain(pick, c),
               map[c, bm25], map[c, pick] - map[c, bm25]
        total += map[c, pick] - map[c, bm25]
      }
      printf "mean gain %+.4f (against plain BM25 at k1 1.2, b 0.75: %+.4f)\n", meanGain(pick, ""), total / n
    }
    for (m = 1; m <= 2; ++m) {
      model = m == 1 ? "lm" : "dfr"
      printf "\n--score %s, leave one collection out (held-out MAP against plain BM25 at its defaults):\n", model
      for (j = 1; j <= n; ++j) {
        c = names[j]; s = tuneModel(model, c)
        printf "%-10s %-22s %9.4f (bm25 %.4f, %+.4f)\n", c, s, map[c, s], map[c, bm25], map[c, s] - map[c, bm25]
      }
      s = tuneModel(model, ""); total = 0
      for (j = 1; j <= n; ++j) total += map[names[j], s] - map[names[j], bm25]
      printf "default (tuned on all five): %s, mean difference to bm25 %+.4f\n", s, total / n
    }
  }' "$table"
