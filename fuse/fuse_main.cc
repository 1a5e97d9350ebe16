// The fuse program: combines two or more TREC runs into one by reciprocal
// rank fusion (the default, k = 60) or CombSUM / CombMNZ over min-max
// normalised scores, and writes the fused run as TREC run lines on standard
// output or into a file.
#include <cstdio>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/option_number.h"
#include "base/program_help.h"
#include "base/white_space.h"
#include "error-messages/error_messages.h"
#include "fusion/fusion_error.h"
#include "fusion/fusion_method.h"
#include "fusion/fusion_run.h"
#include "fusion/fusion_settings.h"
#include "fusion/run_fusion.h"

namespace toolchain {

namespace {

// The program's test compares this text in full, so a change here needs the same change there.
constexpr char kUsage[] =
    "Usage: fuse [--method rrf|combsum|combmnz] [--rrf-k K] [--depth N] [--run-tag NAME] "
    "[--output FILE] RUN RUN [RUN ...]\n";

// The defaults and limits named in this text are written by hand, not taken from the settings or
// kDepthRange, so a change to those values must be repeated here.
ProgramHelp fuseHelp() {
  return ProgramHelp{
      "fuse",
      "[options] RUN RUN [RUN ...]",
      "Fuses the TREC runs RUN (lines \"qid Q0 docno rank score tag\", as marlet --rank\n"
      "writes them) into one TREC run on standard output. Each run is ranked by\n"
      "score as evaluate ranks it (equal scores by docno in decreasing byte order, a\n"
      "repeated docno at its first place, with a warning); its first N documents of\n"
      "a query take part. rrf: the sum of 1/(K + rank) over the runs that hold a\n"
      "document; combsum: the sum of its min-max normalised scores (per run and\n"
      "query; all equal scores count 1); combmnz: that sum times the number of runs\n"
      "that hold it. Each query keeps its N best fused documents, equal fused scores\n"
      "by docno in decreasing byte order; scores have 6 significant digits, more in\n"
      "a query where 6 would print different scores alike. '-' reads one RUN from\n"
      "standard input.\n",
      {
          {"--method rrf|combsum|combmnz", "how runs are combined (default rrf)"},
          {"--rrf-k K", "rrf's constant, at least 0 (default 60)"},
          {"--depth N", "fuse each run's first N, keep N (default 1000)"},
          {"--run-tag NAME", "the run's tag (default: the method's name)"},
          {"--output FILE", "write the run to FILE, not to standard output"},
      },
      "  marlet --rank 1000 queries ../index thesaurus.txt 1 1\n"
      "  fuse tfidf.run bm25.run > fused.run\n"
      "  evaluate fused.run qrels.txt tfidf.run bm25.run\n",
  };
}

// Empty strings have a meaning here: an empty `tag` is replaced by the method's name once parsing
// is done, and an empty `outputPath` stands for standard output. `rrfKGiven` is kept because the
// value of K alone cannot tell a given 60 from the default.
struct FuseCommandLine {
  std::vector<std::string> runPaths;
  FusionSettings settings;
  bool rrfKGiven = false;
  std::string tag;
  std::string outputPath;
};

// Must not return: parseCommandLine goes on to use `value` right after calling this for a missing
// one.
void failUsage() { failOnStderr(std::string(kUsage) + tryHelpLine("fuse"), 1); }

// Documents per query: more than any run holds, within size_t.
constexpr WholeRange kDepthRange = {1, 1000000000};

// Options may stand anywhere; the other arguments are the runs, in order.
// Returns false when --help or --version was answered.
bool parseCommandLine(int argc, char** argv, FuseCommandLine& command) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Arguments are taken from left to right, so a mistake that stands before --help is reported
    // instead of the help.
    if (answerInfoRequest(argument, fuseHelp())) return false;
    // Null when the option is the last argument. Otherwise the next argument is the value whatever
    // it looks like: in "--method --help" the text "--help" is refused as a method name. Each
    // option that takes a value then steps over it with a further ++i.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (argument == "--method") {
      if (value == nullptr) failUsage();
      const std::optional<FusionMethod> method = fusionMethodNamed(value);
      if (!method) {
        failOnStderr(
            "Error: --method takes rrf, combsum or combmnz, not '" + std::string(value) + "'\n", 1);
      }
      command.settings.method = *method;
      ++i;
    } else if (argument == "--rrf-k") {
      command.settings.rrfK = realOptionValue("--rrf-k", value, RealRange{0});
      command.rrfKGiven = true;
      ++i;
    } else if (argument == "--depth") {
      // The range starts at 1, so the cast never meets a negative number.
      command.settings.depth = static_cast<size_t>(wholeOptionValue("--depth", value, kDepthRange));
      ++i;
    } else if (argument == "--run-tag" || argument == "--output") {
      if (value == nullptr) failUsage();
      (argument == "--run-tag" ? command.tag : command.outputPath) = value;
      ++i;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is one character long and so passes on to the next branch as a run path. A run
      // file whose name begins with a dash has to be given as "./-name".
      failUsage();
    } else {
      command.runPaths.push_back(argument);
    }
  }
  // The checks from here on wait for the end of the loop because options may stand in any order;
  // --method may well follow --rrf-k.
  if (command.runPaths.size() < 2) failUsage();
  if (command.rrfKGiven && command.settings.method != FusionMethod::kRrf) {
    failOnStderr("Error: --rrf-k is for --method rrf\n", 1);
  }
  if (command.tag.empty()) command.tag = std::string(fusionMethodName(command.settings.method));
  // The tag is the last of the six fields of a run line. White space in it would make a seventh,
  // and FusionRun would refuse the fused run as input.
  for (char c : command.tag) {
    if (isWhiteSpace(c))
      failOnStderr("Error: --run-tag takes one word, not '" + command.tag + "'\n", 1);
  }
  // Standard input can be read through only once, so a second "-" would find no lines left.
  int fromInput = 0;
  for (const std::string& path : command.runPaths) fromInput += path == "-" ? 1 : 0;
  if (fromInput > 1) {
    failOnStderr("Error: standard input ('-') can hold only one of the runs\n", 1);
  }
  return true;
}

