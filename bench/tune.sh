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
# (default 5) runs that many marlet runs side by side (GNU parallel). With
# TABLE=FILE the runs are skipped and the figures read from FILE (a
# tune-map.tsv of an earlier run).
#
# The rule. A feedback setting's gain on a collection is its MAP there less
# the MAP of plain BM25 (`--score bm25`) with the same k1 and b. Tuning on a
# set of collections with a hyper-choice (family, floor, guard) picks, among
# the settings of the family whose --fb-weight is at least the floor and
# whose gain is at least the guard on every collection of the set, the one
# with the highest mean gain over the set (ties: the earlier setting of the
# grid); none when no setting qualifies, which counts as a gain of 0 (no
# feedback). The hyper-choices, most conservative first:
#   family  RM3 at k1 1.2 and b 0.75 (BM25's defaults), RM3 at any k1 and b,
#           RM3 or Bo1;
#   floor   --fb-weight at least 0.9, 0.8, 0.7, 0.6, 0.5, 0.3 (the share of
#           the original query: a higher floor keeps the expanded query
#           nearer the one typed);
#   guard   gain at least +0.005, 0, -0.005.
# A hyper-choice is chosen on a set S by leave-one-out inside S: for each V
# in S, tune on S without V and check the pick's gain on V; the hyper-choices
# whose every check loses no more than 0.005 (gain >= -0.005) hold, and of
# those the one with the highest mean check gain is chosen (ties: the more
# conservative); when none holds, the one whose worst check is least bad.
#
# Nested validation: for each collection H held out, the hyper-choice is
# chosen on the other four as above (tune on three, check on the fourth),
# the setting tuned on the four with it, and its gain reported on H; the
# rule holds when no H loses more than 0.005. When it does not hold with the
# three families, it is run again with the two RM3 families alone. The
# defaults are the setting the rule picks on all five (the hyper-choice by
# leave-one-out over the five, the setting tuned on the five).
#
# For comparison the script also prints the nested tables of two other ways
# of choosing among the hyper-choices that hold (RM3 families): the best
# worst check, and the most conservative hyper-choice whose mean check gain
# is within one standard error (over the checks) of the best. They do not
# set the defaults.
#
# The grid holds, besides, the selective variant of the default family:
# `--fb-coverage C` expands only the queries whose feedback documents hold
# at least the share C of the query's idf (the predictor of
# RelevanceFeedback::queryCoverage), for C from 0.2 to 0.8; the rule treats
# those settings as any other of their family.
#
# Query likelihood and InL2. Without feedback: mu (c) is the value of the
# grid with the highest mean MAP of `--score lm --mu N` (`--score dfr --c
# C`) over the collections tuned on (ties: the smaller value);
# leave-one-collection-out reports the held-out MAP against plain BM25 at
# its defaults; the defaults are the value tuned on all five.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
data=$(cd "${2:-$root/../shared/data}" && pwd)
jobs=${JOBS:-5}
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
  local coverage
  for weight in 0.6 0.7; do
    for docs in 3 5; do
      for coverage in 0.2 0.3 0.4 0.5 0.6 0.7 0.8; do
        echo "--score bm25 --feedback rm3 --k1 1.2 --b 0.75 --fb-docs $docs --fb-terms 20 --fb-weight $weight --fb-coverage $coverage"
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

grid > "$scratch/grid"
for name in "${collections[@]}"; do
  while IFS= read -r setting; do printf '%s\t%s\n' "$name" "$setting"; done < "$scratch/grid"
done > "$scratch/all-jobs"
# With TABLE, only the settings that the table lacks are run; their figures
# join the table's.
if [[ -n $table ]]; then
  awk -F'\t' 'NR == FNR { known[$1 "\t" $2] = 1; next } !($0 in known)' "$table" "$scratch/all-jobs" \
    > "$scratch/jobs"
  cut -f1-3 "$table" > "$scratch/map.tsv"
else
  cp "$scratch/all-jobs" "$scratch/jobs"
  : > "$scratch/map.tsv"
fi
if [[ -s $scratch/jobs ]]; then
  mapfile -t needed < <(cut -f1 "$scratch/jobs" | sort -u)
  for name in "${needed[@]}"; do
    split_collection "$name"
    index_collection "$name" index
  done
  export -f one_setting marlet_run
  export bin scratch stopwords
  echo "tune.sh: $(wc -l < "$scratch/jobs") runs of $(wc -l < "$scratch/grid") settings on" \
    "${collections[*]} ($jobs side by side)" >&2
  SHELL=$(command -v bash) parallel -j "$jobs" --colsep '\t' one_setting {1} {2} \
    :::: "$scratch/jobs" >> "$scratch/map.tsv"
  # In grid order, collection by collection, whatever order the runs ended in.
  awk -F'\t' 'NR == FNR { order[$0] = NR; next } ($2 in order) { print order[$2] "\t" $0 }' \
    "$scratch/grid" "$scratch/map.tsv" | sort -t $'\t' -k2,2 -k1,1n | cut -f2- > "$results/tune-map.tsv"
  table="$results/tune-map.tsv"
