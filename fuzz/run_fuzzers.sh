#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for a fixed time, all at once, and
# fails when any of them reports a finding (a crash, a sanitizer report, a
# leak, a broken property or an input that takes longer than the timeout).
#
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS [HARNESS...]
#
# Each harness works in BUILD_DIR/fuzz-work/HARNESS: its seed corpus
# (fuzz/corpus/HARNESS) is copied into corpus/ there, which then keeps what
# the runs add; findings go to artifacts/, the console output to log. Nothing
# is written outside BUILD_DIR and the temporary folder ($TMPDIR, else
# /dev/shm when it is there, else /tmp).
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [HARNESS...]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
timeout_seconds=${FUZZ_TIMEOUT:-5}
# The harnesses rewrite their input file for every input: a memory-backed
# temporary folder keeps that from turning into disk traffic.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for seeds in "$source_dir"/corpus/*/; do
    name=$(basename "$seeds")
    [ -x "$build_dir/fuzz/$name" ] && harnesses+=("$name")
  done
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "no fuzz harness found in $build_dir/fuzz" >&2
  exit 2
fi

declare -A pids
for name in "${harnesses[@]}"; do
  work="$build_dir/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$source_dir/corpus/$name"/* "$work/corpus/" 2>/dev/null
  (
    cd "$work" &&
      exec "$build_dir/fuzz/$name" -max_total_time="$seconds" -timeout="$timeout_seconds" \
        -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix=artifacts/ \
        corpus >log 2>&1
  ) &
  pids[$name]=$!
done

failed=0
for name in "${harnesses[@]}"; do
  log="$build_dir/fuzz-work/$name/log"
  if wait "${pids[$name]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    printf '%-24s ok, %s executions in %s s\n' "$name" "${runs:-?}" "$seconds"
  else
    failed=1
    printf '%-24s FINDING (see %s and %s)\n' "$name" "$log" "$build_dir/fuzz-work/$name/artifacts"
    tail -40 "$log"
  fi
done
exit $failed
