// The evaluate program: scores TREC run files against TREC qrels. One run
// prints MAP, P@10, R-precision and nDCG@10 (or the measures of -m) averaged
// over the judged queries (with -q also per query; --trec in trec_eval's
// layout, --json and --csv for programs); several runs print the same
// figures side by side with each later run's difference to the first and its
// significance. --pr adds the 11-point interpolated precisions, --plot and
// --plot-queries write SVG plots.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/option_number.h"
#include "base/program_help.h"
#include "error-messages/error_messages.h"
#include "evaluation-measures/comparison_settings.h"
#include "evaluation-measures/evaluation_report.h"
#include "evaluation-measures/evaluation_settings.h"
#include "evaluation-measures/measure_selection.h"
#include "evaluation-measures/precision_recall.h"
#include "evaluation-measures/run_comparison.h"
#include "evaluation-measures/run_plots.h"
#include "evaluation-measures/text_fields.h"
#include "evaluation-measures/trec_qrels.h"
#include "evaluation-measures/trec_run.h"

namespace toolchain {

namespace {

constexpr char kUsage[] =
    "Usage: evaluate RUN QRELS [RUN2 ...] [-q] [-m MEASURE ...] [-l LEVEL] "
    "[-c | --only-run-queries] [--trec | --json | --csv] [--pr] [--iprec ceil|trec_eval] "
    "[--test t|randomization] [--correction holm|none] [--plot FILE.svg] "
    "[--plot-queries FILE.svg]\n";

ProgramHelp evaluateHelp() {
  return ProgramHelp{
      "evaluate",
      "[options] RUN QRELS [RUN2 ...]",
      "Scores the TREC run RUN (lines \"qid Q0 docno rank score tag\", as marlet --rank\n"
      "writes them) against the relevance judgements QRELS (lines \"qid 0 docno rel\")\n"
      "and prints MAP, P@10, R-precision and nDCG@10 (or the measures of -m) averaged\n"
      "over every judged query; a judged query without a run line, or without a\n"
      "relevant document, counts 0 (as trec_eval -c). A run is ranked by score; a\n"
      "docno repeated within a query counts once, at its first place in score order\n"
      "(its highest-scoring line), with a warning on standard error, and so does a\n"
      "repeated qrels pair (its first judgement counts). '-' reads RUN or QRELS from\n"
      "standard input. With more runs after QRELS, prints one column per run, each\n"
      "later run's difference to RUN, and the two-sided p of a paired test over the\n"
      "queries (randomization: 100000 permutations, fixed seed).\n"
      "Measures (-m, repeatable; k a cutoff or a list: P.5,10,20; a bare name takes\n"
      "5,10,15,20,30,100,200,500,1000, success 1,5,10): map, Rprec, bpref, recip_rank\n"
      "(recip_rank.k: MRR@k), iprec_at_recall, P.k, recall.k, ndcg (graded, full\n"
      "ranking), ndcg_cut.k, map_cut.k, success.k, judged.k (share of the top k that\n"
      "is judged), num_ret, num_rel, num_rel_ret (counts, summed over the queries),\n"
      "all_trec (every one). The 11-point interpolated precision at recall r is the\n"
      "best precision where ceil(r*R) relevant documents are found (--iprec trec_eval:\n"
      "r*R rounded, halves up, as trec_eval 10 counts).\n",
      {
          {"-q", "also print the measures of every query"},
          {"-m MEASURE", "report MEASURE (repeatable, in order; see above)"},
          {"-l LEVEL",
           "relevant from grade LEVEL on (default 1); ndcg's\n"
           "gains stay the grades above 0"},
          {"-c", "judged queries without run lines count 0 (default)"},
          {"--only-run-queries", "average over the judged queries the run holds"},
          {"--trec", "one run, in trec_eval's layout (name, id, value)"},
          {"--json", "print the figures and comparisons as one JSON object"},
          {"--csv", "print them as CSV: run,baseline,measure,qid,value,p"},
          {"--pr", "also print 11-point interpolated precisions"},
          {"--iprec ceil|trec_eval", "level r at ceil(r*R) found (default) or r*R rounded"},
          {"--test t|randomization", "paired test of compared runs (default randomization)"},
          {"--correction holm|none", "Holm's adjustment of p over later runs (default none)"},
          {"--plot FILE.svg", "write the runs' precision-recall curves as SVG"},
          {"--plot-queries FILE.svg", "write RUN2's AP difference to RUN per query as SVG"},
      },
      "  marlet --rank 1000 queries ../index thesaurus.txt 1 1\n"
      "  evaluate -m map -m P.5,10 -m ndcg_cut.10 ../tovrin/trel-results.txt qrels.txt\n"
      "  evaluate tfidf.run qrels.txt bm25.run --plot pr.svg --plot-queries ap.svg\n",
  };
}

// The formats of standard output.
enum class OutputLayout { kPlain, kTrec, kJson, kCsv };

struct EvaluateCommandLine {
  std::vector<std::string> runPaths;
  std::string qrelsPath;
  bool perQuery = false;
  OutputLayout layout = OutputLayout::kPlain;
  bool curves = false;
  EvaluationSettings settings;
  ComparisonSettings comparison;
  std::string plotPath;       // --plot: precision-recall curves
  std::string queryPlotPath;  // --plot-queries: AP difference per query
};

void failUsage() { failOnStderr(std::string(kUsage) + tryHelpLine("evaluate"), 1); }

// The grades -l takes: far beyond those of any qrels file, within int.
constexpr WholeRange kLevelRange = {-1000000000, 1000000000};

// Options may stand anywhere; the other arguments are the first run, the
// qrels and any further runs, in order. An unknown option, an option without
// its file, or fewer than two paths is a usage error. Returns false when
// --help or --version was answered.
bool parseCommandLine(int argc, char** argv, EvaluateCommandLine& command) {
  std::vector<std::string> paths;
  MeasureSelection measures;
  int layouts = 0;
  auto setLayout = [&](OutputLayout layout) {
    if (command.layout != layout) ++layouts;
    command.layout = layout;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (answerInfoRequest(argument, evaluateHelp())) return false;
    const bool takesValue = argument == "-m" || argument == "--test" ||
                            argument == "--correction" || argument == "--iprec";
    if (takesValue && i + 1 >= argc) failUsage();
    if (argument == "-q") {
      command.perQuery = true;
    } else if (argument == "-m") {
      measures.add(argv[++i]);
    } else if (argument == "-l") {
      const char* value = i + 1 < argc ? argv[++i] : nullptr;
      command.settings.relevanceLevel =
          static_cast<int>(wholeOptionValue("-l", value, kLevelRange));
    } else if (argument == "-c") {
      command.settings.countMissingQueries = true;
    } else if (argument == "--only-run-queries") {
      command.settings.countMissingQueries = false;
    } else if (argument == "--test") {
      const std::string test = argv[++i];
      if (test != "t" && test != "randomization") {
        failOnStderr("Error: --test takes t or randomization, not '" + test + "'\n", 1);
      }
      command.comparison.test =
          test == "t" ? SignificanceTest::kStudentT : SignificanceTest::kRandomization;
    } else if (argument == "--correction") {
      const std::string correction = argv[++i];
      if (correction != "holm" && correction != "none") {
        failOnStderr("Error: --correction takes holm or none, not '" + correction + "'\n", 1);
      }
      command.comparison.holm = correction == "holm";
    } else if (argument == "--iprec") {
      const std::string rule = argv[++i];
      const std::optional<RecallLevelRule> named = recallLevelRuleNamed(rule);
      if (!named) failOnStderr("Error: --iprec takes ceil or trec_eval, not '" + rule + "'\n", 1);
      command.settings.recallRule = *named;
    } else if (argument == "--trec") {
      setLayout(OutputLayout::kTrec);
    } else if (argument == "--json") {
      setLayout(OutputLayout::kJson);
    } else if (argument == "--csv") {
      setLayout(OutputLayout::kCsv);
    } else if (argument == "--pr") {
      command.curves = true;
    } else if (argument == "--plot" || argument == "--plot-queries") {
      if (i + 1 >= argc) failUsage();
      (argument == "--plot" ? command.plotPath : command.queryPlotPath) = argv[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      failUsage();
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.size() < 2) failUsage();
  if (layouts > 1) failOnStderr("Error: choose one of --trec, --json and --csv\n", 1);
  if (std::count(paths.begin(), paths.end(), "-") > 1) {
    failOnStderr("Error: standard input ('-') can hold only one of the files\n", 1);
  }
  if (!measures.empty()) command.settings.measures = measures.measures();
  command.runPaths.push_back(paths[0]);
  command.qrelsPath = paths[1];
  command.runPaths.insert(command.runPaths.end(), paths.begin() + 2, paths.end());
  if (!command.queryPlotPath.empty() && command.runPaths.size() < 2) {
    failOnStderr("Error: --plot-queries needs two runs\n", 1);
  }
  if (command.layout == OutputLayout::kTrec && command.runPaths.size() > 1) {
    failOnStderr("Error: --trec prints one run; compare runs without it\n", 1);
  }
  return true;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names runs have in plots: their base names, or the paths as given when
// two runs share a base name.
std::vector<std::string> runLabels(const std::vector<std::string>& paths) {
  std::vector<std::string> labels;
  labels.reserve(paths.size());
  for (const std::string& path : paths) labels.push_back(baseName(path));
  for (size_t i = 0; i < labels.size(); ++i) {
    for (size_t j = i + 1; j < labels.size(); ++j) {
      if (labels[i] == labels[j]) return paths;
    }
  }
  return labels;
}

// The fields of the first line of `path` that is not blank; empty when there
// is none or the file cannot be read again (standard input).
std::vector<std::string> firstLineFields(const std::string& path) {
  std::vector<std::string> fields;
  if (path == "-") return fields;
  File file = File::openForReading(path);
  if (!file.isOpen()) return fields;
  LineReader reader(file.get());
  std::string_view line;
  std::vector<std::string_view> split;
  while (reader.next(line)) {
    splitFields(line, split);
    if (split.empty()) continue;
    fields.assign(split.begin(), split.end());
    break;
  }
  return fields;
}

// The shapes of the two kinds of line: "qid iter docno rel" and "qid Q0
// docno rank score tag".
bool isQrelsLine(const std::vector<std::string>& fields) {
  return fields.size() == 4 && isDecimalInteger(fields[3]);
}
bool isRunLine(const std::vector<std::string>& fields) {
  return fields.size() == 6 && isDecimalReal(fields[4]);
}

// Reads a file with `load`; when that fails on a file whose first line has
// the other kind's shape (`looksSwapped`), the failure gets `hint` as its
// detail line: the files were given in the wrong order. A failure that has
// a detail of its own keeps it.
template <typename Load, typename Shape>
auto loadWithHint(const std::string& path, Load load, Shape looksSwapped, const std::string& hint) {
  try {
    return load(path);
  } catch (const FatalError& error) {
    if (!error.detail().empty() || !looksSwapped(firstLineFields(path))) throw;
    throw error.withDetail(hint);
  }
}

TrecRun loadRun(const std::string& path, bool first) {
  const std::string hint = (first ? std::string("the first file") : "'" + path + "'") +
                           " looks like qrels: evaluate takes RUN then QRELS" +
                           (first ? "" : ", then more runs");
  TrecRun run = loadWithHint(path, TrecRun::load, isQrelsLine, hint);
  for (const TrecRun::Repeat& repeat : run.repeats()) {
    printDetailLine("warning: " + path + ":" + std::to_string(repeat.lineNumber) + ": document '" +
                    repeat.docno + "' is listed again for query '" + repeat.queryId +
                    "'; only its first place in score order counts");
  }
  return run;
}

TrecQrels loadQrels(const std::string& path) {
  TrecQrels qrels =
      loadWithHint(path, TrecQrels::load, isRunLine,
                   "the second file looks like a run, not qrels: evaluate takes RUN then QRELS");
  for (const RepeatedLine& repeat : qrels.repeats()) {
    printDetailLine("warning: " + path + ":" + std::to_string(repeat.lineNumber) + ": document '" +
                    repeat.docno + "' is judged again for query '" + repeat.queryId +
                    "'; only its first judgement counts");
  }
  return qrels;
}

// The digits of `id` after its leading zeros ("007": "7", "000": "0").
std::string_view withoutLeadingZeros(std::string_view id) {
  const size_t first = id.find_first_not_of('0');
  return first == std::string_view::npos ? id.substr(id.empty() ? 0 : id.size() - 1)
                                         : id.substr(first);
}

// Warns when no query of `run` is judged: then every figure is 0, which
// looks like a bad run rather than the mismatch of ids it is ("001" against
// "1"). The warning names the first id of each file.
void warnWithoutCommonQuery(const std::string& runPath, const TrecRun& run,
                            const std::string& qrelsPath, const TrecQrels& qrels,
                            const EvaluationSettings& settings) {
  for (const std::string& id : run.queryIds()) {
    if (qrels.queries().contains(id)) return;
  }
  std::unordered_set<std::string_view> judged;
  for (const std::string& id : qrels.queryIds()) judged.insert(withoutLeadingZeros(id));
  bool zerosDiffer = false;
  for (const std::string& id : run.queryIds()) {
    zerosDiffer = zerosDiffer || judged.contains(withoutLeadingZeros(id));
  }
  printDetailLine(
      "warning: no query id of '" + runPath + "' is in '" + qrelsPath + "' (the run has '" +
      run.queryIds().front() + "', the qrels have '" + qrels.queryIds().front() + "'" +
      (zerosDiffer ? ": the ids differ in leading zeros" : "") + "); " +
      (settings.countMissingQueries ? "every judged query scores 0" : "no query is evaluated"));
}

// True when -m asked for the interpolated precisions, so the report has them.
bool selectsCurves(const EvaluationSettings& settings) {
  const Measure first{MeasureFamily::kIprecAtRecall, 0};
  return std::find(settings.measures.begin(), settings.measures.end(), first) !=
         settings.measures.end();
}

void writePlot(const std::string& path, const std::string& svg) {
  int failure = 0;
  if (!writeFileAtomically(path, svg, &failure)) {
    failOnStderr("Error: cannot write '" + path + "'\n", 1,
                 failureDetail("cannot write", path, failure));
  }
}

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int evaluateMain(int argc, char** argv) {
  EvaluateCommandLine command;
  if (!parseCommandLine(argc, argv, command)) return 0;
  std::vector<TrecRun> runs;
  for (const std::string& path : command.runPaths) {
    runs.push_back(loadRun(path, runs.empty()));
  }
  const TrecQrels qrels = loadQrels(command.qrelsPath);
  for (size_t r = 0; r < runs.size(); ++r) {
    warnWithoutCommonQuery(command.runPaths[r], runs[r], command.qrelsPath, qrels,
                           command.settings);
  }

  const bool single = runs.size() == 1;
  const bool plain = command.layout == OutputLayout::kPlain;
  if (single && command.layout == OutputLayout::kTrec) {
    // trec_eval lists the interpolated precisions among the other measures.
    EvaluationSettings settings = command.settings;
    if (command.curves) {
      for (int level = 0; level < kRecallLevels; ++level) {
        const Measure measure{MeasureFamily::kIprecAtRecall, level};
        if (std::find(settings.measures.begin(), settings.measures.end(), measure) ==
            settings.measures.end()) {
          settings.measures.push_back(measure);
        }
      }
    }
    print(EvaluationReport::compute(runs[0], qrels, settings)
              .formatTrec(command.perQuery, runs[0].tag()));
  } else if (single && plain) {
    print(EvaluationReport::compute(runs[0], qrels, command.settings).format(command.perQuery));
  }
  const bool needComparison = !single || command.curves || !command.plotPath.empty() ||
                              command.layout == OutputLayout::kJson ||
                              command.layout == OutputLayout::kCsv;
  if (!needComparison) return 0;
  const RunComparison comparison = RunComparison::compute(runLabels(command.runPaths), runs, qrels,
                                                          command.settings, command.comparison);
  if (command.layout == OutputLayout::kJson) {
    print(comparison.formatJson(command.perQuery, command.curves));
  } else if (command.layout == OutputLayout::kCsv) {
    print(comparison.formatCsv(command.perQuery, command.curves));
  } else if (!single) {
    print(comparison.format(command.perQuery, command.curves));
  } else if (command.curves && plain && !selectsCurves(command.settings)) {
    print(comparison.formatFirstRunCurves(command.perQuery));
  }
  std::fflush(stdout);
  if (!command.plotPath.empty()) {
    writePlot(command.plotPath,
              precisionRecallPlot(comparison.meanCurves(), baseName(command.qrelsPath),
                                  comparison.firstRunQueryCount()));
  }
  if (!command.queryPlotPath.empty()) {
    writePlot(command.queryPlotPath,
              queryDifferencePlot(comparison.averagePrecisionDifferences(), comparison.runName(0),
                                  comparison.runName(1)));
  }
  return 0;
}

}  // namespace

}  // namespace toolchain

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("evaluate", [&] { return evaluateMain(argc, argv); });
}