fi

awk -F'\t' '
  BEGIN {
    n = split("cranfield cisi lisa time adi", names, " ")
    guard = -0.005
    selection = "mean"
    # The hyper-choices, most conservative first: family, weight floor, guard.
    split("rm3-bm25 rm3 any", family, " ")
    split("0.9 0.8 0.7 0.6 0.5 0.3", floors, " ")
    split("0.005 0 -0.005", guards, " ")
    hypers = 0
    for (f = 1; f <= 3; ++f) for (w = 1; w <= 6; ++w) for (g = 1; g <= 3; ++g) {
      ++hypers; hFamily[hypers] = family[f]; hFloor[hypers] = floors[w] + 0; hGuard[hypers] = guards[g] + 0
    }
  }
  {
    if (!(($2) in seen)) { seen[$2] = 1; order[++settings] = $2 }
    map[$1, $2] = $3 + 0
  }
  # The value of option `o` in setting s ("" when absent).
  function option(s, o,   v) {
    if (index(s, o " ") == 0) return ""
    v = s; sub(".*" o " ", "", v); sub(/ .*/, "", v)
    return v
  }
  # The plain BM25 setting with the k1 and b of feedback setting s.
  function plain(s) { return "--score bm25 --k1 " option(s, "--k1") " --b " option(s, "--b") }
  function gain(s, c) { return s == "" ? 0 : map[c, s] - map[c, plain(s)] }
  function describe(h,   f) {
    f = hFamily[h] == "rm3-bm25" ? "RM3 at k1 1.2 b 0.75" : (hFamily[h] == "rm3" ? "RM3" : "RM3 or Bo1")
    return sprintf("%s, weight >= %.1f, guard %+.3f", f, hFloor[h], hGuard[h])
  }
  # The pick of hyper-choice h tuned on the collections that are keys of
  # `set` ("" when no setting qualifies).
  function tune(h, set,   i, j, s, ok, total, count, best, bestGain) {
    best = ""; bestGain = -1e9
    for (i = 1; i <= settings; ++i) {
      s = order[i]
      if (index(s, "--feedback ") == 0) continue
      if (hFamily[h] != "any" && index(s, "--feedback rm3 ") == 0) continue
      if (hFamily[h] == "rm3-bm25" && index(s, "--k1 1.2 --b 0.75 ") == 0) continue
      if (option(s, "--fb-weight") + 0 < hFloor[h]) continue
      ok = 1; total = 0; count = 0
      for (j = 1; j <= n; ++j) if (names[j] in set) {
        if (gain(s, names[j]) < hGuard[h] - 1e-9) ok = 0
        total += gain(s, names[j]); ++count
      }
      if (ok && total / count > bestGain + 1e-12) { bestGain = total / count; best = s }
    }
    return best
  }
  # Leave-one-out of hyper-choice h inside `pool`: sets checkWorst and
  # checkMean, the worst and the mean gain on the collection left out.
  function checks(h, pool,   j, k, set, g, total, count, squares) {
    checkWorst = 1e9; total = 0; count = 0; squares = 0
    for (j = 1; j <= n; ++j) if (names[j] in pool) {
      delete set
      for (k = 1; k <= n; ++k) if (k != j && (names[k] in pool)) set[names[k]] = 1
      g = gain(tune(h, set), names[j])
      if (g < checkWorst) checkWorst = g
      total += g; ++count; checkGain[count] = g
    }
    checkMean = total / count
    for (k = 1; k <= count; ++k) squares += (checkGain[k] - checkMean) ^ 2
    checkError = sqrt(squares / (count - 1) / count)
  }
  # Whether hyper-choice h (its checks just made) is preferred to the one
  # chosen so far, among those that hold, by the selection `selection`:
  # "mean" (the rule), "worst" (the best worst check) or "one-se" (the most
  # conservative within one standard error of the best mean, `top`).
  function better() {
    if (selection == "worst") return checkWorst > chosenWorst + 1e-12
    if (selection == "one-se") return 0
    return checkMean > chosenMean + 1e-12
  }
  # The hyper-choice chosen on `pool` among those of the first `last`
  # families; sets chosenWorst and chosenMean.
  function choose(pool, last,   h, best, holds, top, topError) {
    top = -1e9; topError = 0
    if (selection == "one-se") {
      for (h = 1; h <= hypers; ++h) {
        if (hFamily[h] == "any" && last < 3) continue
        checks(h, pool)
        if (checkWorst >= guard - 1e-9 && checkMean > top + 1e-12) { top = checkMean; topError = checkError }
      }
    }
    best = 0; holds = 0
    for (h = 1; h <= hypers; ++h) {
      if (hFamily[h] == "any" && last < 3) continue
      checks(h, pool)
      if (checkWorst >= guard - 1e-9 && (selection != "one-se" || checkMean >= top - topError - 1e-12)) {
        if (!holds || better()) { best = h; chosenMean = checkMean; chosenWorst = checkWorst }
        holds = 1
      } else if (!holds && (best == 0 || checkWorst > chosenWorst + 1e-12)) {
        best = h; chosenMean = checkMean; chosenWorst = checkWorst
      }
    }
    return best
  }
  # Prints the nested table with the first `last` families; true when no
  # held-out collection loses more than 0.005.
  function nested(last,   j, k, c, pool, h, s, holds, total) {
    printf "%-10s %-42s %8s %8s  %-90s %7s %7s %8s\n", "held out", "hyper-choice (chosen on the other four)",
           "worst", "mean", "setting tuned on the other four", "plain", "pick", "gain"
    holds = 1; total = 0
    for (j = 1; j <= n; ++j) {
      c = names[j]
      delete pool
      for (k = 1; k <= n; ++k) if (k != j) pool[names[k]] = 1
      h = choose(pool, last); s = tune(h, pool)
      printf "%-10s %-42s %+8.4f %+8.4f  %-90s %7.4f %7.4f %+8.4f%s\n", c, describe(h), chosenWorst, chosenMean,
             s == "" ? "(no feedback)" : s, s == "" ? map[c, bm25] : map[c, plain(s)],
             s == "" ? map[c, bm25] : map[c, s], gain(s, c), gain(s, c) < guard - 1e-9 ? "  LOSS" : ""
      if (gain(s, c) < guard - 1e-9) holds = 0
      total += gain(s, c)
    }
    printf "Held-out mean gain %+.4f. %s %s on every held-out collection.\n\n", total / n,
           selection == "mean" ? "The rule" : "This selection", holds ? "holds (no loss beyond 0.005)" : "does NOT hold"
    return holds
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
    printf "Feedback, nested validation (gain = MAP - plain BM25 with the same k1 and b; worst and mean: the\n"
    printf "hyper-choice'"'"'s checks, tuned on three of the four and checked on the fourth):\n"
    last = 3
    if (!nested(3)) {
      printf "Again with the two RM3 families alone:\n"
      last = 2
      if (!nested(2)) printf "Neither holds; the defaults are the pick of the RM3 families.\n\n"
    }
    for (k = 1; k <= n; ++k) all[names[k]] = 1
    h = choose(all, last); pick = tune(h, all)
    printf "Hyper-choice on all five (leave one out: worst %+.4f, mean %+.4f): %s\n", chosenWorst, chosenMean,
           describe(h)
    if (pick == "") {
      printf "Feedback defaults: no setting of the grid qualifies on all five collections.\n"
    } else {
      printf "Feedback defaults (tuned on all five): %s\n", pick
      printf "%-10s %9s %9s %9s %9s %9s\n", "collection", "plain", "pick", "gain", "bm25", "vs bm25"
      total = 0; all5 = 0
      for (j = 1; j <= n; ++j) {
        c = names[j]
        printf "%-10s %9.4f %9.4f %+9.4f %9.4f %+9.4f\n", c, map[c, plain(pick)], map[c, pick], gain(pick, c),
               map[c, bm25], map[c, pick] - map[c, bm25]
        total += map[c, pick] - map[c, bm25]; all5 += gain(pick, c)
      }
      printf "mean gain %+.4f (against plain BM25 at k1 1.2, b 0.75: %+.4f)\n", all5 / n, total / n
    }
    # Two other ways of choosing among the hyper-choices that hold, for
    # comparison (they do not set the defaults).
    for (v = 1; v <= 2; ++v) {
      selection = v == 1 ? "worst" : "one-se"
      printf "\nFor comparison, the hyper-choice %s, RM3 families:\n",
             v == 1 ? "with the best worst check" : "most conservative within one standard error of the best mean"
      nested(2)
      h = choose(all, 2); s = tune(h, all)
      printf "On all five: %s; %s\n", describe(h), s
      total = 0
      for (j = 1; j <= n; ++j) { printf "%s %+.4f  ", names[j], gain(s, names[j]); total += gain(s, names[j]) }
      printf "mean %+.4f\n", total / n
    }
    selection = "mean"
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
