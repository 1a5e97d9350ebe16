#!/usr/bin/env bash
# Chooses marlet's BM25 and feedback defaults honestly: runs a grid of
# settings (feedback method, k1, b, fb-docs, fb-terms, fb-weight) on Cranfield
# and CISI and prints, per collection, the figures of the built-in defaults,
# the two-fold cross-validated figure (tuned on the odd-numbered queries and
# tested on the even ones, and the reverse), and the cross-collection figures
# (tuned on all queries of one collection, tested on the other).
#
#   bench/tune.sh [BINDIR [DATADIR]]
#
# BINDIR holds the programs (default: build/bin of the repository); DATADIR
# the collections in their traditional form, cranfield/ and cisi/ (default:
# ../shared/data beside the repository). Indexes are built with `tarnix
# --split-hyphens` and the stop list ../shared/bench/stopwords-318.txt (or
# sample/stopwords.txt when that is absent); runs rank 1000 documents per
# query with `marlet --score bm25 --feedback METHOD`; the figure is MAP as
# `evaluate` gives it per query. JOBS (default 4) runs that many marlet runs
# side by side.
#
# The rule for the defaults. Tuning on a set of queries picks the setting
# with the highest mean AP on that set (ties: the earlier setting of the
# grid). A setting's change on a fold is its MAP there less the MAP of plain
# BM25 (`--score bm25`, same k1 and b) there; its worst fold is the lowest
# change over the four folds (odd and even queries of both collections). The
# cross-collection test gives two candidates: the setting tuned on Cranfield
# (tested on CISI) and the one tuned on CISI (tested on Cranfield). The
# defaults are the candidate with the larger relative gain over plain BM25 on
# the collection it was not tuned on, unless it loses more than 0.01 MAP on
# some fold while the other does not; then the other.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
data=$(cd "${2:-$root/../shared/data}" && pwd)
jobs=${JOBS:-4}