// Reads the run at `path`, with a warning for every repeated docno; a run
// that cannot be read ends the program with evaluate's messages.
FusionRun loadRun(const std::string& path) {
  try {
    FusionRun run = FusionRun::load(path);
    // The repeated lines are still in the run at this point; FusionRun::ranking() is what leaves
    // them out.
    for (const FusionRun::Repeat& repeat : run.repeats()) {
      printDetailLine("warning: " + path + ":" + std::to_string(repeat.lineNumber) +
                      ": document '" + repeat.docno + "' is listed again for query '" +
                      repeat.queryId + "'; only its first place in score order counts");
    }
    return run;
  } catch (const FusionError& error) {
    // The first two cases have no break and rely on failOnStderr not returning. An empty run
    // leaves the switch for the call below it, which has no headline, so the error's own text is
    // the whole message.
    switch (error.kind()) {
      case FusionError::Kind::kCannotOpen:
        failOnStderr("Error: cannot open '" + path + "'\n", 1, error.what());
      case FusionError::Kind::kMalformedLine:
        failOnStderr(
            "Error: " + path + ":" + std::to_string(error.lineNumber()) + ": malformed run line\n",
            1, error.reason());
      case FusionError::Kind::kNoRunLines:
        break;
    }
    failOnStderr("", 1, error.what());
  }
}

int fuseMain(int argc, char** argv) {
  FuseCommandLine command;
  if (!parseCommandLine(argc, argv, command)) return 0;
  std::vector<FusionRun> runs;
  runs.reserve(command.runPaths.size());
  // Every run is loaded before anything is fused or written, so a run that cannot be read leaves
  // standard output empty and an existing output file as it was.
  for (const std::string& path : command.runPaths) runs.push_back(loadRun(path));
  // Fusion takes the runs in command-line order, and the whole result is formatted in memory
  // before the first byte goes out.
  const std::string text = formatTrecRun(fuseRuns(runs, command.settings), command.tag);
  if (command.outputPath.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::string detail;
  if (!writeFileAtomically(command.outputPath, text, detail)) {
    failOnStderr("Error: cannot write '" + command.outputPath + "'\n", 1, detail);
  }
  return 0;
}

}  // namespace

}  // namespace toolchain

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("fuse", [&] { return fuseMain(argc, argv); });
}
