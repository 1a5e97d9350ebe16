/*
 * Compares several runs with the first one over the same judgements, and supplies the figures for
 * the plots. The compute step must come first: it stores, per run, a vector of means and one
 * vector of values per query. All these vectors share one layout, the four measures at 0 to 3 and
 * the recall levels at 4 to 14, and the other methods pick figures by that index. Queries are
 * matched between runs by id, and one that a run did not evaluate counts as 0 in differences.
 */
#include "evaluation/run_comparison.h"

#include <charconv>
#include <set>
#include <string_view>

#include "base/number_format.h"
#include "evaluation/evaluation_report.h"
#include "evaluation/paired_randomization.h"

namespace {

// The measures of EvaluationReport, in its order; the curve's levels follow.
constexpr const char* kMeasures[] = {"map", "P_10", "Rprec", "ndcg_cut_10"};
// Doubles as the offset of the first recall level in each vector of values.
constexpr size_t kMeasureCount = sizeof kMeasures / sizeof kMeasures[0];
// The heading line in format spells this limit out as text, so the two must change together.
constexpr double kSignificance = 0.05;

// Index 7 is past the four measures, so it names level 7 - 4 = 3, "iprec_at_recall_0.30".
std::string measureName(size_t measure) {
  return measure < kMeasureCount ? kMeasures[measure]
                                 : recallLevelName(static_cast<int>(measure - kMeasureCount));
}

// With four decimals and sign set, 0.0123 gives "+0.0123" and -0.00003 gives "0.0000". The zero
// test looks at the rounded text, not at the value, since only the text shows what rounding left.
void appendFixed(std::string& out, double value, int decimals, bool sign = false) {
  // Measures, differences and p lie between -1 and 1: a handful of bytes.
  char digits[64];
  auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
  // A difference that rounds to zero is written without a sign.
  if (text.find_first_not_of("-0.") == std::string_view::npos) {
    if (text[0] == '-') text.remove_prefix(1);
  } else if (sign && text[0] != '-') {
    out += '+';
  }
  out.append(text);
}

}  // namespace

// The two vectors run in parallel: names needs an element for each run.
RunComparison RunComparison::compute(const std::vector<std::string>& names,
                                     const std::vector<TrecRun>& runs, const TrecQrels& qrels) {
  RunComparison comparison;
  for (size_t r = 0; r < runs.size(); ++r) {
    RunFigures figures;
    figures.name = names[r];
    const EvaluationReport report = EvaluationReport::compute(runs[r], qrels);
    const QueryScores means = report.means();
    // The order must match kMeasures, as must that of the values for each query below; the names
    // are attached by index alone.
    figures.means = {means.averagePrecision, means.precisionAt10, means.rPrecision,
                     means.ndcgAt10};
    PrecisionRecallCurve curveSum{};
    static const QueryJudgments kNoJudgments;
    for (const EvaluationReport::QueryResult& query : report.queries()) {
      const QueryScores& s = query.scores;
      Values values = {s.averagePrecision, s.precisionAt10, s.rPrecision, s.ndcgAt10};
      auto judged = qrels.queries().find(query.queryId);
      // The ranking is built a second time here because the report keeps only the scores.
      const PrecisionRecallCurve curve = interpolatedPrecision(
          runs[r].ranking(query.queryId),
          judged == qrels.queries().end() ? kNoJudgments : judged->second);
      for (int i = 0; i < kRecallLevels; ++i) {
        values.push_back(curve[static_cast<size_t>(i)]);
        curveSum[static_cast<size_t>(i)] += curve[static_cast<size_t>(i)];
      }
      figures.queries.emplace(query.queryId, std::move(values));
    }
    const double count = static_cast<double>(report.queries().size());
    // Appended after the four measures, so the means get the same layout as the values of a query.
    // Without evaluated queries the levels are 0, like the other means.
    for (double sum : curveSum) figures.means.push_back(count > 0 ? sum / count : 0.0);
    comparison.runs_.push_back(std::move(figures));
  }
  return comparison;
}

// Takes the union of both runs' queries, so each difference is paired by query. The evaluated sets
// can differ only in judged queries without relevant documents, which score 0 anyway, so filling
// in 0 does not distort the difference. The index other counts from 0 and must be below the number
// of runs.
std::vector<QueryDifference> RunComparison::differencesTo(int other, size_t measure) const {
  const RunFigures& first = runs_.front();
  const RunFigures& second = runs_[static_cast<size_t>(other)];
  // The views point at ids held in runs_, which stays unchanged here; the set also puts the result
  // in byte order of the ids.
  std::set<std::string_view> ids;
  for (const auto& query : first.queries) ids.insert(query.first);
  for (const auto& query : second.queries) ids.insert(query.first);
  auto valueOf = [&](const RunFigures& run, std::string_view id) {
    auto found = run.queries.find(std::string(id));
    return found == run.queries.end() ? 0.0 : found->second[measure];
  };
  std::vector<QueryDifference> differences;
  differences.reserve(ids.size());
  for (std::string_view id : ids) {
    // Positive when the other run is better than the first.
    differences.push_back(QueryDifference{std::string(id), valueOf(second, id) - valueOf(first, id)});
  }
  return differences;
}

