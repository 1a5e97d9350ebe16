#include "index-builder/builder_driver.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "base/file.h"
#include "index-builder/builder_state.h"
#include "index-builder/indexing_pass.h"
#include "index-builder/model_pass.h"
#include "index-builder/postings_pass.h"
#include "index-store/index_analysis.h"
#include "platform/collection_walker.h"
#include "platform/file_system.h"
#include "platform/program_runner.h"
#include "text-analysis/token_scanner.h"

namespace {

constexpr char kTraceOption[] = "--trace";
constexpr char kSplitHyphensOption[] = "--split-hyphens";
constexpr char kHelpOption[] = "--help";
constexpr char kStopwordProgram[] = "stopword";

constexpr char kHelpText[] =
    "Usage: tarnix [--trace DIR] [--split-hyphens] pathOne pathTwo stopwordFile outPutPath\n"
    "\n"
    "Indexes every readable file below the directories pathOne and pathTwo and\n"
    "writes the term weight file outPutPath: one line per term with its weight.\n"
    "Either directory may be the word none, which leaves it out; not both.\n"
    "stopwordFile is a stopword list; when it cannot be read, no stopwords are\n"
    "removed. The scratch files tempmodel.txt and hashed.dat are made in the\n"
    "working directory and removed at the end.\n"
    "\n"
    "  --trace DIR  also write the index directory that marlet reads:\n"
    "               DIR/docs/vocabulary, DIR/docs/docindex and DIR/docs/model,\n"
    "               and create DIR/queryvectors. Document paths may then hold\n"
    "               at most 100 bytes.\n"
    "  --split-hyphens  a hyphen inside a word separates two words (without it\n"
    "               words joined by hyphens are one term); recorded in\n"
    "               DIR/docs/analysis, so marlet analyses queries the same way.\n"
    "  --help       print this text.\n";

struct Arguments {
  std::optional<std::string> traceDirectory;
  IndexAnalysis analysis;
  std::string pathOne;
  std::string pathTwo;
  std::string stopwordFile;
  std::string outPutPath;
};

Arguments parseArguments(const std::string& invocationName, std::vector<std::string> words) {
  Arguments parsed;
  // The options stand before the four arguments, in any order; "--trace"
  // takes DIR after it.
  for (;;) {
    if (!words.empty() && words[0] == kSplitHyphensOption) {
      parsed.analysis.splitHyphens = true;
      words.erase(words.begin());
    } else if (!words.empty() && words[0] == kTraceOption && words.size() >= 2) {
      parsed.traceDirectory = words[1];
      words.erase(words.begin(), words.begin() + 2);
    } else if (!words.empty() && words[0] == kTraceOption) {
      words.clear();
    } else {
      break;
    }
  }
  if (words.size() != 4) {
    failOnStderr(
        "Usage: " + invocationName + "Orvane.exe pathOne pathTwo stopwordFile outPutPath\n", 1);
  }
  parsed.pathOne = words[0];
  parsed.pathTwo = words[1];
  parsed.stopwordFile = words[2];
  parsed.outPutPath = words[3];
  return parsed;
}

std::string childPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

void makeDirectoryOrFail(const std::string& directory) {
  if (!makeDirectories(directory)) {
    failOnStderr("Error: unable to create directory '" + directory + "'\n", 1);
  }
}

// Runs the stopword program on `stopwordFile`; any failure ends the run so
// that an older "hashed.dat" is never used in its place.
void runStopwordProgram(const std::string& stopwordFile) {
  std::string program = findProgram(kStopwordProgram);
  // What this program printed so far must reach the console before the
  // child's output.
  std::fflush(stdout);
  if (program.empty() || runProgram(program, {stopwordFile}) != 0) {
    failOnStderr("Error: the stopword program failed\n", 1);
  }
}

void walkDirectories(const Arguments& arguments, const PerFileOperation& perFile) {
  if (arguments.pathOne != kNoDirectory) walkCollection(arguments.pathOne, perFile);
  if (arguments.pathTwo != kNoDirectory) walkCollection(arguments.pathTwo, perFile);
}

// Copies the file at `from` to `to` byte for byte.
void copyFileOrFail(const std::string& from, const std::string& to) {
  File source = File::openForReading(from);
  if (!source.isOpen()) failOnStderr("Error opening file\n", 1);
  File target = File::openForWriting(to);
  if (!target.isOpen()) failOnStdout("Error opening file: " + to + "\n", -1);
  std::vector<char> buffer(size_t{1} << 20);
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer.data(), 1, buffer.size(), source.get());
    if (got > 0) ok = target.write(std::string_view(buffer.data(), got)) && ok;
    if (got < buffer.size()) break;
  }
  if (std::ferror(source.get())) failOnStderr("Error opening file\n", 1);
  if (!target.close() || !ok) failOnStdout("Error opening file: " + to + "\n", -1);
}

