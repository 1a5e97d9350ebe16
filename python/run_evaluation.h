// evaluateRun scores a run held in memory against relevance judgements,
// with evaluate's own reports (evaluate/evaluation_report.h), for the Python
// package: the same figures `evaluate` prints for the same run file.
#ifndef PYTHON_RUN_EVALUATION_H_
#define PYTHON_RUN_EVALUATION_H_

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace toolchain {

struct RunEvaluation {
  // Each measure by its report name ("map", "ndcg_cut_10"), in the order
  // selected, with its mean (counts: the sum) over the evaluated queries.
  std::vector<std::pair<std::string, double>> means;
  // Each measure's value per evaluated query id, in the same order.
  std::vector<std::pair<std::string, std::map<std::string, double>>> perQuery;
};

// One run line: query id, docno, score.
using RunEntry = std::tuple<std::string, std::string, double>;
// One judgement: query id, docno, grade.
using Judgement = std::tuple<std::string, std::string, int>;

// Scores `run` against the judgements of the qrels file `qrelsPath` (when
// not empty) or else `judgements`, on the measures `measures` named as
// evaluate's -m takes them ("map", "ndcg_cut.10", "P.5,10"; every name
// its own -m). Throws FatalError with evaluate's messages: "Error: unknown
// measure '<name>'\n", "Error: cannot open '<path>'\n", "Error:
// <path>:<line>: malformed qrels line\n".
RunEvaluation evaluateRun(const std::vector<RunEntry>& run, const std::string& qrelsPath,
                          const std::vector<Judgement>& judgements,
                          const std::vector<std::string>& measures);

// The judgements of the qrels file `path`, in file order of their first
// lines (a repeated (query, document) pair counts at its first line).
// Fatal conditions as TrecQrels::load.
std::vector<Judgement> readJudgements(const std::string& path);

}  // namespace toolchain

#endif  // PYTHON_RUN_EVALUATION_H_
