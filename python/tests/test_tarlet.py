"""The tarlet package against the programs: the same run bytes as marlet, the
same figures as evaluate, builds from records, errors and threads."""

import os
import pathlib
import re
import shutil
import subprocess
import threading

import pytest

from conftest import BIN, SAMPLE, SOURCE, marlet_run, run_program

# marlet's options and the package's arguments for the same ranking.
RANKINGS = [
    (["--score", "bm25"], dict(score="bm25")),
    (["--score", "lm"], dict(score="lm")),
    (["--score", "dfr"], dict(score="dfr")),
    (["--feedback", "default"], dict(score="dot", feedback="default")),
    (["--score", "bm25", "--feedback", "rm3"], dict(score="bm25", feedback="rm3")),
    ([], dict(score="dot")),
]


@pytest.mark.parametrize("options,arguments", RANKINGS, ids=lambda v: str(v))
def test_cranfield_runs_are_marlets_bytes(cranfield, tarlet_module, tmp_path, options, arguments):
    split = cranfield["split"]
    expected = marlet_run(cranfield["index"].index_dir, split / "queries", cranfield["stopwords"],
                          tmp_path, "--rank", 1000, *options)
    topics = tarlet_module.read_topics(split / "queries")
    one = cranfield["index"].batch_search(topics, threads=1, **arguments)
    assert one.text() == expected
    assert cranfield["index"].batch_search(topics, threads=3, **arguments) == one


def test_cranfield_figures_are_evaluates(cranfield, tarlet_module, tmp_path):
    index, split = cranfield["index"], cranfield["split"]
    run = index.batch_search(tarlet_module.read_topics(split / "queries"))
    path = tmp_path / "bm25.run"
    run.write(path)
    measures = ["map", "P.10", "Rprec", "ndcg_cut.10"]
    printed = run_program("evaluate", "-q", path, split / "qrels", cwd=tmp_path)
    # evaluate prints "measure<TAB>qid<TAB>value" with four decimals.
    expected = {}
    for line in printed.splitlines():
        measure, qid, value = line.split("\t")
        if measure != "num_q":
            expected.setdefault(measure, {})[qid] = value
    for qrels in (split / "qrels", tarlet_module.read_qrels(split / "qrels")):
        figures = tarlet_module.evaluate(run, qrels, measures=measures, per_query=True)
        assert list(figures) == ["map", "P_10", "Rprec", "ndcg_cut_10"]
        for measure, mean in figures.items():
            assert f"{mean:.4f}" == expected[measure]["all"]
            got = {qid: f"{value:.4f}" for qid, value in figures.per_query[measure].items()}
            assert got == {q: v for q, v in expected[measure].items() if q != "all"}


def test_search_is_marlet_on_a_folder_of_that_query(sample_index, tmp_path):
    text = "telescopes that observe galaxies"
    queries = tmp_path / "queries"
    queries.mkdir()
    (queries / "q").write_text(text + "\n")
    for options, arguments in RANKINGS:
        expected = marlet_run(sample_index.index_dir, queries, SAMPLE / "stopwords.txt",
                              tmp_path / "marlet", "--rank", 5, *options)
        hits = sample_index.search(text, k=5, **arguments)
        lines = [line.split() for line in expected.splitlines()]
        assert [(h.rank, h.docno) for h in hits] == [(int(f[3]), f[2]) for f in lines]
        assert [h.score for h in hits] == pytest.approx([float(f[4]) for f in lines], rel=1e-8)
        assert all(h.title for h in hits)


def test_sample_batch_is_marlets_bytes_for_every_weighting(sample_index, tarlet_module,
                                                            tmp_path):
    topics = tarlet_module.read_topics(SAMPLE / "queries")
    for method in (1, 2, 3):
        work = tmp_path / str(method)
        (work / "work").mkdir(parents=True)
        (work / "tovrin").mkdir()
        run_program("stopword", SAMPLE / "stopwords.txt", cwd=work / "work")
        run_program("marlet", "--rank", 10, SAMPLE / "queries", sample_index.index_dir, "none",
                    1, method, cwd=work / "work")
        expected = (work / "tovrin" / "trel-results.txt").read_text()
        run = sample_index.batch_search(topics, k=10, score="dot", weight_method=method)
        assert run.text() == expected
        # A query of stopwords alone ("the and of") has no lines, as in marlet.
        assert "q7" in topics and "q7" not in run.queries()