void writeTrace(BuilderState& state, const std::string& traceDirectory,
                const std::vector<int32_t>& selected, const IndexAnalysis& analysis) {
  const std::string docs = childPath(traceDirectory, "docs");
  if (!analysis.isDefault()) analysis.write(traceDirectory);
  for (int32_t termId : selected) state.vocabulary.setSelected(termId, true);
  state.vocabulary.writeVocabulary(childPath(docs, "vocabulary"));
  state.documents.writeDocumentIndex(childPath(docs, "docindex"));
  copyFileOrFail(kModelScratchFile, childPath(docs, "model"));
}

}  // namespace

int runBuilder(const std::string& invocationName, const std::vector<std::string>& words) {
  if (words.size() == 1 && words[0] == kHelpOption) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  const Arguments arguments = parseArguments(invocationName, words);

  setHyphenSplitting(arguments.analysis.splitHyphens);
  auto state = std::make_unique<BuilderState>();
  state->limitPathLength = arguments.traceDirectory.has_value();
  state->skipStopwords = !File::openForReading(arguments.stopwordFile).isOpen();
  if (state->skipStopwords) {
    std::fputs("warning : Invalid Stopword file. Continuing without stopword removal.", stdout);
  }
  if (arguments.pathOne == kNoDirectory && arguments.pathTwo == kNoDirectory) {
    failOnStdout("ERROR : Both paths cannot be none/invalid. Exiting.\n", 1);
  }
  if (arguments.traceDirectory.has_value()) {
    makeDirectoryOrFail(*arguments.traceDirectory);
    makeDirectoryOrFail(childPath(*arguments.traceDirectory, "docs"));
    makeDirectoryOrFail(childPath(*arguments.traceDirectory, "queryvectors"));
  }
  const bool startedStopword = !state->skipStopwords;
  if (startedStopword) runStopwordProgram(arguments.stopwordFile);

  state->documentCount = 0;
  walkDirectories(arguments, [&](const std::string& path) { buildIndex(*state, path); });
  state->vocabulary.writeTermWeights(arguments.outPutPath);
  state->logDocumentCount = static_cast<float>(std::log(static_cast<double>(state->documentCount)));
  state->rowBuilder.reset(state->vocabulary.termCount());

  walkDirectories(arguments, [&](const std::string& path) { buildPostings(*state, path); });
  state->matrix.writeMatrix(kModelScratchFile);

  computeContextLengths(state->vocabulary, kModelScratchFile);
  const std::vector<int32_t> selected = computeTermWeights(state->vocabulary, kModelScratchFile);
  state->vocabulary.writeTermWeights(arguments.outPutPath);
  if (arguments.traceDirectory.has_value()) {
    writeTrace(*state, *arguments.traceDirectory, selected, arguments.analysis);
  }

  removeFile(kModelScratchFile);
  if (startedStopword) removeFile(kHashedStopwordFile);
  return 0;
}
