"""Fixtures of the package's tests: the programs of the build (TARLET_BIN),
the repository (TARLET_SOURCE), the sample collection and, when it is beside
the repository, Cranfield split into files and indexed once per session."""

import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("TARLET_SOURCE", pathlib.Path(__file__).parents[2]))
BIN = pathlib.Path(os.environ.get("TARLET_BIN", SOURCE / "build" / "bin"))
SAMPLE = SOURCE / "sample"
# Cranfield beside the repository (or where CRANFIELD says), with the stop
# list its figures are measured with two folders up (shared/bench).
CRANFIELD = pathlib.Path(os.environ.get("CRANFIELD", SOURCE.parent / "shared" / "data" / "cranfield"))
CRANFIELD_STOPWORDS = CRANFIELD.parent.parent / "bench" / "stopwords-318.txt"


def run_program(name, *arguments, cwd):
    """Runs program `name` of the build in `cwd`; its standard output."""
    done = subprocess.run([str(BIN / name), *map(str, arguments)], cwd=cwd, check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode()


def marlet_run(index, queries, stopwords, work, *options):
    """The results file of `marlet --rank ... options queries index none 1 1`,
    run in a working folder of its own with the ../tovrin and hashed.dat it
    needs."""
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    (work / "work").mkdir(parents=True)
    (work / "tovrin").mkdir()
    run_program("stopword", stopwords, cwd=work / "work")
    run_program("marlet", *options, queries, index, "none", 1, 1, cwd=work / "work")
    return (work / "tovrin" / "trel-results.txt").read_text()


@pytest.fixture(scope="session")
def tarlet_module():
    import tarlet
    return tarlet


@pytest.fixture(scope="session")
def sample_index(tmp_path_factory, tarlet_module):
    folder = tmp_path_factory.mktemp("sample")
    return tarlet_module.Index.build(folder / "index", SAMPLE / "collection",
                                     SAMPLE / "stopwords.txt")


@pytest.fixture(scope="session")
def cranfield(tmp_path_factory, tarlet_module):
    """Cranfield as files (docs/, queries/, qrels) with its index built by the
    package; skipped when the collection is not there."""
    if not (CRANFIELD / "cran.all.1400").is_file() or not CRANFIELD_STOPWORDS.is_file():
        pytest.skip(f"no Cranfield collection at {CRANFIELD}")
    folder = tmp_path_factory.mktemp("cranfield")
    run_program("cranfield_split", CRANFIELD, folder / "split", cwd=folder)
    split = folder / "split"
    index = tarlet_module.Index.build(folder / "index", split / "docs", CRANFIELD_STOPWORDS)
    return {"folder": folder, "split": split, "index": index, "stopwords": CRANFIELD_STOPWORDS}
