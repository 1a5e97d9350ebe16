#include "evaluation/evaluation_report.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/number_format.h"

namespace {

// Appends "<measure>\t<label>\t<value>\n" with the value in "%.4f" form.
void appendMeasure(std::string& out, std::string_view measure, std::string_view label,
                   double value) {
  // Measures lie between 0 and 1, so the text is a handful of bytes.
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
  out.append(measure);
  out += '\t';
  out.append(label);
  out += '\t';
  out.append(digits, result.ptr);
  out += '\n';
}

void appendScores(std::string& out, std::string_view label, const QueryScores& scores) {
  appendMeasure(out, "map", label, scores.averagePrecision);
  appendMeasure(out, "P_10", label, scores.precisionAt10);
  appendMeasure(out, "Rprec", label, scores.rPrecision);
  appendMeasure(out, "ndcg_cut_10", label, scores.ndcgAt10);
}

}  // namespace

EvaluationReport EvaluationReport::compute(const TrecRun& run, const TrecQrels& qrels) {
  EvaluationReport report;
  std::vector<const TrecQrels::QueryMap::value_type*> evaluated;
  for (const auto& query : qrels.queries()) {
    if (query.second.relevantCount() > 0) evaluated.push_back(&query);
  }
  std::sort(evaluated.begin(), evaluated.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  report.queries_.reserve(evaluated.size());
  for (const auto* query : evaluated) {
    report.queries_.push_back(
        QueryResult{query->first, scoreQuery(run.ranking(query->first), query->second)});
  }
  return report;
}

QueryScores EvaluationReport::means() const {
  QueryScores sums;
  if (queries_.empty()) return sums;
  for (const QueryResult& query : queries_) {
    sums.averagePrecision += query.scores.averagePrecision;
    sums.precisionAt10 += query.scores.precisionAt10;
    sums.rPrecision += query.scores.rPrecision;
    sums.ndcgAt10 += query.scores.ndcgAt10;
  }
  const double count = static_cast<double>(queries_.size());
  sums.averagePrecision /= count;
  sums.precisionAt10 /= count;
  sums.rPrecision /= count;
  sums.ndcgAt10 /= count;
  return sums;
}

std::string EvaluationReport::format(bool perQuery) const {
  std::string out;
  if (perQuery) {
    for (const QueryResult& query : queries_) appendScores(out, query.queryId, query.scores);
  }
  appendScores(out, "all", means());
  out += "num_q\tall\t";
  appendInteger(out, static_cast<int64_t>(queries_.size()));
  out += '\n';
  return out;
}
