// The extension module of the Python package: the in-process entry points
// of index building, ranking, topics, evaluation and fusion, with every FatalError
// raised as the package's Error (a RuntimeError) carrying the message. The
// Python layer (tarlet/__init__.py) builds the public classes on them. The
// interpreter lock is released while an index is built or loaded, while
// queries are ranked and while runs are scored.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "error-messages/error_messages.h"
#include "python/fused_run.h"
#include "python/index_build.h"
#include "python/index_session.h"
#include "python/ranking_request.h"
#include "python/run_evaluation.h"
#include "python/topic_reading.h"

namespace py = pybind11;

namespace toolchain {
namespace {

// The text a FatalError reads as in Python: its message without the last
// newline, then its detail line when it has one.
std::string errorText(const FatalError& error) {
  std::string text = error.message();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!error.detail().empty()) {
    if (!text.empty()) text.push_back('\n');
    text += error.detail();
  }
  return text;
}

// Bytes as a Python string: UTF-8, any other byte kept as a lone surrogate
// (as Python reads file names), so that no docno or title fails to convert.
py::str textOf(const std::string& bytes) {
  PyObject* text =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

}  // namespace
}  // namespace toolchain

PYBIND11_MODULE(_tarlet, module) {
  using namespace toolchain;
  module.doc() = "In-process entry points of the tarlet package (use the tarlet module).";
  // Messages and detail lines that name their program name this package.
  setDetailProgramName("tarlet");

  static py::exception<FatalError> error(module, "Error", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(std::move(failure));
    } catch (const FatalError& thrown) {
      // A library's status is worded as the programs word it.
      const FatalError fatal = wordedError("tarlet", thrown);
      error(errorText(fatal).c_str());
      PyObject* type = nullptr;
      PyObject* value = nullptr;
      PyObject* traceback = nullptr;
      PyErr_Fetch(&type, &value, &traceback);
      PyErr_NormalizeException(&type, &value, &traceback);
      if (value != nullptr) {
        py::handle raised(value);
        raised.attr("status") = fatal.status();
        raised.attr("detail") = fatal.detail();
        raised.attr("message") = fatal.message();
      }
      PyErr_Restore(type, value, traceback);
    }
  });

  module.def(
      "build_index",
      [](const std::string& indexDirectory, const std::string& collection,
         const std::string& stopwords, const std::string& format,
         const std::optional<std::vector<std::string>>& fields, std::optional<int> jobs) {
        IndexBuildRequest request{indexDirectory, collection, stopwords, format, fields, jobs};
        const py::gil_scoped_release unlocked;
        buildIndex(request);
      },
      py::arg("index_dir"), py::arg("collection"), py::arg("stopwords"), py::arg("format"),
      py::arg("fields"), py::arg("jobs"));

  py::class_<IndexSession>(module, "IndexSession")
      .def(py::init([](const std::string& indexDirectory) {
             const py::gil_scoped_release unlocked;
             return std::make_unique<IndexSession>(indexDirectory);
           }),
           py::arg("index_dir"))
      .def_property_readonly("document_count", &IndexSession::documentCount)
      .def(
          "search",
          [](const IndexSession& session, const std::string& query, int64_t k,
             const std::string& score, const std::optional<std::string>& feedback,
             const std::map<std::string, std::string>& parameters) {
            const RankingRequest request = makeRankingRequest(k, score, feedback, parameters);
            std::vector<IndexSession::Hit> hits;
            {
              const py::gil_scoped_release unlocked;
              hits = session.search(query, request);
            }
            py::list result;
            for (const IndexSession::Hit& hit : hits) {
              result.append(
                  py::make_tuple(hit.rank, textOf(hit.docno), hit.score, textOf(hit.title)));
            }
            return result;
          },
          py::arg("query"), py::arg("k"), py::arg("score"), py::arg("feedback"),
          py::arg("parameters"))
      .def(
          "batch_search",
          [](const IndexSession& session,
             const std::vector<std::pair<std::string, std::string>>& queries, int64_t k,
             const std::string& score, const std::optional<std::string>& feedback,
             const std::map<std::string, std::string>& parameters, int threads) {
            const RankingRequest request = makeRankingRequest(k, score, feedback, parameters);
            std::vector<IndexSession::RunRow> rows;
            {
              const py::gil_scoped_release unlocked;
              rows = session.batchSearch(queries, request, threads);
            }
            py::list result;
            for (const IndexSession::RunRow& row : rows) {
              result.append(py::make_tuple(textOf(row.queryId), textOf(row.docno), row.rank,
                                           row.score, row.scoreText, row.tag));
            }
            return result;
          },
          py::arg("queries"), py::arg("k"), py::arg("score"), py::arg("feedback"),
          py::arg("parameters"), py::arg("threads"));

  module.def(
      "read_topics",
      [](const std::string& path, const std::string& format,
         const std::vector<std::string>& fields) {
        const py::gil_scoped_release unlocked;
        return readTopics(path, format, fields);
      },
      py::arg("path"), py::arg("format"), py::arg("fields"));

  module.def(
      "read_judgements",
      [](const std::string& path) {
        const py::gil_scoped_release unlocked;
        return readJudgements(path);
      },
      py::arg("path"));

  module.def(
      "fuse_runs",
      [](const std::vector<std::vector<RunEntry>>& runs, const std::string& method,
         std::optional<double> rrfK, int64_t depth, const std::optional<std::string>& tag) {
        const py::gil_scoped_release unlocked;
        return fusedRunText(runs, method, rrfK, depth, tag);
      },
      py::arg("runs"), py::arg("method"), py::arg("rrf_k"), py::arg("depth"), py::arg("tag"));

  module.def(
      "evaluate_run",
      [](const std::vector<RunEntry>& run, const std::string& qrelsPath,
         const std::vector<Judgement>& judgements, const std::vector<std::string>& measures) {
        const py::gil_scoped_release unlocked;
        const RunEvaluation evaluation = evaluateRun(run, qrelsPath, judgements, measures);
        return std::make_pair(evaluation.means, evaluation.perQuery);
      },
      py::arg("run"), py::arg("qrels_path"), py::arg("judgements"), py::arg("measures"));
}
