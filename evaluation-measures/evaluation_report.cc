/*
 * Scores a run's rankings against judgements and prints the scores as text lines. compute() picks
 * the queries to evaluate, sorts them by id, builds a JudgedRanking for each and stores its values
 * in the order of the measures. That shared order is what lets means() and both formatters find a
 * measure's name, kind and value by one index. The formatters recompute the means on each call and
 * hand names, values and an index order to the append helpers, which write the lines.
 */
#include "evaluation-measures/evaluation_report.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>
#include <string_view>

#include "base/number_format.h"
#include "evaluation-measures/judged_ranking.h"

namespace toolchain {

namespace {

// The width trec_eval pads its measure names to.
constexpr size_t kTrecNameWidth = 22;

// Appends "<measure>\t<label>\t<value>\n"; in the trec layout the measure
// name is padded to kTrecNameWidth.
void appendField(std::string& out, bool trecLayout, std::string_view measure,
                 std::string_view label, std::string_view value) {
  out.append(measure);
  // The length test also guards the subtraction, which is unsigned and would wrap for a name over
  // 22 bytes. "map" gets 19 blanks; a name of 22 bytes or more gets none.
  if (trecLayout && measure.size() < kTrecNameWidth) {
    out.append(kTrecNameWidth - measure.size(), ' ');
  }
  out += '\t';
  out.append(label);
  out += '\t';
  out.append(value);
  out += '\n';
}

// As appendField, with the value in "%.4f" form, or whole for a count.
void appendMeasure(std::string& out, bool trecLayout, std::string_view measure,
                   std::string_view label, double value, bool count) {
  // Measures lie between 0 and 1 and counts are whole numbers far below
  // 10^20, so the text is a handful of bytes.
  char digits[64];
  // to_chars ignores the locale, so the decimal separator is a point everywhere. Fixed form rules
  // out exponents: 0.25556 becomes "0.2556" and a count of 5 becomes "5".
  auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, count ? 0 : 4);
  appendField(out, trecLayout, measure, label, std::string_view(digits, result.ptr - digits));
}

// Appends the lines of `values` for `label`, the measures in the order of
// `order` (indexes into `measures`, `names` and `values`).
void appendValues(std::string& out, bool trecLayout, const std::vector<Measure>& measures,
                  const std::vector<std::string>& names, const std::vector<size_t>& order,
                  std::string_view label, const std::vector<double>& values) {
  for (size_t m : order) {
    appendMeasure(out, trecLayout, names[m], label, values[m], isCount(measures[m]));
  }
}

}  // namespace

EvaluationReport EvaluationReport::compute(const TrecRun& run, const TrecQrels& qrels,
                                           const EvaluationSettings& settings) {
  EvaluationReport report;
  report.measures_ = settings.measures;
  std::vector<const TrecQrels::QueryMap::value_type*> evaluated;
  for (const auto& query : qrels.queries()) {
    if (settings.countMissingQueries || run.hasQuery(query.first)) evaluated.push_back(&query);
  }
  // Sorting by id makes the report independent of the map's iteration order. The comparison is by
  // bytes, not by number, so q10 comes before q2. Pointers are sorted, which leaves the judgements
  // uncopied.
  std::sort(evaluated.begin(), evaluated.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  report.queries_.reserve(evaluated.size());
  for (const auto* query : evaluated) {
    const JudgedRanking ranking(run.ranking(query->first), query->second, settings.relevanceLevel,
                                settings.recallRule);
    QueryResult result{query->first, {}};
    result.values.reserve(settings.measures.size());
    // The curve serves all 11 interpolated precisions: computed once.
    std::optional<PrecisionRecallCurve> curve;
    for (const Measure& measure : settings.measures) {
      // value() could answer this family too, but it would rebuild the whole curve for each recall
      // level asked for.
      if (measure.family != MeasureFamily::kIprecAtRecall) {
        result.values.push_back(ranking.value(measure));
        continue;
      }
      if (!curve) curve = ranking.curve();
      // For this family the cutoff is an index into the curve's recall levels, not a rank.
      result.values.push_back((*curve)[static_cast<size_t>(measure.cutoff)]);
    }
    report.queries_.push_back(std::move(result));
  }
  return report;
}

std::vector<double> EvaluationReport::means() const {
  std::vector<double> sums(measures_.size(), 0.0);
  // Returning here keeps the division below from turning 0/0 into NaN.
  if (queries_.empty()) return sums;
  for (const QueryResult& query : queries_) {
    for (size_t m = 0; m < sums.size(); ++m) sums[m] += query.values[m];
  }
  const double count = static_cast<double>(queries_.size());
  for (size_t m = 0; m < sums.size(); ++m) {
    // Counts stay totals over the queries, while the other measures become averages.
    if (!isCount(measures_[m])) sums[m] /= count;
  }
  return sums;
}

std::string EvaluationReport::format(bool perQuery) const {
  std::vector<std::string> names;
  for (const Measure& measure : measures_) names.push_back(measureName(measure));
  std::vector<size_t> order(measures_.size());
  std::iota(order.begin(), order.end(), 0);
  std::string out;
  if (perQuery) {
    for (const QueryResult& query : queries_) {
      appendValues(out, false, measures_, names, order, query.queryId, query.values);
    }
  }
  appendValues(out, false, measures_, names, order, "all", means());
  out += "num_q\tall\t";
  appendInteger(out, static_cast<int64_t>(queries_.size()));
  out += '\n';
  return out;
}

std::string EvaluationReport::formatTrec(bool perQuery, std::string_view runTag) const {
  std::vector<std::string> names;
  for (const Measure& measure : measures_) names.push_back(measureName(measure));
  std::vector<size_t> order(measures_.size());
  std::iota(order.begin(), order.end(), 0);
  // Only the indexes are sorted, so names and values still match their measures. Being stable, the
  // sort leaves measures that trecOrderBefore does not separate in settings order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return trecOrderBefore(measures_[a], measures_[b]); });
  std::string out;
  if (perQuery) {
    for (const QueryResult& query : queries_) {
      appendValues(out, true, measures_, names, order, query.queryId, query.values);
    }
  }
  appendField(out, true, "runid", "all", runTag);
  appendField(out, true, "num_q", "all", std::to_string(queries_.size()));
  appendValues(out, true, measures_, names, order, "all", means());
  return out;
}

}  // namespace toolchain
