// The evaluate program: scores a TREC run file against TREC qrels and prints
// MAP, P@10, R-precision and nDCG@10 averaged over the judged queries, and,
// with -q, the same measures for each query; --trec prints them in
// trec_eval's layout.
#include <cstdio>
#include <string>
#include <vector>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/program_help.h"
#include "base/program_main.h"
#include "evaluation/evaluation_report.h"
#include "evaluation/trec_qrels.h"
#include "evaluation/trec_run.h"

namespace {

constexpr char kUsage[] = "Usage: evaluate RUN QRELS [-q] [--trec]\n";

ProgramHelp evaluateHelp() {
  return ProgramHelp{
      "evaluate",
      "[-q] [--trec] RUN QRELS",
      "Scores the TREC run RUN (lines \"qid Q0 docno rank score tag\", as marlet --rank\n"
      "writes them) against the relevance judgements QRELS (lines \"qid 0 docno rel\")\n"
      "and prints MAP, P@10, R-precision and nDCG@10 averaged over the judged queries.\n"
      "A judged query with relevant documents but no run line counts 0 (as\n"
      "trec_eval -c); a docno repeated within a query counts at its best place only,\n"
      "with a warning on standard error.\n",
      {
          {"-q", "also print the measures of every query"},
          {"--trec", "print in trec_eval's layout (padded measure name, id, value)"},
      },
      "  marlet --rank 1000 queries ../index thesaurus.txt 1 1\n"
      "  evaluate ../tovrin/trel-results.txt qrels.txt\n"
      "  evaluate -q --trec ../tovrin/trel-results.txt qrels.txt > per-query.txt\n",
  };
}

int evaluateMain(int argc, char** argv) {
  // The options may stand anywhere; the other arguments are the two paths in
  // order. Any other argument that starts with '-' is an unknown option.
  bool perQuery = false;
  bool trecLayout = false;
  bool unknownOption = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (answerInfoRequest(argument, evaluateHelp())) return 0;
    if (argument == "-q") {
      perQuery = true;
    } else if (argument == "--trec") {
      trecLayout = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      unknownOption = true;
    } else {
      paths.push_back(argument);
    }
  }
  if (unknownOption || paths.size() != 2) {
    failOnStderr(std::string(kUsage) + tryHelpLine("evaluate"), 1);
  }

  TrecRun run = TrecRun::load(paths[0]);
  for (const TrecRun::Repeat& repeat : run.repeats()) {
    printDetailLine("warning: " + paths[0] + ":" + std::to_string(repeat.lineNumber) +
                    ": document '" + repeat.docno + "' is listed again for query '" +
                    repeat.queryId + "'; only its first place counts");
  }
  TrecQrels qrels = TrecQrels::load(paths[1]);
  EvaluationReport report = EvaluationReport::compute(run, qrels);
  std::string text = trecLayout ? report.formatTrec(perQuery, run.tag()) : report.format(perQuery);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runProgramMain("evaluate", [&] { return evaluateMain(argc, argv); });
}
