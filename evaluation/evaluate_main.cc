// The evaluate program: scores TREC run files against TREC qrels. One run
// prints MAP, P@10, R-precision and nDCG@10 averaged over the judged queries
// (with -q also per query); several runs print the same figures side by side
// with each later run's difference to the first and its significance. --pr
// adds the 11-point interpolated precisions, --plot and --plot-queries write
// SVG plots.
#include <cstdio>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/file.h"
#include "base/program_main.h"
#include "evaluation/evaluation_report.h"
#include "evaluation/run_comparison.h"
#include "evaluation/run_plots.h"
#include "evaluation/trec_qrels.h"
#include "evaluation/trec_run.h"

namespace {

constexpr const char kUsage[] =
    "Usage: evaluate RUN QRELS [RUN2 ...] [-q] [--pr] [--plot FILE.svg] [--plot-queries FILE.svg]\n";

struct EvaluateCommandLine {
  std::vector<std::string> runPaths;
  std::string qrelsPath;
  bool perQuery = false;
  bool curves = false;
  std::string plotPath;         // --plot: precision-recall curves
  std::string queryPlotPath;    // --plot-queries: AP difference per query
};

// Options may stand anywhere; the other arguments are the first run, the
// qrels and any further runs, in order. An unknown option, an option without
// its file, or fewer than two paths is a usage error.
EvaluateCommandLine parseCommandLine(int argc, char** argv) {
  EvaluateCommandLine command;
  std::vector<std::string> paths;
  bool usageError = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-q") {
      command.perQuery = true;
    } else if (argument == "--pr") {
      command.curves = true;
    } else if (argument == "--plot" || argument == "--plot-queries") {
      if (i + 1 >= argc) {
        usageError = true;
        break;
      }
      (argument == "--plot" ? command.plotPath : command.queryPlotPath) = argv[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      usageError = true;
    } else {
      paths.push_back(argument);
    }
  }
  if (usageError || paths.size() < 2) failOnStderr(kUsage, 1);
  command.runPaths.push_back(paths[0]);
  command.qrelsPath = paths[1];
  command.runPaths.insert(command.runPaths.end(), paths.begin() + 2, paths.end());
  if (!command.queryPlotPath.empty() && command.runPaths.size() < 2) {
    failOnStderr("Error: --plot-queries needs two runs\n", 1);
  }
  return command;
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

void writePlot(const std::string& path, const std::string& svg) {
  File file = File::openForWriting(path);
  if (!file.isOpen() || !file.write(svg) || !file.close()) {
    failOnStderr("Error: cannot write '" + path + "'\n", 1);
  }
}

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int evaluateMain(int argc, char** argv) {
  const EvaluateCommandLine command = parseCommandLine(argc, argv);
  std::vector<TrecRun> runs;
  for (const std::string& path : command.runPaths) runs.push_back(TrecRun::load(path));
  const TrecQrels qrels = TrecQrels::load(command.qrelsPath);

  const bool single = runs.size() == 1;
  if (single && !command.curves && command.plotPath.empty()) {
    print(EvaluationReport::compute(runs[0], qrels).format(command.perQuery));
    return 0;
  }
  const RunComparison comparison =
      RunComparison::compute(runLabels(command.runPaths), runs, qrels);
  if (single) {
    print(EvaluationReport::compute(runs[0], qrels).format(command.perQuery));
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
  return runProgramMain([&] { return evaluateMain(argc, argv); });
}
