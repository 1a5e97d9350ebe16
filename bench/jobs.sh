#!/usr/bin/env bash
# Speed and memory of tarnix and marlet with --jobs on the mixed corpus
# (../corpus/big29k/docs beside the repository, or CORPUS=DIR; stop list
# ../shared/bench/stopwords-318.txt, or STOPWORDS=FILE), against the floors
# measured in the same run:
#   floor          the same files read twice with one `LC_ALL=C wc -w` each time
#   parallel floor the same, twice with `xargs -P <cores> wc -w`
# Prints, for N = 1, 2, 4, 8 and all cores: median wall time of RUNS runs
# (default 5), CPU seconds and peak resident memory of `tarnix --trace`, the
# ratios to the floors; then `marlet --rank 1000` with the 225 Cranfield
# queries over that index for 1 job and all cores (QUERIES=DIR, default the
# Cranfield queries made by cranfield_split from ../shared/data/cranfield).
#
# Usage: bench/jobs.sh [RUNS]      (BUILD_DIR=build-bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${1:-5}
build=${BUILD_DIR:-$root/build-bench}
corpus=${CORPUS:-$root/../corpus/big29k/docs}
stopwords=${STOPWORDS:-$root/../shared/bench/stopwords-318.txt}
cranfield=${CRANFIELD:-$root/../shared/data/cranfield}
work="$here/work/jobs"
cores=$(nproc)

[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }
[[ -d "$corpus" ]] || { echo "no corpus at $corpus"; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$cores" --target tarnix stopword marlet cranfield_split >/dev/null
bin="$build/bin"
mkdir -p "$work"
queries=${QUERIES:-$work/cranfield/queries}
if [[ ! -d "$queries" ]]; then "$bin/cranfield_split" "$cranfield" "$work/cranfield" >/dev/null; fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { date +%s.%N; }

list="$work/files"
find "$corpus" -type f -print0 | LC_ALL=C sort -z >"$list"
floor_once() { LC_ALL=C xargs -0 wc -w <"$list" >/dev/null; LC_ALL=C xargs -0 wc -w <"$list" >/dev/null; }
pfloor_once() {
  LC_ALL=C xargs -0 -P "$cores" -n 200 wc -w <"$list" >/dev/null
  LC_ALL=C xargs -0 -P "$cores" -n 200 wc -w <"$list" >/dev/null
}
timed() { local s e; s=$(seconds); "$@"; e=$(seconds); awk -v a="$s" -v b="$e" 'BEGIN { printf "%.3f\n", b - a }'; }

floors=(); pfloors=()
for ((i = 0; i < runs; i++)); do floors+=("$(timed floor_once)"); pfloors+=("$(timed pfloor_once)"); done
floor=$(printf '%s\n' "${floors[@]}" | median)
pfloor=$(printf '%s\n' "${pfloors[@]}" | median)
echo "corpus: $corpus ($(tr -cd '\0' <"$list" | wc -c) files), $cores cores, $runs runs each"
echo "floor (wc -w twice): ${floor} s; parallel floor (xargs -P $cores, twice): ${pfloor} s"
echo
printf '%-6s %9s %9s %8s %9s %9s\n' jobs "wall s" "CPU s" "peak MB" "x floor" "x pfloor"

# Runs one command under /usr/bin/time; prints "wall cpu peakKB".
measure() {
  local out=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$out"
}

for jobs in 1 2 4 8 "$cores"; do
  walls=(); cpus=(); peak=0
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/run" && mkdir -p "$work/run/work"
    read -r wall cpu kb < <(cd "$work/run/work" && measure ../time.txt "$bin/tarnix" --jobs "$jobs" \
      --trace ../trace "$corpus" none "$stopwords" ../weights.txt)
    walls+=("$wall"); cpus+=("$cpu"); ((kb > peak)) && peak=$kb
  done
  wall=$(printf '%s\n' "${walls[@]}" | median); cpu=$(printf '%s\n' "${cpus[@]}" | median)
  awk -v j="$jobs" -v w="$wall" -v c="$cpu" -v m="$peak" -v f="$floor" -v p="$pfloor" \
    'BEGIN { printf "%-6s %9.2f %9.2f %8d %9.2f %9.2f\n", j, w, c, m / 1024, w / f, w / p }'
done

# marlet over the index of the last run.
echo
mkdir -p "$work/run/tovrin" "$work/run/trace/queryvectors"
(cd "$work/run/work" && "$bin/stopword" "$stopwords" >/dev/null)
model_mb=$(du -m "$work/run/trace/docs/model" | cut -f1)
printf '%-6s %9s %9s %8s   (model file %d MB)\n' jobs "wall s" "CPU s" "peak MB" "$model_mb"
for jobs in 1 "$cores"; do
  walls=(); cpus=(); peak=0
  for ((i = 0; i < runs; i++)); do
    read -r wall cpu kb < <(cd "$work/run/work" && measure ../mtime.txt "$bin/marlet" --jobs "$jobs" \
      --rank 1000 "$queries" ../trace none 1 1)
    walls+=("$wall"); cpus+=("$cpu"); ((kb > peak)) && peak=$kb
  done
  wall=$(printf '%s\n' "${walls[@]}" | median); cpu=$(printf '%s\n' "${cpus[@]}" | median)
  printf '%-6s %9.2f %9.2f %8d\n' "$jobs" "$wall" "$cpu" $((peak / 1024))
done