def test_an_index_of_shards_ranks_as_marlet(tarlet_module, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    run_program("tarnix", "--shard-size", 10, "--trace", tmp_path / "index", SAMPLE / "collection",
                "none", SAMPLE / "stopwords.txt", tmp_path / "weights.txt", cwd=work)
    index = tarlet_module.Index(tmp_path / "index")
    topics = tarlet_module.read_topics(SAMPLE / "queries")
    for options, arguments in RANKINGS[0], RANKINGS[5]:
        expected = marlet_run(tmp_path / "index", SAMPLE / "queries", SAMPLE / "stopwords.txt",
                              tmp_path / "marlet", "--rank", 10, *options)
        for threads in 1, 3:
            assert index.batch_search(topics, k=10, threads=threads, **arguments).text() == expected
    for arguments, message in [
            (dict(feedback="rm3"), "Error: --feedback needs an index of one document index"),
            (dict(score="lm"), "Error: --score lm needs an index of one document index")]:
        with pytest.raises(tarlet_module.Error, match=message):
            index.search("bread", **arguments)


def test_threads_give_the_same_run(sample_index, tarlet_module):
    topics = tarlet_module.read_topics(SAMPLE / "queries")
    runs = [sample_index.batch_search(topics, threads=n) for n in (1, 2, 3, 8)]
    assert all(run == runs[0] for run in runs)
    # Searches from several Python threads at once agree with one alone.
    alone = sample_index.search("bread dough", k=5)
    results = []
    workers = [threading.Thread(target=lambda: results.append(sample_index.search("bread dough",
                                                                                  k=5)))
               for _ in range(4)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    assert results == [alone] * 4


RECORDS = [
    ("jsonl", "docs.jsonl", None,
     '{"id": "r1", "text": "yeast makes bread dough rise"}\n'
     '{"id": "r2", "text": "telescopes observe distant galaxies"}\n'
     '{"id": "r3", "text": "bread from sourdough and yeast"}\n'),
    ("tsv", "docs.tsv", None,
     "r1\tyeast makes bread dough rise\nr2\ttelescopes observe distant galaxies\n"
     "r3\tbread from sourdough and yeast\n"),
    ("trec", "docs.trec", ["TEXT"],
     "<DOC>\n<DOCNO>r1</DOCNO>\n<TEXT>yeast makes bread dough rise</TEXT>\n</DOC>\n"
     "<DOC>\n<DOCNO>r2</DOCNO>\n<TEXT>telescopes observe distant galaxies</TEXT>\n</DOC>\n"
     "<DOC>\n<DOCNO>r3</DOCNO>\n<TEXT>bread from sourdough and yeast</TEXT>\n</DOC>\n"),
]


@pytest.mark.parametrize("format,name,fields,text", RECORDS, ids=[r[0] for r in RECORDS])
def test_build_from_records_as_tarnix(tarlet_module, tmp_path, monkeypatch, format, name, fields,
                                      text):
    collection = tmp_path / "collection"
    collection.mkdir()
    (collection / name).write_text(text)
    stopwords = tmp_path / "stop.txt"
    stopwords.write_text("from and makes\n")
    # The build writes nothing in the working folder.
    cwd = tmp_path / "cwd"
    cwd.mkdir()
    monkeypatch.chdir(cwd)
    built = tarlet_module.Index.build("index", collection, stopwords, format=format,
                                      fields=fields, jobs=2)
    assert list(cwd.iterdir()) == [cwd / "index"]
    assert sorted(p.name for p in (cwd / "index").iterdir()) == [
        "docs", "queryvectors", "term-weights.txt"]
    assert os.getcwd() == str(cwd)
    hits = built.search("bread yeast", k=10)
    assert sorted(h.docno for h in hits) == ["r1", "r3"]
    # tarnix itself, in a working folder of its own, builds the same index.
    work = tmp_path / "tarnix-work"
    work.mkdir()
    words = ["--format", format] + (["--fields", ",".join(fields)] if fields else [])
    run_program("tarnix", *words, "--trace", tmp_path / "tarnix-index", collection, "none",
                stopwords, tmp_path / "weights.txt", cwd=work)
    theirs = tarlet_module.Index(tmp_path / "tarnix-index")
    topics = {"a": "bread yeast", "b": "distant telescopes"}
    assert theirs.batch_search(topics) == built.batch_search(topics)
    assert (tmp_path / "weights.txt").read_bytes() == (cwd / "index" / "term-weights.txt").read_bytes()



def test_build_leaves_the_working_folder_alone(tarlet_module, tmp_path, monkeypatch):
    """A build in one thread never moves the working folder of the others,
    relative paths keep meaning the caller's folder, and nothing is left
    outside the index folder."""
    cwd = tmp_path / "cwd"
    (cwd / "input").mkdir(parents=True)
    shutil.copytree(SAMPLE / "collection", cwd / "input" / "collection")
    shutil.copy(SAMPLE / "stopwords.txt", cwd / "input" / "stop.txt")
    monkeypatch.chdir(cwd)
    seen = set()
    building = threading.Event()
    done = threading.Event()

    def watch():
        building.set()
        while not done.is_set():
            seen.add(os.getcwd())

    watcher = threading.Thread(target=watch)
    watcher.start()
    building.wait()
    try:
        # The build releases the interpreter lock, so the watcher runs all
        # through it; several builds give it time to look.
        for _ in range(3):
            built = tarlet_module.Index.build("index", "input/collection", "input/stop.txt")
    finally:
        done.set()
        watcher.join()
    assert seen == {str(cwd)}
    assert sorted(p.name for p in cwd.iterdir()) == ["index", "input"]
    # The scratch folder is gone with the build (the index itself is one
    # document index or shards, as the paths' lengths give).
    names = sorted(p.name for p in (cwd / "index").iterdir())
    assert {"docs", "queryvectors", "term-weights.txt"} <= set(names)
    assert not [name for name in names if name.startswith(".")]
    assert len(built.search("telescopes", k=3)) > 0


def damage_postings(index):
    path = pathlib.Path(index) / "docs" / "postings"
    data = bytearray(path.read_bytes())
    data[len(data) // 2] ^= 0xFF
    path.write_bytes(bytes(data))


def test_errors_carry_the_programs_messages(tarlet_module, sample_index, tmp_path):
    Error = tarlet_module.Error
    assert issubclass(Error, RuntimeError)
    damaged = tmp_path / "damaged"
    tarlet_module.Index.build(damaged, SAMPLE / "collection", SAMPLE / "stopwords.txt")
    damage_postings(damaged)
    cases = [
        (lambda: tarlet_module.Index(tmp_path / "missing"), "Error in opening file"),
        (lambda: tarlet_module.Index(damaged), "Error: damaged postings file"),
        (lambda: sample_index.search("x", score="tfidf"), "Error: --score needs bm25, lm or dfr"),
        (lambda: sample_index.search("x", k1=-1), "Error: --k1 needs a number of at least 0"),
        (lambda: sample_index.search("x", mu=100), "Error: --mu needs --score lm"),
        (lambda: sample_index.search("x", feedback="more"),
         "Error: --feedback needs rm3, bo1 or default"),
        (lambda: sample_index.search("x", fb_docs=0, feedback="rm3"),
         "Error: --fb-docs needs a positive integer"),
        (lambda: sample_index.search("x", fb_docs=3), "Error: --fb-docs needs --feedback"),
        (lambda: sample_index.search("x", weight_method=4), "Error: weightMethod must be 1, 2 or 3"),
        (lambda: sample_index.batch_search({"q": "x"}, k=0),
         "Error: --rank needs a positive integer"),
        (lambda: tarlet_module.Index.build(tmp_path / "i", SAMPLE / "collection",
                                           SAMPLE / "stopwords.txt", format="xml"),
         "Error: --format needs files, trec, jsonl or tsv"),
        (lambda: tarlet_module.Index.build(tmp_path / "i", SAMPLE / "collection",
                                           SAMPLE / "stopwords.txt", fields=["TEXT"]),
         "Error: --fields, --id-field and --skip-duplicates need --format trec, jsonl or tsv"),
        (lambda: tarlet_module.Index.build(tmp_path / "i", tmp_path / "nothing",
                                           SAMPLE / "stopwords.txt"),
         "ERROR : Both paths cannot be none/invalid. Exiting."),
        (lambda: tarlet_module.read_topics(tmp_path / "none.tsv"),
         "Error: cannot open query file"),
        (lambda: tarlet_module.evaluate(tarlet_module.Run(), tmp_path / "none.qrels"),
         "Error: cannot open '"),
        (lambda: tarlet_module.evaluate(tarlet_module.Run(), SAMPLE / "qrels.txt",
                                        measures=["mapp"]),
         "Error: unknown measure 'mapp'"),
        (lambda: tarlet_module.fuse([], method="borda"),
         "Error: --method takes rrf, combsum or combmnz, not 'borda'"),
        (lambda: tarlet_module.fuse([], method="combsum", rrf_k=5),
         "Error: --rrf-k is for --method rrf"),
        (lambda: tarlet_module.fuse([], rrf_k=-1), "Error: --rrf-k needs a number of at least 0"),
        (lambda: tarlet_module.fuse([], depth=0),
         "Error: --depth needs a whole number from 1 to 1000000000"),
        (lambda: tarlet_module.fuse([], tag="two words"),
         "Error: --run-tag takes one word, not 'two words'"),
    ]
    for call, message in cases:
        with pytest.raises(Error) as raised:
            call()
        assert str(raised.value).startswith(message) or message in str(raised.value), message
        assert raised.value.status != 0
    with pytest.raises(TypeError):
        sample_index.search("x", k3=1)


@pytest.mark.parametrize("method,extra", [("rrf", {}), ("rrf", {"rrf_k": 10}), ("combsum", {}),
                                          ("combmnz", {"depth": 3, "tag": "mnz"})])
def test_fuse_is_the_fuse_program(sample_index, tarlet_module, tmp_path, method, extra):
    topics = tarlet_module.read_topics(SAMPLE / "queries")
    runs = [sample_index.batch_search(topics, **arguments) for _, arguments in RANKINGS[:3]]
    paths = []
    for number, run in enumerate(runs):
        paths.append(tmp_path / f"{number}.run")
        run.write(paths[-1])
    options = ["--method", method]
    if "rrf_k" in extra:
        options += ["--rrf-k", extra["rrf_k"]]
    if "depth" in extra:
        options += ["--depth", extra["depth"]]
    if "tag" in extra:
        options += ["--run-tag", extra["tag"]]
    expected = run_program("fuse", *options, *paths, cwd=tmp_path)
    assert tarlet_module.fuse(runs, method=method, **extra).text() == expected
    assert tarlet_module.fuse(paths, method=method, **extra).text() == expected


def test_run_files_round_trip(sample_index, tarlet_module, tmp_path):
    run = sample_index.batch_search(tarlet_module.read_topics(SAMPLE / "queries"), k=3,
                                    feedback="rm3")
    path = tmp_path / "run"
    run.write(path)
    assert tarlet_module.Run.read(path) == run
    run.write(path, tag="mine")
    assert {line.split()[5] for line in path.read_text().splitlines()} == {"mine"}
    (tmp_path / "bad").write_text("q1 Q0 d 1\n")
    with pytest.raises(tarlet_module.Error, match="malformed run line"):
        tarlet_module.Run.read(tmp_path / "bad")


TOPICS = ("<top>\n<num> Number: 7\n<title> Topic: bread dough\n<desc> Description:\nyeast\n"
          "</top>\n<top>\n<num> 9\n<title> telescopes\n</top>\n")


def test_read_topics_formats(tarlet_module, tmp_path):
    (tmp_path / "topics.txt").write_text(TOPICS)
    (tmp_path / "queries.tsv").write_text("7\tbread dough\n9\ttelescopes\n")
    assert tarlet_module.read_topics(tmp_path / "topics.txt") == {"7": "bread dough",
                                                                  "9": "telescopes"}
    assert tarlet_module.read_topics(tmp_path / "topics.txt", fields=["title", "desc"]) == {
        "7": "bread dough\nyeast", "9": "telescopes\n"}
    assert tarlet_module.read_topics(tmp_path / "queries.tsv") == {"7": "bread dough",
                                                                   "9": "telescopes"}
    with pytest.raises(tarlet_module.Error, match="--topic-fields needs"):
        tarlet_module.read_topics(tmp_path / "topics.txt", fields=["body"])


def test_to_pandas(sample_index, tarlet_module):
    pandas = pytest.importorskip("pandas")
    run = sample_index.batch_search(tarlet_module.read_topics(SAMPLE / "queries"), k=3)
    frame = run.to_pandas()
    assert list(frame.columns) == ["qid", "docno", "rank", "score", "tag"]
    assert len(frame) == len(run)
    figures = tarlet_module.evaluate(run, SAMPLE / "qrels.txt", per_query=True).to_pandas()
    assert isinstance(figures, pandas.DataFrame)
    assert list(figures.columns) == ["map", "ndcg_cut_10"]
    assert "all" in figures.index
