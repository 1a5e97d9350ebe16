#!/usr/bin/env bash
# readme_python_test.sh ROOT BUILD_DIR
#
# Runs the commands of the README's "From Python" section as printed, in the
# repository ROOT, with two stand-ins: `make python` installs into a scratch
# virtual environment from the build folder BUILD_DIR (whose module is
# built), and .venv/bin/python3 is that environment's interpreter; HOME is a
# scratch folder. Fails (status 1) when a command fails, or when what the
# Python example prints on standard output is not the output the README
# shows.
set -u
root=${1:?usage: readme_python_test.sh ROOT BUILD_DIR}
build=${2:?usage: readme_python_test.sh ROOT BUILD_DIR}
readme="$root/README.md"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home"

# Fenced block number $1 of the section: 1 the commands, 2 the output shown.
block() {
  awk -v want="$1" '
    /^## / { inside = ($0 == "## From Python"); next }
    inside && /^```/ { fenced = !fenced; if (fenced) ++count; next }
    inside && fenced && count == want { print }
  ' "$readme"
}
commands=$(block 1)
expected=$(block 2)
if [[ -z $commands || -z $expected ]]; then
  echo "FAIL: no commands or no output in the README's \"From Python\" section"
  exit 1
fi
if ! grep -q '^make python' <<< "$commands" || ! grep -q '^\.venv/bin/python3 ' <<< "$commands"; then
  echo "FAIL: the README's commands no longer start with make python and .venv/bin/python3"
  exit 1
fi
# The install's own lines go to a log; the example's standard output is
# what is compared.
commands=${commands//make python/make -s python BUILD_DIR=\"$build\" PYTHON_ENV=\"$scratch/venv\" > \"$scratch/install.log\"}
commands=${commands//.venv\/bin\/python3 /\"$scratch/venv/bin/python3\" }
printf 'set -e\n%s\n' "$commands" > "$scratch/commands.sh"

if ! (cd "$root" && HOME="$scratch/home" bash "$scratch/commands.sh" > "$scratch/out" 2> "$scratch/err"); then
  echo "FAIL: the README's Python commands failed:"
  cat "$scratch/install.log" "$scratch/out" "$scratch/err" 2>/dev/null
  exit 1
fi
actual=$(cat "$scratch/out")
if [[ $actual != "$expected" ]]; then
  echo "FAIL: the README's Python example printed"
  echo "$actual"
  echo "where the README shows"
  echo "$expected"
  exit 1
fi
if [[ ! -s $scratch/home/retrieval/bm25.run ]]; then
  echo "FAIL: the example wrote no run file"
  exit 1
fi
echo "ok: the README's Python example prints what it shows"
