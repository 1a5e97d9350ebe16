// The evaluate program: scores a TREC run file against TREC qrels and prints
// MAP, P@10, R-precision and nDCG@10 averaged over the judged queries, and,
// with -q, the same measures for each query.
#include <cstdio>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/program_main.h"
#include "evaluation/evaluation_report.h"
#include "evaluation/trec_qrels.h"
#include "evaluation/trec_run.h"

namespace {

int evaluateMain(int argc, char** argv) {
  // "-q" may stand anywhere; the other arguments are the two paths in order.
  // Any other argument that starts with '-' is an unknown option.
  bool perQuery = false;
  bool unknownOption = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-q") {
      perQuery = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      unknownOption = true;
    } else {
      paths.push_back(argument);
    }
  }
  if (unknownOption || paths.size() != 2) failOnStderr("Usage: evaluate RUN QRELS [-q]\n", 1);

  TrecRun run = TrecRun::load(paths[0]);
  TrecQrels qrels = TrecQrels::load(paths[1]);
  std::string report = EvaluationReport::compute(run, qrels).format(perQuery);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runProgramMain([&] { return evaluateMain(argc, argv); });
}
