#!/usr/bin/env bash
# Measures tarnix on a document that is one line of about 200 MB (words and
# blanks, no newline) beside one short document: wall-clock time and peak
# memory of the whole run, and whether it completed.
#
#   bench/long_line.sh [BUILD_DIR] [MEGABYTES]
#
# BUILD_DIR defaults to build (its bin/ must hold tarnix and stopword),
# MEGABYTES to 200. Works in a temporary folder that it removes afterwards.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
megabytes=${2:-200}
tarnix="$build_dir/bin/tarnix"
[ -x "$tarnix" ] || { echo "no tarnix in $build_dir/bin" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/long-line-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs" "$work/run"
printf 'the of a to and\n' > "$work/stopwords.txt"
printf 'A short document about retrieval.\n' > "$work/docs/short"
# yes ends on a broken pipe once head has enough; that is not a failure.
{ yes 'Retrieval of long documents, stemming words and a-hyphenated compound token.' || true; } |
  head -c "$((megabytes * 1024 * 1024))" | tr '\n' ' ' > "$work/docs/long"
printf '%s: one line of %s bytes\n' "docs/long" "$(wc -c < "$work/docs/long")"

cd "$work/run"
status=0
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f 'elapsed %e s, peak memory %M KB' \
    "$tarnix" ../docs none ../stopwords.txt ../weights.txt > ../out.txt || status=$?
else
  start=$(date +%s%N)
  "$tarnix" ../docs none ../stopwords.txt ../weights.txt > ../out.txt || status=$?
  echo "elapsed $(( ($(date +%s%N) - start) / 1000000 )) ms"
fi
printf 'tarnix status %s, %s terms\n' "$status" "$(wc -l < ../weights.txt 2>/dev/null || echo 0)"
exit "$status"
