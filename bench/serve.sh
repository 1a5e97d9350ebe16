#!/usr/bin/env bash
# Load on `search --serve`, on 127.0.0.1 only: requests per second and the
# 50th and 99th latency percentiles of wrk (Debian's wrk) with 200 keep-alive
# clients, with 200 clients that close each connection, and with 200
# keep-alive clients while 50 slow clients hold connections open (half of
# them send one header line a second, half send nothing); and the time one
# normal request takes beside the 50 slow clients alone.
#
#   bench/serve.sh [BINDIR] [DOCS] [SECONDS]
#
# BINDIR defaults to build/bin, DOCS to the mixed corpus beside the
# repository (../corpus/big29k/docs, made by make-mixed-corpus.sh) and else
# the Cranfield collection, SECONDS (each wrk run) to 10. The index is built
# once in a temporary folder, which is removed at the end.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
docs=${2:-}
seconds=${3:-10}
if [[ -z $docs ]]; then
  for candidate in "$root/../corpus/big29k/docs" "/work/corpus/big29k/docs" \
                   "$root/../shared/data/cranfield/docs"; do
    if [[ -d $candidate ]]; then docs=$candidate; break; fi
  done
fi
[[ -n $docs && -d $docs ]] || { echo "serve.sh: no collection (give DOCS)" >&2; exit 2; }
docs=$(cd "$docs" && pwd)
command -v wrk > /dev/null || { echo "serve.sh: wrk is missing (apt-get install -y wrk)" >&2; exit 2; }

scratch=$(mktemp -d)
server=""
slow=""
cleanup() {
  if [[ -n $slow ]]; then kill "$slow" 2> /dev/null || true; fi
  if [[ -n $server ]]; then kill "$server" 2> /dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/work"
cd "$scratch/work"
printf 'the\nof\nand\na\nto\nin\nis\n' > ../stopwords.txt
echo "serve.sh: indexing $(find "$docs" -type f | wc -l) files of $docs" >&2
"$bin/tarnix" --jobs 4 --trace ../index "$docs" none ../stopwords.txt ../weights.txt > /dev/null

"$bin/search" --serve --port 0 ../index > ../serve.out &
server=$!
for _ in $(seq 100); do
  grep -q 'serving' ../serve.out 2> /dev/null && break
  sleep 0.1
done
port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/$|\1|p' ../serve.out)
[[ -n $port ]] || { echo "serve.sh: search --serve did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/?q=memory+allocation+of+kernel+pages&k=10"

# wrk's summary as "requests/s p50 p99".
measure() {
  wrk --latency -t 4 -c 200 -d "${seconds}s" "$@" "$url" > ../wrk.out 2>&1
  local rate p50 p99
  rate=$(awk '/Requests\/sec/ {print $2}' ../wrk.out)
  p50=$(awk '$1 == "50%" {print $2}' ../wrk.out)
  p99=$(awk '$1 == "99%" {print $2}' ../wrk.out)
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {$1=$1; print}' ../wrk.out | tr '\n' ' ')
  printf '%s | %s | %s | %s\n' "$rate" "$p50" "$p99" "${errors:-none}"
}

# 50 slow clients from 127.0.0.2: the first 25 send a header line a second,
# the others nothing.
cat > ../slow.py << 'EOF'
import socket, sys, time
port = int(sys.argv[1])
clients = []
def connect():
    s = socket.socket()
    s.bind(("127.0.0.2", 0))
    s.connect(("127.0.0.1", port))
    return s
for i in range(50):
    s = connect()
    if i < 25:
        s.sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\n")
    clients.append(s)
while True:
    time.sleep(1)
    for i, s in enumerate(clients):
        try:
            if i < 25:
                s.sendall(b"X-Slow: 1\r\n")
        except OSError:
            # The server closed it (its deadline): a new slow client comes.
            clients[i] = connect()
            if i < 25:
                clients[i].sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\n")
EOF

echo "| load | requests/s | p50 | p99 | errors |"
echo "|---|---|---|---|---|"
echo "| 200 keep-alive clients | $(measure)"
echo "| 200 clients, Connection: close | $(measure -H 'Connection: close')"
python3 ../slow.py "$port" &
slow=$!
sleep 2
one=$(curl -s -o /dev/null -w '%{time_total}' "$url")
echo "| 200 keep-alive clients beside 50 slow clients | $(measure)"
echo
echo "one normal request beside 50 slow clients: ${one} s"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
