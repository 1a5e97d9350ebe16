// The evaluate program: scores TREC run files against TREC qrels. One run
// prints MAP, P@10, R-precision and nDCG@10 averaged over the judged queries
// (with -q also per query; --trec in trec_eval's layout); several runs print
// the same figures side by side with each later run's difference to the
// first and its significance. --pr adds the 11-point interpolated
// precisions, --plot and --plot-queries write SVG plots.
#include <cstdio>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/program_help.h"
#include "base/program_main.h"
#include "evaluation/evaluation_report.h"
#include "evaluation/run_comparison.h"
#include "evaluation/run_plots.h"
#include "evaluation/trec_qrels.h"
#include "evaluation/trec_run.h"

namespace {

constexpr char kUsage[] =
    "Usage: evaluate RUN QRELS [RUN2 ...] [-q] [--trec] [--pr] [--plot FILE.svg] "
    "[--plot-queries FILE.svg]\n";

ProgramHelp evaluateHelp() {
  return ProgramHelp{
      "evaluate",
      "[options] RUN QRELS [RUN2 ...]",
      "Scores the TREC run RUN (lines \"qid Q0 docno rank score tag\", as marlet --rank\n"
      "writes them) against the relevance judgements QRELS (lines \"qid 0 docno rel\")\n"
      "and prints MAP, P@10, R-precision and nDCG@10 averaged over the judged queries.\n"
      "A judged query with relevant documents but no run line counts 0 (as\n"
      "trec_eval -c); a docno repeated within a query counts at its best place only,\n"
      "with a warning on standard error. With more runs after QRELS, prints one\n"
      "column per run, each later run's difference to RUN, and the two-sided p of a\n"
      "paired randomization test over the queries (100000 permutations, fixed seed).\n",
      {
          {"-q", "also print the measures of every query"},
          {"--trec", "one run, in trec_eval's layout (name, id, value)"},
          {"--pr", "also print 11-point interpolated precisions"},
          {"--plot FILE.svg", "write the runs' precision-recall curves as SVG"},
          {"--plot-queries FILE.svg", "write RUN2's AP difference to RUN per query as SVG"},
      },
      "  marlet --rank 1000 queries ../index thesaurus.txt 1 1\n"
      "  evaluate ../tovrin/trel-results.txt qrels.txt\n"
      "  evaluate tfidf.run qrels.txt bm25.run --plot pr.svg --plot-queries ap.svg\n",
  };
}

struct EvaluateCommandLine {
  std::vector<std::string> runPaths;
  std::string qrelsPath;
  bool perQuery = false;
  bool trecLayout = false;
  bool curves = false;
  std::string plotPath;       // --plot: precision-recall curves
  std::string queryPlotPath;  // --plot-queries: AP difference per query
};

void failUsage() { failOnStderr(std::string(kUsage) + tryHelpLine("evaluate"), 1); }

// Options may stand anywhere; the other arguments are the first run, the
// qrels and any further runs, in order. An unknown option, an option without
// its file, or fewer than two paths is a usage error. Returns false when
// --help or --version was answered.
bool parseCommandLine(int argc, char** argv, EvaluateCommandLine& command) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (answerInfoRequest(argument, evaluateHelp())) return false;
    if (argument == "-q") {
      command.perQuery = true;
    } else if (argument == "--trec") {
      command.trecLayout = true;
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
  command.runPaths.push_back(paths[0]);
  command.qrelsPath = paths[1];
  command.runPaths.insert(command.runPaths.end(), paths.begin() + 2, paths.end());
  if (!command.queryPlotPath.empty() && command.runPaths.size() < 2) {
    failOnStderr("Error: --plot-queries needs two runs\n", 1);
  }
  if (command.trecLayout && command.runPaths.size() > 1) {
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
  for (const std::string& path : paths) labels.push_back(baseName(path));
  for (size_t i = 0; i < labels.size(); ++i) {
    for (size_t j = i + 1; j < labels.size(); ++j) {
      if (labels[i] == labels[j]) return paths;
    }
  }
  return labels;
}

TrecRun loadRun(const std::string& path) {
  TrecRun run = TrecRun::load(path);
  for (const TrecRun::Repeat& repeat : run.repeats()) {
    printDetailLine("warning: " + path + ":" + std::to_string(repeat.lineNumber) +
                    ": document '" + repeat.docno + "' is listed again for query '" +
                    repeat.queryId + "'; only its first place counts");
  }
  return run;
}

void writePlot(const std::string& path, const std::string& svg) {
  int failure = 0;
  if (!writeFileAtomically(path, svg, &failure)) {
    failOnStderr("Error: cannot write '" + path + "'\n", 1, failureDetail("cannot write", path, failure));
  }
}

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int evaluateMain(int argc, char** argv) {
  EvaluateCommandLine command;
  if (!parseCommandLine(argc, argv, command)) return 0;
  std::vector<TrecRun> runs;
  for (const std::string& path : command.runPaths) runs.push_back(loadRun(path));
  const TrecQrels qrels = TrecQrels::load(command.qrelsPath);

  const bool single = runs.size() == 1;
  if (single) {
    const EvaluationReport report = EvaluationReport::compute(runs[0], qrels);
    print(command.trecLayout ? report.formatTrec(command.perQuery, runs[0].tag())
                             : report.format(command.perQuery));
    if (!command.curves && command.plotPath.empty()) return 0;
  }
  const RunComparison comparison =
      RunComparison::compute(runLabels(command.runPaths), runs, qrels);
  if (single) {
    if (command.curves) print(comparison.formatFirstRunCurves(command.perQuery));
  } else {
    print(comparison.format(command.perQuery, command.curves));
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

int main(int argc, char** argv) {
  return runProgramMain("evaluate", [&] { return evaluateMain(argc, argv); });
}
