#!/usr/bin/env bash
# Runs the regression table of docs/regressions.md: for each collection
# section of that file, its command block (from the raw files to the
# `evaluate` figures of every model's run) in a scratch folder of its own,
# then compares each figure the commands printed with the one the table
# expects, to its four decimals. Prints a diff of the two tables and exits 1
# when they differ; 0 when every figure is the expected one.
#
#   bench/regressions.sh [BINDIR [DATADIR [COLLECTION ...]]]
#
# BINDIR holds the programs (default: build/bin of the repository); DATADIR
# the raw collections (default: ../shared/data beside the repository); the
# stop list is ../shared/bench/stopwords-318.txt beside the repository (or
# bench/stopwords-318.txt beside DATADIR). COLLECTIONs (the section names in
# lower case: cranfield, cisi, lisa, time, adi) choose the sections to run,
# all of them by default (those absent from the data folder left out).
# Exits with 77 (CTest's skip) when the data folder or the stop list is
# absent, when a named collection is not in the data folder, or when none
# is. With PRINT=1 the figures are printed as table rows, under the name of
# each collection, and not compared (to write the table of a new collection
# or model).
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
data=$root/../shared/data
[[ $# -gt 0 ]] && { bin=$1; shift; }
[[ $# -gt 0 ]] && { data=$1; shift; }
table="$root/docs/regressions.md"
if [[ ! -d $data ]]; then
  echo "skipped: no data folder at $data"
  exit 77
fi
bin=$(cd "$bin" && pwd)
data=$(cd "$data" && pwd)
stopwords="$root/../shared/bench/stopwords-318.txt"
[[ -f "$stopwords" ]] || stopwords="$data/../bench/stopwords-318.txt"
if [[ ! -f "$stopwords" ]]; then
  echo "skipped: no stop list stopwords-318.txt beside the repository or the data folder"
  exit 77
fi
stopwords=$(cd "$(dirname "$stopwords")" && pwd)/$(basename "$stopwords")
for program in cranfield_split cisi_split tarnix stopword marlet evaluate; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "regressions.sh: $bin/$program is missing; build it first" >&2
    exit 2
  fi
done

# The sections of the table, in its order: "## Name" lines followed by a
# ```bash block.
mapfile -t sections < <(awk '/^## / { name = tolower($2) } /^```bash$/ && name != "" { print name; name = "" }' \
  "$table")
chosen=("$@")
named=${#chosen[@]}
[[ $named -gt 0 ]] || chosen=("${sections[@]}")

ran=()
scratch=$(mktemp -d)
# shellcheck disable=SC2064  # the folder is known now
trap "rm -rf '$scratch'" EXIT

# The figures a section's commands print: "collection|run|MAP|P@10|nDCG@10|recall@1000".
for name in "${chosen[@]}"; do
  if ! printf '%s\n' "${sections[@]}" | grep -qx "$name"; then
    echo "regressions.sh: docs/regressions.md has no section for '$name'" >&2
    exit 2
  fi
  awk -v want="$name" '/^## / { name = tolower($2) } /^```/ { inside = !inside && name == want; next }
                       inside' "$table" > "$scratch/$name.sh"
  mkdir "$scratch/$name"
  if ! (cd "$scratch/$name" && BIN=$bin DATA=$data STOPWORDS=$stopwords bash -euo pipefail "$scratch/$name.sh" \
          > "$scratch/$name.log" 2>&1); then
    if grep -q "^regressions: no collection" "$scratch/$name.log"; then
      # A collection that was not named is left out; a named one skips the run.
      echo "skipped: $name is not in $data" >&2
      [[ $named -eq 0 ]] || exit 77
      continue
    fi
    echo "regressions.sh: the commands of $name failed:" >&2
    cat "$scratch/$name.log" >&2
    exit 1
  fi
  # The runs in the order the commands make them.
  mapfile -t runs < <(grep -o '[^/ ]*\.eval$' "$scratch/$name.sh" | sed 's/\.eval$//')
  for run in "${runs[@]}"; do
    eval="$scratch/$name/$run.eval"
    awk -F'\t' -v c="$name" -v r="$run" '
      $2 == "all" { value[$1] = $3 }
      END { printf "%s|%s|%s|%s|%s|%s\n", c, r, value["map"], value["P_10"], value["ndcg_cut_10"],
                   value["recall_1000"] }' "$eval"
  done
  ran+=("$name")
done > "$scratch/measured"
if [[ ${#ran[@]} -eq 0 ]]; then
  echo "skipped: none of the collections is in $data"
  exit 77
fi

if [[ ${PRINT:-} == 1 ]]; then
  awk -F'|' '$1 != last { printf "%s%s\n", last == "" ? "" : "\n", $1; last = $1 }
             { printf "| %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6 }' "$scratch/measured"
  exit 0
fi

# The expected figures of the chosen sections, in the same form.
awk -v chosen=" ${ran[*]} " '
  /^## / { name = tolower($2) }
  /^\| [a-z0-9+-]+ \| [0-9]/ && index(chosen, " " name " ") {
    n = split($0, cell, "|")
    for (i = 2; i < n; ++i) gsub(/^ +| +$/, "", cell[i])
    printf "%s|%s|%s|%s|%s|%s\n", name, cell[2], cell[3], cell[4], cell[5], cell[6]
  }' "$table" > "$scratch/expected"
sort "$scratch/expected" > "$scratch/expected.sorted"
sort "$scratch/measured" > "$scratch/measured.sorted"
if ! diff -u --label expected --label measured "$scratch/expected.sorted" "$scratch/measured.sorted"; then
  echo "regressions.sh: the figures above differ from docs/regressions.md" >&2
  exit 1
fi
echo "regressions.sh: every figure of ${ran[*]} is the expected one ($(wc -l < "$scratch/measured") runs)"
