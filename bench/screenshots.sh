#!/usr/bin/env bash
# Screenshots with headless Chromium (Debian's chromium package; not part of
# `make test`): the search page of `search --serve` on the sample collection
# for one query, and the two Cranfield plots of bench/quality.sh as a browser
# draws them.
#
#   bench/screenshots.sh [BINDIR]
#
# Writes bench/figures/search-page.png (docs/benchmarks.md shows it) and, when
# bench/figures holds the plots of bench/quality.sh, bench/results/screens/*.png
# (for looking at, not committed). Chromium runs with a fresh empty profile, no network
# services of its own, and --no-sandbox only when this script runs as root.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
figures="$root/bench/figures"
screens="$root/bench/results/screens"
chromium=$(command -v chromium || true)
if [[ -z $chromium ]]; then
  echo "screenshots.sh: chromium is missing (apt-get install -y chromium)" >&2
  exit 2
fi

scratch=$(mktemp -d)
server=""
cleanup() {
  if [[ -n $server ]]; then kill "$server" 2> /dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# shot URL PNG WIDTH HEIGHT
shot() {
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
               --disable-component-update --disable-sync --hide-scrollbars
               "--user-data-dir=$scratch/profile-$RANDOM" "--window-size=$3,$4" "--screenshot=$2")
  if [[ $(id -u) == 0 ]]; then flags+=(--no-sandbox); fi
  timeout 120 "$chromium" "${flags[@]}" "$1" > "$scratch/chromium.log" 2>&1
  echo "wrote $2"
}

# The sample index, searched the way the README's walkthrough does.
mkdir -p "$scratch/work" "$scratch/tovrin"
cp -r "$root/sample/collection" "$scratch/docs"
cd "$scratch/work"
"$bin/tarnix" --trace ../index ../docs none "$root/sample/stopwords.txt" ../weights.txt > /dev/null
"$bin/search" --serve --port 0 ../index > "$scratch/serve.out" &
server=$!
url=""
for _ in $(seq 100); do
  url=$(sed -n 's|^search: serving .* at \(http://[^ ]*\)$|\1|p' "$scratch/serve.out")
  [[ -n $url ]] && break
  sleep 0.1
done
if [[ -z $url ]]; then
  echo "screenshots.sh: search --serve did not start" >&2
  exit 1
fi
mkdir -p "$figures"
shot "${url}?q=high-speed+trains+on+electric+lines&score=bm25&feedback=none&k=10" "$figures/search-page.png" 1000 640

if [[ -f $figures/cranfield-precision-recall.svg ]]; then
  mkdir -p "$screens"
  shot "file://$figures/cranfield-precision-recall.svg" "$screens/precision-recall.png" 620 640
  shot "file://$figures/cranfield-ap-per-query.svg" "$screens/ap-per-query.png" 620 500
fi
