#!/usr/bin/python3
"""Measures one engine for bench/query_latency.sh and prints one JSON line.

  query_latency.py startup  DIR QUERYFILE RUNS -- COMMAND...
      process start to its first result line, COMMAND given the first query
      of QUERYFILE as its last argument (search) or on standard input
      (--stdin); the median of RUNS runs
  query_latency.py perquery DIR QUERYFILE -- COMMAND...
      COMMAND reads one query per standard-input line and ends each answer
      with a blank line; the time from writing a query to the end of its
      answer, p50 and p99 over all queries
  query_latency.py resident DIR QUERYFILE -- COMMAND...
      COMMAND reads one query per standard-input line and ends each answer
      with a blank line; its resident set (all, anonymous, file pages) once
      it has answered the first query of QUERYFILE
  query_latency.py run DIR -- COMMAND...
      wall time and the largest anonymous (heap) resident set of one run
"""
import json
import statistics
import subprocess
import sys
import time


def split(argv):
    cut = argv.index("--")
    return argv[:cut], argv[cut + 1:]


def first_query(path):
    with open(path) as queries:
        return queries.readline().strip()


def startup(directory, query_file, runs, command, stdin):
    query = first_query(query_file)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        process = subprocess.Popen(command + ([] if stdin else query.split()), cwd=directory,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, errors="replace")
        if stdin:
            process.stdin.write(query + "\n")
            process.stdin.close()
        for line in process.stdout:
            if line.strip() and not line.startswith("query:"):
                break
        times.append(time.perf_counter() - start)
        process.stdout.read()
        process.wait()
    return {"startup_ms": 1000 * statistics.median(times)}


def perquery(directory, query_file, command):
    with open(query_file) as queries:
        lines = [line.strip() for line in queries if line.strip()]
    process = subprocess.Popen(command, cwd=directory, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=None, text=True, errors="replace",
                               bufsize=1)
    # The first query waits for the index to open; it is not counted.
    times = []
    for index, query in enumerate([lines[0]] + lines):
        start = time.perf_counter()
        process.stdin.write(query + "\n")
        process.stdin.flush()
        seen_query = False
        while True:
            line = process.stdout.readline()
            if not line:
                sys.exit("the engine ended at query %d: %s" % (index, query))
            if line.startswith("query:"):
                seen_query = True
            elif seen_query and line == "\n":
                break
        if index > 0:
            times.append(time.perf_counter() - start)
    process.stdin.close()
    process.wait()
    times.sort()
    return {"p50_ms": 1000 * times[len(times) // 2],
            "p99_ms": 1000 * times[min(len(times) - 1, (len(times) * 99) // 100)],
            "queries": len(times)}


def resident(directory, query_file, command):
    process = subprocess.Popen(command, cwd=directory, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               errors="replace", bufsize=1)
    process.stdin.write(first_query(query_file) + "\n")
    process.stdin.flush()
    seen_query = False
    while True:
        line = process.stdout.readline()
        if not line:
            sys.exit("the engine ended before its first answer")
        if line.startswith("query:"):
            seen_query = True
        elif seen_query and line == "\n":
            break
    fields = {}
    with open("/proc/%d/status" % process.pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "RssAnon", "RssFile"):
                fields[name] = int(value.split()[0]) / 1024.0
    process.stdin.close()
    process.wait()
    return {"rss_mb": fields.get("VmRSS", 0.0), "anon_mb": fields.get("RssAnon", 0.0),
            "file_mb": fields.get("RssFile", 0.0)}


def run(directory, command):
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    largest = 0
    while process.poll() is None:
        try:
            with open("/proc/%d/status" % process.pid) as status:
                for line in status:
                    if line.startswith("RssAnon:"):
                        largest = max(largest, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.002)
    return {"seconds": time.perf_counter() - start, "heap_mb": largest / 1024.0,
            "status": process.returncode}


def main():
    mode = sys.argv[1]
    options, command = split(sys.argv[2:])
    stdin = "--stdin" in options
    options = [option for option in options if option != "--stdin"]
    if mode == "startup":
        result = startup(options[0], options[1], int(options[2]), command, stdin)
    elif mode == "resident":
        result = resident(options[0], options[1], command)
    elif mode == "perquery":
        result = perquery(options[0], options[1], command)
    else:
        result = run(options[0], command)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