# shellcheck source=bench/collections.sh
source "$root/bench/collections.sh"
if [[ ${#collections[@]} -ne 2 ]]; then
  echo "tune.sh: needs both $data/cranfield and $data/cisi" >&2
  exit 2
fi
for name in "${collections[@]}"; do
  split_collection "$name"
  index_collection "$name" index --split-hyphens
done

# The grid: one setting per line, as marlet options. Plain BM25 for each k1
# and b comes first; the feedback settings follow.
grid() {
  local k1 b method docs terms weight
  for k1 in 0.9 1.2 1.6; do
    for b in 0.5 0.75; do
      echo "--score bm25 --k1 $k1 --b $b"
    done
  done
  for method in rm3 bo1; do
    for k1 in 0.9 1.2 1.6; do
      for b in 0.5 0.75; do
        for docs in 5 10 20; do
          for terms in 10 20 40; do
            for weight in 0.3 0.5 0.7; do
              echo "--score bm25 --feedback $method --k1 $k1 --b $b --fb-docs $docs --fb-terms $terms --fb-weight $weight"
            done
          done
        done
      done
    done
  done
  # The built-in defaults, whatever they are.
  echo "--score bm25"
  echo "--score bm25 --feedback rm3"
  echo "--score bm25 --feedback bo1"
}

# Per-query AP of one setting on one collection: lines "collection TAB
# setting TAB query TAB AP".
one_setting() {
  local name=$1 setting=$2 run
  run=$(mktemp "$scratch/run.XXXXXX")
  # shellcheck disable=SC2086  # the setting is a list of options
  marlet_run "$name" index "$run" 1 $setting
  "$bin/evaluate" -q "$run" "$scratch/$name/qrels" |
    awk -F'\t' -v c="$name" -v s="$setting" '$1 == "map" && $2 != "all" { printf "%s\t%s\t%s\t%s\n", c, s, $2, $3 }'
  rm -f "$run"
}
export -f one_setting marlet_run
export bin scratch stopwords

grid > "$scratch/grid"
echo "tune.sh: $(wc -l < "$scratch/grid") settings on ${collections[*]} ($jobs side by side)" >&2
for name in "${collections[@]}"; do
  while IFS= read -r setting; do printf '%s\0%s\0' "$name" "$setting"; done < "$scratch/grid"
done | xargs -0 -n 2 -P "$jobs" bash -c 'one_setting "$1" "$2" > "$(mktemp "$scratch/ap.XXXXXX")"' _
cat "$scratch"/ap.* > "$scratch/ap.tsv"

awk -F'\t' '
  function plain(s,   p) {  # the plain BM25 setting with the k1 and b of s
    if (s !~ /--feedback/) return s
    p = s; sub(/ --feedback [a-z0-9]+/, "", p); sub(/ --fb-docs.*/, "", p)
    if (p !~ /--k1/) p = p " --k1 1.2 --b 0.75"
    return p
  }
  function mean(c, s, f) { return n[c, s, f] ? sum[c, s, f] / n[c, s, f] : 0 }
  function change(c, s, f) { return mean(c, s, f) - mean(c, plain(s), f) }
  function worst(s,   w, i, f, d) {
    w = 1
    for (i = 1; i <= 2; ++i) for (f = 0; f <= 1; ++f) {
      d = change(names[i], s, f); if (d < w) w = d
    }
    return w
  }
  # The best feedback setting of the grid on collection c, fold f (2: all),
  # among those of feedback method m ("": either).
  function tune(c, f, m,   i, s, best, bestMap) {
    bestMap = -1
    for (i = 1; i <= settings; ++i) {
      s = order[i]
      if (s !~ /--fb-docs/ || index(s, "--feedback " m) == 0) continue
      if (mean(c, s, f) > bestMap) { bestMap = mean(c, s, f); best = s }
    }
    return best
  }
  # Mean AP over all queries of c, each query scored with the setting of
  # method m tuned on the other fold.
  function crossValidated(c, m,   odd, even, key, part, q, total) {
    odd = tune(c, 1, m); even = tune(c, 0, m); total = 0
    for (key in queries) {
      split(key, part, SUBSEP); if (part[1] != c) continue
      q = part[2]; total += ap[c, (q % 2 ? even : odd), q]
    }
    return total / judged(c)
  }
  function judged(c,   key, part, count) {
    count = 0
    for (key in queries) { split(key, part, SUBSEP); if (part[1] == c) ++count }
    return count
  }
  BEGIN { names[1] = "cranfield"; names[2] = "cisi" }
  {
    c = $1; s = $2; q = $3 + 0; f = q % 2   # f: 1 odd, 0 even
    if (!((s) in seen)) { seen[s] = 1; order[++settings] = s }
    sum[c, s, f] += $4; n[c, s, f]++
    sum[c, s, 2] += $4; n[c, s, 2]++
    ap[c, s, q] = $4; queries[c, q] = 1
  }
  END {
    printf "Grid: %d settings per collection (plain BM25 and feedback); figures are MAP.\n\n", settings
    for (i = 1; i <= 2; ++i) {
      c = names[i]
      printf "%s\n", c
      printf "  built-in defaults: bm25 %.4f   bm25+rm3 %.4f   bm25+bo1 %.4f\n",
             mean(c, "--score bm25", 2), mean(c, "--score bm25 --feedback rm3", 2),
             mean(c, "--score bm25 --feedback bo1", 2)
      odd = tune(c, 1, ""); even = tune(c, 0, "")
      printf "  tuned on odd:  %s\n    odd %.4f, tested on even %.4f (plain BM25 there %.4f)\n",
             odd, mean(c, odd, 1), mean(c, odd, 0), mean(c, plain(odd), 0)
      printf "  tuned on even: %s\n    even %.4f, tested on odd %.4f (plain BM25 there %.4f)\n",
             even, mean(c, even, 0), mean(c, even, 1), mean(c, plain(even), 1)
      printf "  two-fold cross-validated MAP: %.4f over %d queries", crossValidated(c, ""), judged(c)
      printf " (rm3 settings only %.4f, bo1 only %.4f)\n", crossValidated(c, "rm3"),
             crossValidated(c, "bo1")
      best[c] = tune(c, 2, "")
      printf "  best on all its queries: %s (%.4f)\n\n", best[c], mean(c, best[c], 2)
    }
    printf "Cross-collection (tuned on one, tested on the other):\n"
    for (i = 1; i <= 2; ++i) {
      c = names[i]; other = names[3 - i]
      s = best[c]
      gain[c] = (mean(other, s, 2) - mean(other, plain(s), 2)) / mean(other, plain(s), 2)
      printf "  tuned on %s: %s\n    on %s %.4f (plain BM25 %.4f, %+.1f%%); worst fold %+.4f\n",
             c, s, other, mean(other, s, 2), mean(other, plain(s), 2), 100 * gain[c], worst(s)
    }
    a = names[1]; b = names[2]
    pick = gain[b] > gain[a] ? b : a; poorer = pick == a ? b : a
    if (worst(best[pick]) < -0.01 && worst(best[poorer]) >= -0.01) pick = poorer
    chosen = best[pick]
    printf "\nDefaults by the rule: %s (the setting tuned on %s)\n", chosen, pick
    for (m = 1; m <= 2; ++m) {
      s = chosen; sub(/--feedback [a-z0-9]+/, "--feedback " (m == 1 ? "rm3" : "bo1"), s)
      printf "  %s:", s
      for (i = 1; i <= 2; ++i) {
        c = names[i]; printf "  %s %.4f (plain %.4f)", c, mean(c, s, 2), mean(c, plain(s), 2)
      }
      printf "; worst fold %+.4f\n", worst(s)
    }
  }' "$scratch/ap.tsv"
