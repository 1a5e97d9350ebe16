/*
 * Scores a run's judged queries one by one and renders the scores as text in two layouts. The
 * compute step selects and sorts the queries, passes each ranking to scoreQuery and fills
 * queries_, the only state; the means and both formats just read it. The means are worked out
 * again on each call, and both layouts print them whether or not single queries are listed.
 */
#include "evaluation/evaluation_report.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/number_format.h"

namespace {

// The width trec_eval pads its measure names to.
constexpr size_t kTrecNameWidth = 22;

// Appends "<measure>\t<label>\t<value>\n"; in the trec layout the measure
// name is padded to kTrecNameWidth.
void appendField(std::string& out, bool trecLayout, std::string_view measure,
                 std::string_view label, std::string_view value) {
  out.append(measure);
  // "map" gets 19 blanks. The length test also keeps the unsigned subtraction from wrapping; a
  // longer name is written uncut.
  if (trecLayout && measure.size() < kTrecNameWidth) {
    out.append(kTrecNameWidth - measure.size(), ' ');
  }
  out += '\t';
  out.append(label);
  out += '\t';
  out.append(value);
  out += '\n';
}

// As appendField, with the value in "%.4f" form.
void appendMeasure(std::string& out, bool trecLayout, std::string_view measure,
                   std::string_view label, double value) {
  // Measures lie between 0 and 1, so the text is a handful of bytes.
  char digits[64];
  // to_chars writes no terminating null, so the length comes from result.ptr; 0.5 gives "0.5000".
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
  appendField(out, trecLayout, measure, label, std::string_view(digits, result.ptr - digits));
}

// RunComparison lists the same names in the same order, so a change here belongs there too.
void appendScores(std::string& out, std::string_view label, const QueryScores& scores) {
  appendMeasure(out, false, "map", label, scores.averagePrecision);
  appendMeasure(out, false, "P_10", label, scores.precisionAt10);
  appendMeasure(out, false, "Rprec", label, scores.rPrecision);
  appendMeasure(out, false, "ndcg_cut_10", label, scores.ndcgAt10);
}

// trec_eval's order of these measures.
void appendTrecScores(std::string& out, std::string_view label, const QueryScores& scores) {
  appendMeasure(out, true, "map", label, scores.averagePrecision);
  appendMeasure(out, true, "Rprec", label, scores.rPrecision);
  appendMeasure(out, true, "P_10", label, scores.precisionAt10);
  appendMeasure(out, true, "ndcg_cut_10", label, scores.ndcgAt10);
}

}  // namespace

EvaluationReport EvaluationReport::compute(const TrecRun& run, const TrecQrels& qrels) {
  EvaluationReport report;
  std::vector<const TrecQrels::QueryMap::value_type*> evaluated;
  for (const auto& query : qrels.queries()) {
    // A judged query with neither relevant documents nor run lines is left out, so it does not
    // lower the means.
    if (query.second.relevantCount() > 0 || run.hasQuery(query.first)) evaluated.push_back(&query);
  }
  // Ids compare as text, so "10" comes before "2".
  std::sort(evaluated.begin(), evaluated.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  report.queries_.reserve(evaluated.size());
  for (const auto* query : evaluated) {
    // A query the run lacks gets an empty ranking and thus scores 0.
    report.queries_.push_back(
        QueryResult{query->first, scoreQuery(run.ranking(query->first), query->second)});
  }
  return report;
}

QueryScores EvaluationReport::means() const {
  QueryScores sums;
  // Avoids dividing zero by zero, which would print as not-a-number.
  if (queries_.empty()) return sums;
  for (const QueryResult& query : queries_) {
    sums.averagePrecision += query.scores.averagePrecision;
    sums.precisionAt10 += query.scores.precisionAt10;
    sums.rPrecision += query.scores.rPrecision;
    sums.ndcgAt10 += query.scores.ndcgAt10;
  }
  // Queries that scored 0 count in the divisor: average precisions 0.5, 0 and 0.4 give 0.3.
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

std::string EvaluationReport::formatTrec(bool perQuery, std::string_view runTag) const {
  std::string out;
  if (perQuery) {
    for (const QueryResult& query : queries_) appendTrecScores(out, query.queryId, query.scores);
  }
  // The tag and the count are not four-decimal values, so they bypass appendMeasure.
  appendField(out, true, "runid", "all", runTag);
  appendField(out, true, "num_q", "all", std::to_string(queries_.size()));
  appendTrecScores(out, "all", means());
  return out;
}
