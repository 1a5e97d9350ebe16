/*
 * Scores a run held in memory by filling a TrecRun and a TrecQrels, computing one EvaluationReport
 * over both and turning its per-query rows into one map per measure. Judgements come from a file
 * or from memory, and readJudgements gives a file's judgements in the form evaluateRun takes.
 */
#include "python/run_evaluation.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "base/number_parse.h"
#include "evaluation-measures/evaluation_report.h"
#include "evaluation-measures/evaluation_settings.h"
#include "evaluation-measures/measure.h"
#include "evaluation-measures/measure_selection.h"
#include "evaluation-measures/text_fields.h"
#include "evaluation-measures/trec_qrels.h"
#include "evaluation-measures/trec_run.h"

namespace toolchain {

RunEvaluation evaluateRun(const std::vector<RunEntry>& run, const std::string& qrelsPath,
                          const std::vector<Judgement>& judgements,
                          const std::vector<std::string>& measures) {
  EvaluationSettings settings;
  MeasureSelection selection;
  for (const std::string& name : measures) selection.add(name);
  // With no measure named, the settings keep the measures they start with.
  if (!selection.empty()) settings.measures = selection.measures();

  TrecRun trecRun;
  long line = 0;
  // Entries in memory have no line numbers, so their position, counted from 1, is passed instead.
  for (const auto& [queryId, docno, score] : run) trecRun.add(queryId, docno, score, ++line);
  TrecQrels qrels;
  if (!qrelsPath.empty()) {
    qrels = TrecQrels::load(qrelsPath);
  } else {
    line = 0;
    for (const auto& [queryId, docno, grade] : judgements) qrels.add(queryId, docno, grade, ++line);
  }

  const EvaluationReport report = EvaluationReport::compute(trecRun, qrels, settings);
  RunEvaluation evaluation;
  const std::vector<double> means = report.means();
  // The index m ties three lists together: the measures, their means and the values of each query.
  for (size_t m = 0; m < report.measures().size(); ++m) {
    const std::string name = measureName(report.measures()[m]);
    evaluation.means.emplace_back(name, means[m]);
    std::map<std::string, double> values;
    for (const EvaluationReport::QueryResult& query : report.queries()) {
      values.emplace(query.queryId, query.values[m]);
    }
    evaluation.perQuery.emplace_back(name, std::move(values));
  }
  return evaluation;
}

std::vector<Judgement> readJudgements(const std::string& path) {
  // The file is read as evaluate reads it, so it is refused alike.
  const TrecQrels checked = TrecQrels::load(path);
  std::vector<Judgement> judgements;
  std::set<std::pair<std::string, std::string>> seen;
  readFieldLines(path, [&](const std::vector<std::string_view>& fields, long) {
    std::pair<std::string, std::string> key(fields[0], fields[2]);
    // insert copies the key, so its strings can still be moved into the judgement below. A
    // repeated pair is dropped here, even when its grade differs.
    if (!seen.insert(key).second) return;
    judgements.emplace_back(std::move(key.first), std::move(key.second),
                            parseLeadingInt(fields[3]));
  });
  return judgements;
}

}  // namespace toolchain
