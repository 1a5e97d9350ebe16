#!/usr/bin/env bash
# readme_commands_test.sh ROOT PROGRAM_DIR
#
# Runs the commands of the README's "Index your own folder" section (every
# fenced block from that heading to the next section) as a newcomer would,
# in a scratch home folder, with the programs of PROGRAM_DIR standing in for
# $REPO/build/bin. Fails (status 1, the failing command's output) when a
# command fails, when the run line the README quotes is not among the results
# its commands print,
# or when the page of `search --serve` does not answer. The `--serve` line is
# started on a free port (`--port 0`) in the background and stopped once its
# page has answered. Without a search program (no cpp-httplib) the search
# lines are left out.
set -u
root=${1:?usage: readme_commands_test.sh ROOT PROGRAM_DIR}
programs=${2:?usage: readme_commands_test.sh ROOT PROGRAM_DIR}
readme="$root/README.md"

scratch=$(mktemp -d)
serve_pid=""
cleanup() {
  [[ -n $serve_pid ]] && kill "$serve_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# The repository as the commands see it: its sample, and build/bin holding
# the programs under test.
repo="$scratch/repository"
mkdir -p "$repo/build" "$scratch/home"
ln -s "$root/sample" "$repo/sample"
ln -s "$programs" "$repo/build/bin"

# The section's fenced blocks, one command a line.
commands=$(awk '
  /^## / { inside = ($0 == "## Index your own folder") ; next }
  inside && /^```/ { fenced = !fenced; next }
  inside && fenced { print }
' "$readme")
if [[ -z $commands ]]; then
  echo "FAIL: no commands found in the README's \"Index your own folder\" section"
  exit 1
fi

script="$scratch/commands.sh"
{
  echo 'set -e'
  while IFS= read -r line; do
    if [[ $line == *'/search '* && ! -x $programs/search ]]; then
      echo "# left out (no search program): $line"
    elif [[ $line == *'search --serve '* ]]; then
      # The server runs in the background on a free port until its page answers.
      command=${line%%#*}
      command=${command/--serve /--serve --port 0 }
      echo "$command > \"$scratch/serve.out\" 2>&1 &"
      echo "echo \$! > \"$scratch/serve.pid\""
    else
      echo "$line"
    fi
  done <<< "$commands"
} > "$script"

output=$(cd "$repo" && HOME="$scratch/home" bash "$script" 2>&1)
status=$?
[[ -f $scratch/serve.pid ]] && serve_pid=$(cat "$scratch/serve.pid")
if [[ $status != 0 ]]; then
  echo "FAIL: the README's commands ended with status $status:"
  echo "$output"
  echo "--- the commands run:"
  cat "$script"
  exit 1
fi

failures=0
# The run line the README quotes as an example of the results.
quoted=$(grep -o '`q1 Q0 [^`]*`' "$readme" | head -1 | tr -d '`')
# The walkthrough shows the first run's results with cat; a later run
# replaces the file.
if [[ -z $quoted ]] || ! grep -qxF -- "$quoted" <<< "$output"; then
  echo "FAIL: the README's example run line '$quoted' is not in the output of its commands:"
  echo "$output"
  failures=1
fi

if [[ -n $serve_pid ]]; then
  # The server prints its address once it listens.
  address=""
  for _ in $(seq 1 600); do
    address=$(grep -o 'http://[^ ]*/' "$scratch/serve.out" 2>/dev/null | head -1)
    [[ -n $address ]] && break
    kill -0 "$serve_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $address ]]; then
    echo "FAIL: search --serve did not start:"
    cat "$scratch/serve.out"
    failures=1
  elif ! python3 -c 'import sys, urllib.request; sys.exit(0 if urllib.request.urlopen(sys.argv[1], timeout=60).status == 200 else 1)' "$address"; then
    echo "FAIL: the page of search --serve at $address did not answer"
    failures=1
  fi
fi
exit $failures
