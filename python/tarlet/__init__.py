"""tarlet: the retrieval tool chain in process.

Build an index, rank queries, read topics and judgements and score runs with
the libraries the programs tarnix, marlet and evaluate are made of: the same
analysis, the same scores to the last digit, the same figures. Nothing is read
from or written to the working folder; every failure raises :class:`Error`
carrying the programs' message.

    >>> import tarlet
    >>> index = tarlet.Index.build("cran-index", "cranfield/docs", "stopwords.txt")
    >>> index.search("boundary layer flow", k=3)
    >>> run = index.batch_search(tarlet.read_topics("cranfield/queries"))
    >>> tarlet.evaluate(run, "cranfield/qrels")
"""

from __future__ import annotations

import os
from typing import Any, Dict, Iterable, List, Mapping, NamedTuple, Optional, Sequence, Union

from . import _tarlet

__all__ = [
    "Error",
    "Hit",
    "Index",
    "Run",
    "Evaluation",
    "evaluate",
    "fuse",
    "read_topics",
    "read_qrels",
]

Error = _tarlet.Error
Error.__doc__ = (
    "A failure of the tool chain's libraries. str(error) is the program's message "
    "(without its last newline) and, on the next line, what failed and where; the "
    "attributes message, detail and status hold the message as the program prints "
    "it, the detail line and the exit status the program would end with."
)

# The named ranking parameters search and batch_search take, as marlet's options
# of the same names (with "-" for "_"); weight_method is marlet's weightMethod.
_PARAMETERS = ("k1", "b", "mu", "c", "fb_docs", "fb_terms", "fb_weight", "fb_coverage",
               "weight_method")


def _parameter_words(params: Mapping[str, Any]) -> Dict[str, str]:
    words = {}
    for name, value in params.items():
        if name not in _PARAMETERS:
            raise TypeError(f"unknown ranking parameter '{name}' (known: {', '.join(_PARAMETERS)})")
        if isinstance(value, bool) or not isinstance(value, (int, float, str)):
            raise TypeError(f"ranking parameter '{name}' needs a number, not {value!r}")
        words[name] = repr(value) if isinstance(value, float) else str(value)
    return words


class Hit(NamedTuple):
    """One ranked document of a search: rank 1 is the best; score is exactly the
    score ``marlet --rank`` gives the document; title is the document's title
    (its first heading or line), "" when it has none."""

    rank: int
    docno: str
    score: float
    title: str


class Run:
    """A ranked run: TREC run lines ``qid Q0 docno rank score tag``, query by
    query. ``rows`` holds them as tuples (qid, docno, rank, score, score_text,
    tag), score_text being the score as the run file writes it."""

    def __init__(self, rows: Iterable[tuple] = ()):
        self.rows: List[tuple] = [tuple(row) for row in rows]

    def __len__(self) -> int:
        return len(self.rows)

    def __iter__(self):
        return iter(self.rows)

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Run) and self.rows == other.rows

    def __repr__(self) -> str:
        return f"Run({len(self.queries())} queries, {len(self.rows)} lines)"

    def queries(self) -> List[str]:
        """The query ids, in run order."""
        seen: Dict[str, None] = {}
        for row in self.rows:
            seen.setdefault(row[0], None)
        return list(seen)

    def text(self, tag: Optional[str] = None) -> str:
        """The run file's text: each line's own tag, or `tag` on every line."""
        return "".join(
            f"{qid} Q0 {docno} {rank} {score_text} {tag if tag is not None else own}\n"
            for qid, docno, rank, _score, score_text, own in self.rows)

    def write(self, path: Union[str, os.PathLike], tag: Optional[str] = None) -> None:
        """Writes the run file at `path` (bytes as marlet writes its results
        file), with `tag` in the last field of every line when given. The file
        is written beside and renamed over the old one when complete."""
        path = os.fspath(path)
        temporary = f"{path}.tmp-{os.getpid()}"
        try:
            with open(temporary, "w", encoding="utf-8", errors="surrogateescape",
                      newline="") as out:
                out.write(self.text(tag))
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.remove(temporary)
            raise

    def _entries(self) -> List[tuple]:
        # (qid, docno, score) as a program reads them from the run file: the
        # score from its text.
        return [(row[0], row[1], float(row[4])) for row in self.rows]

    @classmethod
    def _parse(cls, text: str, name: str) -> "Run":
        rows = []
        for number, line in enumerate(text.splitlines(), start=1):
            fields = line.split()
            if not fields:
                continue
            try:
                if len(fields) != 6:
                    raise ValueError
                score = float(fields[4])
                rank = int(fields[3])
            except ValueError:
                raise Error(f"Error: {name}:{number}: malformed run line") from None
            rows.append((fields[0], fields[2], rank, score, fields[4], fields[5]))
        return cls(rows)

    @classmethod
    def read(cls, path: Union[str, os.PathLike]) -> "Run":
        """Reads a TREC run file; lines of six fields, blank lines skipped.
        Raises Error ("Error: <path>:<line>: malformed run line", as evaluate
        says) for another line, and for a file that cannot be opened."""
        path = os.fspath(path)
        try:
            handle = open(path, encoding="utf-8", errors="surrogateescape", newline="")
        except OSError as failure:
            raise Error(f"Error: cannot open '{path}'\n{failure.strerror}") from None
        with handle:
            return cls._parse(handle.read(), path)

    def to_pandas(self):
        """The run as a pandas DataFrame: columns qid, docno, rank, score, tag."""
        import pandas
        return pandas.DataFrame([(r[0], r[1], r[2], r[3], r[5]) for r in self.rows],
                                columns=["qid", "docno", "rank", "score", "tag"])


