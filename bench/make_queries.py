#!/usr/bin/python3
"""Query files for bench/query_latency.sh, one query a line.

  make_queries.py cranfield QUERYDIR OUT      the Cranfield queries (files of
                                              cranfield_split), one line each
  make_queries.py generated CORPUS STOPWORDS COUNT OUT
      COUNT queries of two to five words, each drawn from one document of
      CORPUS (words of three letters or more that are not stopwords), with a
      fixed seed so every run asks the same
"""
import os
import random
import re
import sys

WORD = re.compile(r"[A-Za-z]{3,}")


def cranfield(directory, out):
    with open(out, "w") as lines:
        for name in sorted(os.listdir(directory)):
            with open(os.path.join(directory, name), errors="replace") as query:
                words = re.findall(r"[A-Za-z0-9]+", query.read())
            lines.write(" ".join(words) + "\n")


def generated(corpus, stopwords, count, out):
    with open(stopwords) as words:
        stop = {word.lower() for line in words for word in line.split()}
    files = []
    for folder, _, names in os.walk(corpus):
        files.extend(os.path.join(folder, name) for name in names)
    files.sort()
    chooser = random.Random(23)
    queries = []
    while len(queries) < count:
        path = chooser.choice(files)
        try:
            with open(path, errors="replace") as document:
                text = document.read(20000)
        except OSError:
            continue
        words = [w.lower() for w in WORD.findall(text) if w.lower() not in stop]
        if len(words) < 5:
            continue
        queries.append(" ".join(chooser.sample(words, chooser.randint(2, 5))))
    with open(out, "w") as lines:
        lines.write("\n".join(queries) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "cranfield":
        cranfield(sys.argv[2], sys.argv[3])
    else:
        generated(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
