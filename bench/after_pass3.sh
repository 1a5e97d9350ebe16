#!/usr/bin/env bash
# What follows pass 3 of `tarnix --trace --jobs JOBS` on the mixed corpus,
# for one or more builds of tarnix run in turn (RUNS rounds, default 5):
# each run is watched by after_pass3.py (inotify), which gives the seconds
# from the end of pass 3 (the term weight file's temporary is made) to the
# rename of the new DIR/docs and to the process's exit. Prints each run and
# then the medians per build, and compares every build's index files and
# term weight file with the first build's (cmp).
#
# Usage: bench/after_pass3.sh BIN_DIR... (each holding tarnix and stopword)
#   CORPUS=DIR (default /tmp/mixed-corpus/big29k/docs), STOPWORDS=FILE
#   (default ../shared/bench/stopwords-318.txt), JOBS=N (default 6), RUNS=N.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
corpus=${CORPUS:-/tmp/mixed-corpus/big29k/docs}
stopwords=${STOPWORDS:-$root/../shared/bench/stopwords-318.txt}
jobs=${JOBS:-6}
runs=${RUNS:-5}
python=/usr/bin/python3
[[ $# -ge 1 ]] || { echo "usage: after_pass3.sh BIN_DIR..." >&2; exit 2; }
[[ -d "$corpus" ]] || { echo "no corpus at $corpus" >&2; exit 1; }

work=$(mktemp -d /tmp/after-pass3.XXXXXX)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bins=()
for b in "$@"; do bins+=("$(cd "$b" && pwd)"); done
for i in "${!bins[@]}"; do mkdir -p "$work/$i/index"; done

echo "corpus $corpus, --jobs $jobs, $runs rounds; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= runs; r++)); do
  for i in "${!bins[@]}"; do
    line=$(PATH="${bins[$i]}:$PATH" "$python" "$here/after_pass3.py" "$work/$i" weights.txt index -- \
      "${bins[$i]}/tarnix" --trace index --jobs "$jobs" "$corpus" none "$stopwords" weights.txt)
    echo "round $r build $i: $line (load $(cut -d' ' -f1 /proc/loadavg))"
    echo "$line" >>"$work/$i.runs"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-40s %10s %10s %10s\n' build "to docs" "to exit" wall
for i in "${!bins[@]}"; do
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$work/$i.runs" | median; }
  printf '%-40s %10s %10s %10s\n' "${bins[$i]}" "$(field docs)" "$(field exit)" "$(field wall)"
done

# Same bytes: every build's files against the first build's (the build
# record names no time, so it compares too).
for i in "${!bins[@]}"; do
  [[ $i -eq 0 ]] && continue
  if cmp -s "$work/0/weights.txt" "$work/$i/weights.txt" &&
    diff -r -q "$work/0/index/docs" "$work/$i/index/docs" >/dev/null; then
    echo "build $i: same bytes as build 0"
  else
    echo "build $i: DIFFERENT bytes from build 0"
    diff -r -q "$work/0/index/docs" "$work/$i/index/docs" || true
  fi
done
