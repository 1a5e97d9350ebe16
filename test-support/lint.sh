#!/usr/bin/env bash
# The format and tidy checks over the C++ files below the given folders:
#   bash test-support/lint.sh BUILD_DIR FOLDER...
# clang-format (the repository's .clang-format) must leave every .cc and .h
# file as it is, and clang-tidy (.clang-tidy) must find nothing in the .cc
# files that BUILD_DIR's compile_commands.json holds (the headers are checked
# through the .cc files that include them). Any finding fails the run and is
# printed; a summary line counts the findings by check. LINT_JOBS (default:
# the processors) tidy runs go at once.
set -uo pipefail

build=${1:?usage: lint.sh BUILD_DIR FOLDER...}
shift
[ $# -gt 0 ] || { echo "usage: lint.sh BUILD_DIR FOLDER..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
cd "$root" || exit 2
database="$build/compile_commands.json"
if [ ! -f "$database" ]; then
  echo "lint: $database is missing; configure the build first" >&2
  exit 2
fi
jobs=${LINT_JOBS:-$(nproc 2>/dev/null || echo 2)}

mapfile -t sources < <(find "$@" -type f \( -name '*.cc' -o -name '*.h' \) | sort)
status=0

if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$build/lint-format.log"; then
  cat "$build/lint-format.log"
  echo "lint: $(grep -c ': error: ' "$build/lint-format.log") format findings in" \
    "$(grep ': error: ' "$build/lint-format.log" | cut -d: -f1 | sort -u | wc -l) files" \
    "(clang-format -i FILE mends them)"
  status=1
fi

# Only the files the build compiles: the tidy check needs their flags.
tidy=()
for file in "${sources[@]}"; do
  [[ $file == *.cc ]] && grep -q "\"file\": \"$root/$file\"" "$database" && tidy+=("$file")
done
# -Wno-unknown-warning-option: the build's GCC-only warning flags.
printf '%s\n' "${tidy[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    >"$build/lint-tidy.log" 2>&1
if grep -q ': error: \|: warning: ' "$build/lint-tidy.log"; then
  grep -A3 ': error: \|: warning: ' "$build/lint-tidy.log"
  # A header's finding is reported once for every file that includes it.
  echo "lint: tidy findings by check:"
  grep ': error: \|: warning: ' "$build/lint-tidy.log" | sort -u |
    grep -o '\[[a-z0-9.-]*\(,-warnings-as-errors\)\?\]$' |
    sed 's/,-warnings-as-errors//' | sort | uniq -c | sort -rn
  status=1
fi
[ $status -eq 0 ] && echo "lint: ${#sources[@]} files formatted, ${#tidy[@]} tidy-clean in $*"
exit $status
