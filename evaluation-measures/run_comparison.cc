/*
 * Scores each run once in compute() and afterwards only reads the stored figures. The measure list
 * is widened with the recall levels and map before scoring, and one index into that list then
 * addresses the same measure in the names, in each query's values and in the means. format(),
 * formatJson() and formatCsv() take their indexes from rows(), which leaves out the added measures
 * except, on request, the recall levels. They get p from pValues(), which pairs the queries
 * through differencesTo(). No p is cached: every formatting call runs the tests again.
 */
#include "evaluation-measures/run_comparison.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "base/number_format.h"
#include "evaluation-measures/evaluation_report.h"
#include "evaluation-measures/holm_correction.h"
#include "evaluation-measures/paired_randomization.h"
#include "evaluation-measures/paired_t_test.h"

namespace toolchain {

namespace {

// Writes `value` rounded to `decimals`; with `sign`, a positive result gets a plus. The sign is
// judged on the rounded text, not on the number: -0.00004 at four decimals becomes "-0.0000" and
// is written "0.0000", while 0.25 with `sign` becomes "+0.2500".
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

// The shortest decimal text that reads back as `value`.
void appendShortest(std::string& out, double value) {
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// `text` as a JSON string, quoted and escaped.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// `text` as a CSV field: quoted, with quotes doubled, when it holds a comma,
// a quote or a line break.
void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  // For example, the field 5" disk comes out as "5"" disk".
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

RunComparison RunComparison::compute(const std::vector<std::string>& names,
                                     const std::vector<TrecRun>& runs, const TrecQrels& qrels,
                                     const EvaluationSettings& settings,
                                     const ComparisonSettings& comparisonSettings) {
  RunComparison comparison;
  comparison.comparison_ = comparisonSettings;
  EvaluationSettings all = settings;
  // Taken before anything is appended: indexes below this count are the caller's measures, the
  // rest are added below.
  comparison.selected_count_ = all.measures.size();
  // Gives the index of a measure, appending it only when absent, so a selected one does not appear
  // twice. With three measures selected, the third being recall level 2, levels 0 and 1 get
  // indexes 3 and 4, level 2 gets 2 and level 3 gets 5.
  auto indexOf = [&](const Measure& measure) {
    auto found = std::find(all.measures.begin(), all.measures.end(), measure);
    if (found == all.measures.end()) found = all.measures.insert(all.measures.end(), measure);
    return static_cast<size_t>(found - all.measures.begin());
  };
  for (int level = 0; level < kRecallLevels; ++level) {
    comparison.curve_index_.push_back(indexOf({MeasureFamily::kIprecAtRecall, level}));
  }
  comparison.map_index_ = indexOf({MeasureFamily::kMap, 0});
  // Copied after the last append, so that measures_ has the same order as `all`, with which the
  // reports below compute their values and means.
  comparison.measures_ = all.measures;

  for (size_t r = 0; r < runs.size(); ++r) {
    RunFigures figures;
    // Names and runs are matched by position, so `names` must not be shorter than `runs`.
    figures.name = names[r];
    figures.tag = runs[r].tag();
    const EvaluationReport report = EvaluationReport::compute(runs[r], qrels, all);
    figures.means = report.means();
    for (const EvaluationReport::QueryResult& query : report.queries()) {
      // Keyed by query id, so that later lookups pair queries by id rather than position and
      // output comes in byte order whatever order the report uses.
      figures.queries.emplace(query.queryId, query.values);
    }
    comparison.runs_.push_back(std::move(figures));
  }
  return comparison;
}

std::vector<size_t> RunComparison::rows(bool curves) const {
  std::vector<size_t> rows;
  for (size_t m = 0; m < selected_count_; ++m) rows.push_back(m);
  if (curves) {
    for (size_t index : curve_index_) {
      // A level that was selected is already in the first part; listing it again would print its
      // row twice. map_index_ is not looked at here, so a map added only for
      // averagePrecisionDifferences() stays unprinted.
      if (index >= selected_count_) rows.push_back(index);
    }
  }
  return rows;
}

std::vector<QueryDifference> RunComparison::differencesTo(int other, size_t measure) const {
  const RunFigures& first = runs_.front();
  const RunFigures& second = runs_[static_cast<size_t>(other)];
  // The views point at map keys in runs_, which do not change during this call. The sorted set
  // gives the differences one fixed order, so a seeded test sees the same input each time.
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
    // A query with 0.4 in the first run that the other run does not count gives 0 - 0.4 = -0.4.
    differences.push_back(
        QueryDifference{std::string(id), valueOf(second, id) - valueOf(first, id)});
  }
  return differences;
}

std::vector<double> RunComparison::pValues(size_t measure) const {
  std::vector<double> p;
  // Starts at 1 because run 0 is the baseline, so the p of run r lands at r - 1. A single run
  // leaves the list empty.
  for (size_t r = 1; r < runs_.size(); ++r) {
    std::vector<double> values;
    for (const QueryDifference& d : differencesTo(static_cast<int>(r), measure)) {
      values.push_back(d.difference);
    }
    p.push_back(comparison_.test == SignificanceTest::kStudentT ? pairedTTestP(values)
                                                                : pairedRandomizationP(values));
  }
  // Holm's method sees the p values of this one measure only; measures are not corrected against
  // each other. Raw values 0.04, 0.01, 0.02 become 0.04, 0.03, 0.04.
  return comparison_.holm ? holmAdjusted(p) : p;
}

std::string RunComparison::testLine() const {
  std::string out = "test\t";
  if (comparison_.test == SignificanceTest::kStudentT) {
    out += "paired t-test, two-sided";
  } else {
    out += "paired randomization test, two-sided, ";
    appendInteger(out, kRandomizationPermutations);
    out += " permutations, seed ";
    out += std::to_string(kRandomizationSeed);
  }
  if (comparison_.holm) {
    // The first run is the baseline, so three runs make two comparisons.
    out += "; p adjusted by Holm's method over the " + std::to_string(runs_.size() - 1) +
           (runs_.size() == 2 ? " comparison" : " comparisons") + " of each measure";
  }
  // The 0.05 is plain text here and in formatJson(), while the star itself depends on
  // kSignificanceLevel, so they have to be changed together.
  out += "; * marks p < 0.05\n";
  return out;
}

std::string RunComparison::format(bool perQuery, bool curves) const {
  const std::vector<size_t> shown = rows(curves);
  const size_t runCount = runs_.size();
  std::string out;
  for (size_t r = 0; r < runCount; ++r) {
    out += "run\t" + std::to_string(r + 1) + "\t" + runs_[r].name + "\n";
  }
  out += testLine();
  out += "measure\tqid";
  for (size_t r = 0; r < runCount; ++r) out += "\t" + std::to_string(r + 1);
  for (size_t r = 1; r < runCount; ++r) {
    const std::string pair = std::to_string(r + 1) + "-1";
    out += '\t';
    out += pair;
    out += comparison_.holm ? "\tp_holm(" : "\tp(";
    out += pair;
    out += ')';
  }
  out += '\n';

  if (perQuery) {
    // Collects the queries of every run, not just the first: a query gets its rows as soon as one
    // run counts it.
    std::set<std::string_view> ids;
    for (const RunFigures& run : runs_) {
      for (const auto& query : run.queries) ids.insert(query.first);
    }
    for (std::string_view id : ids) {
      for (size_t m : shown) {
        const int decimals = isCount(measures_[m]) ? 0 : 4;
        out += measureName(measures_[m]);
        out += '\t';
        out.append(id);
        // Holds a pointer to each run's values, null where the run lacks the query, so that the
        // difference columns reuse these lookups.
        std::vector<const Values*> found;
        for (const RunFigures& run : runs_) {
          auto entry = run.queries.find(std::string(id));
          found.push_back(entry == run.queries.end() ? nullptr : &entry->second);
          out += '\t';
          if (found.back() == nullptr) {
            out += '-';
          } else {
            appendFixed(out, (*found.back())[m], decimals);
          }
        }
        for (size_t r = 1; r < runCount; ++r) {
          // A missing value prints as "-" but enters the difference as 0, as in differencesTo().
          // The subtraction uses unrounded values: 0.12344 and 0.12346 print as 0.1234 and 0.1235,
          // yet their difference prints as 0.0000.
          const double first = found[0] ? (*found[0])[m] : 0.0;
          const double other = found[r] ? (*found[r])[m] : 0.0;
          out += '\t';
          appendFixed(out, other - first, decimals, true);
        }
        out += '\n';
      }
    }
  }

  for (size_t m : shown) {
    const int decimals = isCount(measures_[m]) ? 0 : 4;
    out += measureName(measures_[m]);
    out += "\tall";
    for (const RunFigures& run : runs_) {
      out += '\t';
      appendFixed(out, run.means[m], decimals);
    }
    // Called once per row, outside the run loop: it yields the p of all later runs together, and
    // the randomization test draws 100000 sign patterns for each of them.
    const std::vector<double> p = pValues(m);
    for (size_t r = 1; r < runCount; ++r) {
      out += '\t';
      appendFixed(out, runs_[r].means[m] - runs_[0].means[m], decimals, true);
      out += '\t';
      appendFixed(out, p[r - 1], 5);
      // Decided on the unrounded p: 0.049996 prints as 0.05000 and still gets its star.
      if (p[r - 1] < kSignificanceLevel) out += '*';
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
      // Goes through curve_index_ because the levels need not be adjacent or in ascending order
      // within the values.
      appendFixed(out, values[curve_index_[static_cast<size_t>(i)]], 4);
      out += '\n';
    }
  };
  if (perQuery) {
    for (const auto& query : run.queries) appendCurve(query.first, query.second);
  }
  appendCurve("all", run.means);
  return out;
}

std::string RunComparison::formatJson(bool perQuery, bool curves) const {
  const std::vector<size_t> shown = rows(curves);
  auto appendValues = [&](std::string& out, const Values& values) {
    out += '{';
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) out += ", ";
      appendJsonString(out, measureName(measures_[shown[i]]));
      out += ": ";
      appendShortest(out, values[shown[i]]);
    }
    out += '}';
  };
  std::string out = "{\"runs\": [";
  for (size_t r = 0; r < runs_.size(); ++r) {
    const RunFigures& run = runs_[r];
    out += r == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ";
    appendJsonString(out, run.name);
    out += ", \"tag\": ";
    appendJsonString(out, run.tag);
    out += ", \"num_q\": ";
    appendInteger(out, static_cast<int64_t>(run.queries.size()));
    out += ",\n   \"means\": ";
    appendValues(out, run.means);
    if (perQuery) {
      out += ",\n   \"queries\": {";
      bool first = true;
      for (const auto& query : run.queries) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendJsonString(out, query.first);
        out += ": ";
        appendValues(out, query.second);
      }
      out += "}";
    }
    out += '}';
  }
  out += "]";
  // A single run has nothing to compare, so both keys are left out rather than written empty.
  if (runs_.size() > 1) {
    out += ",\n \"test\": {\"name\": ";
    appendJsonString(out, comparison_.test == SignificanceTest::kStudentT ? "t" : "randomization");
    if (comparison_.test == SignificanceTest::kRandomization) {
      out += ", \"permutations\": ";
      appendInteger(out, kRandomizationPermutations);
      out += ", \"seed\": " + std::to_string(kRandomizationSeed);
    }
    out += ", \"correction\": ";
    appendJsonString(out, comparison_.holm ? "holm" : "none");
    out += ", \"alpha\": 0.05},\n \"comparisons\": [";
    // Declared outside both loops, since a comma must also separate the last run of one measure
    // from the first run of the next.
    bool first = true;
    for (size_t m : shown) {
      const std::vector<double> p = pValues(m);
      for (size_t r = 1; r < runs_.size(); ++r) {
        out += first ? "\n  {\"run\": " : ",\n  {\"run\": ";
        first = false;
        appendJsonString(out, runs_[r].name);
        out += ", \"baseline\": ";
        appendJsonString(out, runs_[0].name);
        out += ", \"measure\": ";
        appendJsonString(out, measureName(measures_[m]));
        out += ", \"difference\": ";
        appendShortest(out, runs_[r].means[m] - runs_[0].means[m]);
        out += ", \"p\": ";
        appendShortest(out, p[r - 1]);
        out += p[r - 1] < kSignificanceLevel ? ", \"significant\": true}"
                                             : ", \"significant\": false}";
      }
    }
    out += "]";
  }
  out += "}\n";
  return out;
}