class Evaluation(dict):
    """measure -> mean over the evaluated queries (as evaluate's "all" lines);
    with per_query, also ``per_query``: measure -> {qid: value}."""

    per_query: Optional[Dict[str, Dict[str, float]]] = None

    def to_pandas(self):
        """The figures as a pandas DataFrame: one row per query (and "all"),
        one column per measure."""
        import pandas
        rows = {}
        if self.per_query is not None:
            for measure, values in self.per_query.items():
                for qid, value in values.items():
                    rows.setdefault(qid, {})[measure] = value
        rows["all"] = dict(self)
        return pandas.DataFrame.from_dict(rows, orient="index", columns=list(self))


class Index:
    """An index directory opened for ranking: ``Index(index_dir)`` loads what
    ``tarnix --trace index_dir`` (or Index.build) wrote, with the stopword table
    it was built with, so queries need no hashed.dat and no working-folder
    layout."""

    def __init__(self, index_dir: Union[str, os.PathLike]):
        self.index_dir = os.fspath(index_dir)
        self._session = _tarlet.IndexSession(self.index_dir)

    @classmethod
    def build(cls, index_dir: Union[str, os.PathLike], collection: Union[str, os.PathLike],
              stopwords: Union[str, os.PathLike], format: str = "files",
              fields: Optional[Sequence[str]] = None, jobs: Optional[int] = None) -> "Index":
        """Builds the index of `collection` (a folder of documents, or a
        record file with format "trec", "jsonl" or "tsv" and its `fields`) into
        `index_dir`, as ``tarnix --trace index_dir [--format F] [--fields ...]
        [--jobs N] collection none stopwords index_dir/term-weights.txt``, and
        opens it. Writes only inside index_dir. jobs=None: every processor; the
        index is the same for every count."""
        if isinstance(fields, str):
            fields = [fields]
        _tarlet.build_index(os.fspath(index_dir), os.fspath(collection), os.fspath(stopwords),
                            format, list(fields) if fields is not None else None, jobs)
        return cls(index_dir)

    def __len__(self) -> int:
        """N: the number of documents."""
        return self._session.document_count

    def __repr__(self) -> str:
        return f"Index({self.index_dir!r}, {len(self)} documents)"

    def search(self, query: str, k: int = 10, score: str = "bm25",
               feedback: Optional[str] = None, **params: Any) -> List[Hit]:
        """The k best documents for `query` (its text), best first. score:
        "bm25", "lm" (query likelihood), "dfr" (InL2) or "dot" (the dot product
        of the tf-idf vectors, marlet without --score); feedback: None, "rm3",
        "bo1" or "default"; params: k1, b, mu, c, fb_docs, fb_terms, fb_weight,
        fb_coverage, weight_method, as marlet's options. The scores are those
        of ``marlet --rank k`` over a query folder holding this query alone."""
        rows = self._session.search(query, k, score, feedback, _parameter_words(params))
        return [Hit(*row) for row in rows]

    def batch_search(self, queries: Mapping[str, str], k: int = 1000, score: str = "bm25",
                     feedback: Optional[str] = None, threads: Optional[int] = None,
                     **params: Any) -> Run:
        """The run of `queries` (qid -> text, e.g. from read_topics), in their
        order: the lines ``marlet --rank k`` writes for the same queries, byte
        for byte (the mean query length is taken over all of them). Ranked on
        `threads` threads (None: every processor); the run is the same for
        every count. Options as in search."""
        if threads is None:
            threads = os.cpu_count() or 1
        if threads < 1:
            raise ValueError("threads must be at least 1")
        items = list(queries.items())
        rows = self._session.batch_search(items, k, score, feedback, _parameter_words(params),
                                          threads)
        return Run(rows)


