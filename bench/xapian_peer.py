#!/usr/bin/python3
"""The benchmark peer of bench/query_latency.sh: Xapian (python3-xapian from
Debian) with BM25 (k1 1.2, b 0.75, as search's defaults), the same stop list,
and Xapian's English stemmer (Porter2, the successor of the Porter stemmer
search uses; the two agree on most words).

  xapian_peer.py index DB CORPUS STOPWORDS     index every file below CORPUS
  xapian_peer.py index-tsv DB TSV STOPWORDS    index every id<TAB>text line of
                                               TSV (the id is the document's data)
  xapian_peer.py query DB STOPWORDS K          one query per standard input
                                               line; answers like search's
                                               console: "query: ...", the K
                                               best paths, a blank line
  xapian_peer.py run DB STOPWORDS TOPICS K OUT every file of the folder TOPICS is
                                               one query named by its file name;
                                               the K best of each as TREC run
                                               lines "qid Q0 id rank score xapian"
"""
import os
import re
import sys

import xapian

WORD = re.compile(r"[A-Za-z0-9]+")


def stopper_of(path):
    stopper = xapian.SimpleStopper()
    with open(path, encoding="utf-8", errors="replace") as words:
        for line in words:
            for word in line.split():
                stopper.add(word.lower())
    return stopper


def index(database_path, corpus, stopwords):
    database = xapian.WritableDatabase(database_path, xapian.DB_CREATE_OR_OVERWRITE)
    generator = xapian.TermGenerator()
    generator.set_stemmer(xapian.Stem("english"))
    generator.set_stopper(stopper_of(stopwords))
    generator.set_stemming_strategy(xapian.TermGenerator.STEM_ALL)
    for folder, _, files in os.walk(corpus):
        for name in sorted(files):
            path = os.path.join(folder, name)
            try:
                with open(path, encoding="utf-8", errors="replace") as document:
                    text = document.read()
            except OSError:
                continue
            entry = xapian.Document()
            entry.set_data(path)
            generator.set_document(entry)
            generator.index_text(text)
            database.add_document(entry)
    database.commit()


def index_tsv(database_path, tsv, stopwords):
    database = xapian.WritableDatabase(database_path, xapian.DB_CREATE_OR_OVERWRITE)
    generator = xapian.TermGenerator()
    generator.set_stemmer(xapian.Stem("english"))
    generator.set_stopper(stopper_of(stopwords))
    generator.set_stemming_strategy(xapian.TermGenerator.STEM_ALL)
    with open(tsv, encoding="utf-8", errors="replace", newline="\n") as lines:
        for line in lines:
            ident, _, text = line.rstrip("\n").partition("\t")
            entry = xapian.Document()
            entry.set_data(ident)
            generator.set_document(entry)
            generator.index_text(text)
            database.add_document(entry)
    database.commit()


def searcher(database_path, stopwords):
    """The parser and the BM25 enquiry of one database, shared by query and run."""
    database = xapian.Database(database_path)
    parser = xapian.QueryParser()
    parser.set_stemmer(xapian.Stem("english"))
    parser.set_stopper(stopper_of(stopwords))
    parser.set_stemming_strategy(xapian.QueryParser.STEM_ALL)
    parser.set_default_op(xapian.Query.OP_OR)
    enquire = xapian.Enquire(database)
    enquire.set_weighting_scheme(xapian.BM25Weight(1.2, 0, 1, 0.75, 0.5))
    return parser, enquire


def run(database_path, stopwords, topics, k, out_path):
    parser, enquire = searcher(database_path, stopwords)
    with open(out_path, "w") as out:
        for name in sorted(os.listdir(topics)):
            with open(os.path.join(topics, name), encoding="utf-8", errors="replace") as topic:
                # Words only, as make_queries.py writes them: the parser reads
                # punctuation as query syntax.
                enquire.set_query(parser.parse_query(" ".join(WORD.findall(topic.read()))))
            for match in enquire.get_mset(0, k):
                out.write("%s Q0 %s %d %.6f xapian\n" % (name, match.document.get_data().decode(),
                                                         match.rank + 1, match.weight))


def query(database_path, stopwords, k):
    parser, enquire = searcher(database_path, stopwords)
    out = sys.stdout
    for line in sys.stdin:
        line = line.rstrip("\n")
        out.write("query: " + line + "\n")
        enquire.set_query(parser.parse_query(line))
        for match in enquire.get_mset(0, k):
            out.write("%d %.6f %s\n" % (match.rank + 1, match.weight,
                                         match.document.get_data().decode()))
        out.write("\n")
        out.flush()


if __name__ == "__main__":
    if sys.argv[1] == "index":
        index(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "index-tsv":
        index_tsv(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6])
    else:
        query(sys.argv[2], sys.argv[3], int(sys.argv[4]))