// Queries with no difference are passed on as zeros, not dropped.
double RunComparison::pValue(int other, size_t measure) const {
  std::vector<double> values;
  for (const QueryDifference& d : differencesTo(other, measure)) values.push_back(d.difference);
  return pairedRandomizationP(values);
}

std::string RunComparison::format(bool perQuery, bool curves) const {
  // Either 4 or 15 lines per query, depending on whether the recall levels are wanted.
  const size_t measureCount = curves ? kMeasureCount + kRecallLevels : kMeasureCount;
  const size_t runCount = runs_.size();
  std::string out;
  for (size_t r = 0; r < runCount; ++r) {
    out += "run\t" + std::to_string(r + 1) + "\t" + runs_[r].name + "\n";
  }
  out += "test\tpaired randomization test, two-sided, ";
  appendInteger(out, kRandomizationPermutations);
  out += " permutations, seed ";
  out += std::to_string(kRandomizationSeed);
  out += "; * marks p < 0.05\n";
  out += "measure\tqid";
  for (size_t r = 0; r < runCount; ++r) out += "\t" + std::to_string(r + 1);
  // Starts at 1 because the first run is the baseline; the second run gets the columns "2-1" and
  // "p(2-1)".
  for (size_t r = 1; r < runCount; ++r) {
    const std::string pair = std::to_string(r + 1) + "-1";
    out += "\t" + pair + "\tp(" + pair + ")";
  }
  out += '\n';

  if (perQuery) {
    std::set<std::string_view> ids;
    for (const RunFigures& run : runs_) {
      for (const auto& query : run.queries) ids.insert(query.first);
    }
    for (std::string_view id : ids) {
      for (size_t m = 0; m < measureCount; ++m) {
        out += measureName(m);
        out += '\t';
        out.append(id);
        std::vector<const Values*> found;
        for (const RunFigures& run : runs_) {
          auto entry = run.queries.find(std::string(id));
          found.push_back(entry == run.queries.end() ? nullptr : &entry->second);
          out += '\t';
          // A dash tells a query the run did not evaluate from one it scored 0; the difference
          // columns below still count it as 0.
          if (found.back() == nullptr) {
            out += '-';
          } else {
            appendFixed(out, (*found.back())[m], 4);
          }
        }
        for (size_t r = 1; r < runCount; ++r) {
          const double first = found[0] ? (*found[0])[m] : 0.0;
          const double other = found[r] ? (*found[r])[m] : 0.0;
          out += '\t';
          appendFixed(out, other - first, 4, true);
        }
        out += '\n';
      }
    }
  }

  for (size_t m = 0; m < measureCount; ++m) {
    out += measureName(m);
    out += "\tall";
    for (const RunFigures& run : runs_) {
      out += '\t';
      appendFixed(out, run.means[m], 4);
    }
    for (size_t r = 1; r < runCount; ++r) {
      out += '\t';
      // Each mean is taken over its own run's query count, which the num_q line shows per run.
      appendFixed(out, runs_[r].means[m] - runs_[0].means[m], 4, true);
      const double p = pValue(static_cast<int>(r), m);
      out += '\t';
      appendFixed(out, p, 5);
      // Tests the unrounded p, so a value just under 0.05 can print as 0.05000 and still carry the
      // star.
      if (p < kSignificance) out += '*';
    }
    out += '\n';
  }
  out += "num_q\tall";
  for (const RunFigures& run : runs_) {
    out += '\t';
    appendInteger(out, static_cast<int64_t>(run.queries.size()));
  }
  out += '\n';
  return out;
}

std::string RunComparison::formatFirstRunCurves(bool perQuery) const {
  const RunFigures& run = runs_.front();
  std::string out;
  auto appendCurve = [&](std::string_view label, const Values& values) {
    for (int i = 0; i < kRecallLevels; ++i) {
      out += recallLevelName(i);
      out += '\t';
      out.append(label);
      out += '\t';
      // Skips the four measures: level 0 is element 4, level 10 is element 14.
      appendFixed(out, values[kMeasureCount + static_cast<size_t>(i)], 4);
      out += '\n';
    }
  };
  if (perQuery) {
    for (const auto& query : run.queries) appendCurve(query.first, query.second);
  }
  appendCurve("all", run.means);
  return out;
}

// Gives one curve per run, in run order, copied from the level part of the means.
std::vector<PlotCurve> RunComparison::meanCurves() const {
  std::vector<PlotCurve> curves;
  for (const RunFigures& run : runs_) {
    PlotCurve curve{run.name, {}};
    for (int i = 0; i < kRecallLevels; ++i) {
      curve.curve[static_cast<size_t>(i)] = run.means[kMeasureCount + static_cast<size_t>(i)];
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

// Run index 1 and measure index 0, average precision. At least two runs must be loaded, which the
// evaluate program checks before it asks for this plot.
std::vector<QueryDifference> RunComparison::averagePrecisionDifferences() const {
  return differencesTo(1, 0);
}

// Needs at least one run; this is the count that format prints first on its num_q line.
int64_t RunComparison::firstRunQueryCount() const {
  return static_cast<int64_t>(runs_.front().queries.size());
}