def read_topics(path: Union[str, os.PathLike], format: str = "auto",
                fields: Sequence[str] = ("title",)) -> Dict[str, str]:
    """The queries of `path`, qid -> text, in marlet's order: a folder of query
    files (the id is the file's name), a TREC topics file (the sections
    `fields` of each topic) or a TSV file of qid<TAB>text lines. format:
    "auto", "folder", "topics" or "tsv"."""
    if isinstance(fields, str):
        fields = [fields]
    return dict(_tarlet.read_topics(os.fspath(path), format, list(fields)))


def read_qrels(path: Union[str, os.PathLike]) -> Dict[str, Dict[str, int]]:
    """The judgements of a TREC qrels file: qid -> {docno: grade}, the first
    judgement of a pair counting, as evaluate reads them."""
    judgements: Dict[str, Dict[str, int]] = {}
    for qid, docno, grade in _tarlet.read_judgements(os.fspath(path)):
        judgements.setdefault(qid, {})[docno] = grade
    return judgements


def evaluate(run: Union[Run, str, os.PathLike],
             qrels: Union[str, os.PathLike, Mapping[str, Mapping[str, int]]],
             measures: Sequence[str] = ("map", "ndcg_cut.10"),
             per_query: bool = False) -> Evaluation:
    """Scores `run` (a Run or a run file's path) against `qrels` (a qrels
    file's path or qid -> {docno: grade}) on `measures`, named as evaluate's
    -m takes them ("map", "P.10", "ndcg_cut.10", "all_trec"): the figures
    ``evaluate -m ...`` prints, by the measures' report names ("map",
    "ndcg_cut_10"). Every judged query counts, one without lines scoring 0."""
    if not isinstance(run, Run):
        run = Run.read(run)
    if isinstance(measures, str):
        measures = [measures]
    entries = run._entries()
    if isinstance(qrels, Mapping):
        judgements = [(qid, docno, int(grade)) for qid, docs in qrels.items()
                      for docno, grade in docs.items()]
        means, values = _tarlet.evaluate_run(entries, "", judgements, list(measures))
    else:
        means, values = _tarlet.evaluate_run(entries, os.fspath(qrels), [], list(measures))
    evaluation = Evaluation(means)
    if per_query:
        evaluation.per_query = dict(values)
    return evaluation


def fuse(runs: Sequence[Union[Run, str, os.PathLike]], method: str = "rrf",
         rrf_k: Optional[float] = None, depth: int = 1000, tag: Optional[str] = None) -> Run:
    """The runs fused into one, as ``fuse --method M [--rrf-k K] [--depth N]
    [--run-tag T]`` fuses their files: "rrf" (reciprocal rank fusion, a
    document scoring the sum of 1 / (rrf_k + rank), rrf_k 60 unless given),
    "combsum" (the sum of min-max normalised scores) or "combmnz" (that sum
    times the number of runs holding the document); the first `depth` of each
    run's ranking take part and each query keeps its `depth` best. The tag is
    the method's name unless given. Runs may be Run objects or run files."""
    loaded = [run if isinstance(run, Run) else Run.read(run) for run in runs]
    text = _tarlet.fuse_runs([run._entries() for run in loaded], method, rrf_k, depth, tag)
    return Run._parse(text, "fused run")
