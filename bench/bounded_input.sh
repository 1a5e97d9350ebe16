#!/usr/bin/env bash
# Peak memory and time of reading what does not fit in memory:
# - tarnix (files format, and each record format) and marlet --topics on a
#   Zstandard file of GIGABYTES gigabytes of zero bytes, and on a gzip file
#   of as many members of one gigabyte each (both made with a pipe, never
#   decompressed on disk);
# - tarnix --format tsv on one record line of LINE_MB megabytes, against the
#   same text as a file of the files format.
# Each run is timed with /usr/bin/time (elapsed seconds, peak resident set).
#
#   bench/bounded_input.sh [BUILD_DIR] [GIGABYTES] [LINE_MB]
#
# BUILD_DIR defaults to build (its bin/ must hold tarnix, stopword and
# marlet), GIGABYTES to 8, LINE_MB to 512. Works in a temporary folder that
# it removes afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-build}" && pwd)
gigabytes=${2:-8}
line_mb=${3:-512}
bin="$build_dir/bin"
for program in tarnix stopword marlet; do
  [ -x "$bin/$program" ] || { echo "no $program in $bin" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bounded-input-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/zst" "$work/gz" "$work/run" "$work/tovrin"
cp "$here/../sample/stopwords.txt" "$work/stopwords.txt"

# One run: its label, then the command; prints elapsed seconds, peak memory
# and the exit status (a refusal of malformed input is a status 1).
measure() {
  local label=$1
  shift
  local status=0
  (cd "$work/run" && /usr/bin/time -o ../time.txt -f '%e %M' "$@" > ../out.txt 2> ../err.txt) ||
    status=$?
  read -r seconds kilobytes < <(tail -n 1 "$work/time.txt")
  printf '%-44s %8.1f s %8.1f MB  status %s  %s\n' "$label" "$seconds" \
    "$(echo "$kilobytes / 1024" | bc -l)" "$status" "$(tail -c 120 "$work/err.txt" | tr '\n' ' ')"
}

head -c "${gigabytes}G" /dev/zero | zstd -q -1 > "$work/zst/zeros.zst"
for ((i = 0; i < gigabytes; i++)); do head -c 1G /dev/zero | gzip -1; done > "$work/gz/zeros.gz"
printf 'zeros.zst: %s bytes, zeros.gz: %s bytes (%s GB of zeros each)\n' \
  "$(wc -c < "$work/zst/zeros.zst")" "$(wc -c < "$work/gz/zeros.gz")" "$gigabytes"

# An index for marlet to rank the topics against.
(cd "$work/run" && "$bin/tarnix" --trace ../index "$here/../sample/collection" none ../stopwords.txt \
  ../weights.txt > /dev/null 2>&1 && "$bin/stopword" ../stopwords.txt > /dev/null)

for kind in zst gz; do
  measure "tarnix files, $kind" "$bin/tarnix" "../$kind" none ../stopwords.txt ../weights.txt
  for format in tsv jsonl trec; do
    measure "tarnix --format $format, $kind" "$bin/tarnix" --format "$format" "../$kind" none \
      ../stopwords.txt ../weights.txt
  done
  measure "marlet --topics, $kind" "$bin/marlet" --rank 10 --topics "../$kind/zeros.$kind" \
    ../index none 1 1
done

# One TSV record line of LINE_MB megabytes, and its text as a file: words
# (memory then grows with the tokens, in both forms alike), and points (no
# token: what reading itself holds).
rm -rf "$work/zst" "$work/gz"
for text in words points; do
  rm -rf "$work/line" "$work/file"
  mkdir -p "$work/line" "$work/file"
  if [ "$text" = words ]; then
    { yes 'Retrieval of long documents, stemming words and a-hyphenated compound token.' || true; } |
      head -c "$((line_mb * 1024 * 1024))" | tr '\n' ' ' > "$work/file/long"
  else
    head -c "$((line_mb * 1024 * 1024))" /dev/zero | tr '\0' '.' > "$work/file/long"
  fi
  { printf 'long\t'; cat "$work/file/long"; printf '\n'; } > "$work/line/long.tsv"
  measure "tarnix files, one ${line_mb} MB file of $text" "$bin/tarnix" ../file none \
    ../stopwords.txt ../weights.txt
  measure "tarnix --format tsv, one ${line_mb} MB line of $text" "$bin/tarnix" --format tsv \
    ../line none ../stopwords.txt ../weights.txt
done