std::string RunComparison::formatCsv(bool perQuery, bool curves) const {
  const std::vector<size_t> shown = rows(curves);
  std::string out = "run,baseline,measure,qid,value,p\n";
  // `p` is a pointer so that null can leave the last field empty; a p of exactly 0 is still
  // written as 0.
  auto appendRow = [&](std::string_view run, std::string_view baseline, std::string_view measure,
                       std::string_view qid, double value, const double* p) {
    appendCsvField(out, run);
    out += ',';
    appendCsvField(out, baseline);
    out += ',';
    appendCsvField(out, measure);
    out += ',';
    appendCsvField(out, qid);
    out += ',';
    appendShortest(out, value);
    out += ',';
    if (p != nullptr) appendShortest(out, *p);
    out += '\n';
  };
  for (const RunFigures& run : runs_) {
    if (perQuery) {
      for (const auto& query : run.queries) {
        for (size_t m : shown) {
          appendRow(run.name, "", measureName(measures_[m]), query.first, query.second[m], nullptr);
        }
      }
    }
    for (size_t m : shown)
      appendRow(run.name, "", measureName(measures_[m]), "all", run.means[m], nullptr);
    appendRow(run.name, "", "num_q", "all", static_cast<double>(run.queries.size()), nullptr);
  }
  for (size_t m : shown) {
    // With one run, leaving here also avoids calling pValues() for nothing.
    if (runs_.size() < 2) break;
    const std::vector<double> p = pValues(m);
    for (size_t r = 1; r < runs_.size(); ++r) {
      appendRow(runs_[r].name, runs_[0].name, measureName(measures_[m]), "all",
                runs_[r].means[m] - runs_[0].means[m], &p[r - 1]);
    }
  }
  return out;
}

std::vector<PlotCurve> RunComparison::meanCurves() const {
  std::vector<PlotCurve> curves;
  for (const RunFigures& run : runs_) {
    PlotCurve curve{run.name, {}};
    for (int i = 0; i < kRecallLevels; ++i) {
      // Undoes the indirection of curve_index_, so that position i holds recall level i / 10
      // wherever that measure sits in the means.
      curve.curve[static_cast<size_t>(i)] = run.means[curve_index_[static_cast<size_t>(i)]];
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

std::vector<QueryDifference> RunComparison::averagePrecisionDifferences() const {
  // differencesTo() indexes runs_ without a check, so run 1 must exist. map_index_ is valid even
  // when map was not among the selected measures.
  return differencesTo(1, map_index_);
}

int64_t RunComparison::firstRunQueryCount() const {
  // front() needs a non-empty runs_, which holds because compute() is given at least one run.
  return static_cast<int64_t>(runs_.front().queries.size());
}

}  // namespace toolchain
