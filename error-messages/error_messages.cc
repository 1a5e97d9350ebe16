#include "error-messages/error_messages.h"

#include <string>
#include <utility>

#include "base/atomic_file.h"
#include "base/option_number.h"
#include "base/program_main.h"

namespace toolchain {

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

FatalError onStderr(std::string message, const ErrorStatus& status) {
  return FatalError(ConsoleStream::kStderr, std::move(message), 1, status.detail, status.kind);
}

FatalError onStdout(std::string message, int exitStatus, const ErrorStatus& status) {
  return FatalError(ConsoleStream::kStdout, std::move(message), exitStatus, status.detail,
                    status.kind);
}

}  // namespace

FatalError wordedError(std::string_view program, const ErrorStatus& status) {
  const std::string& path = status.path;
  const std::string& value = status.value;
  // A failed write ends with status 1 on a full disk and 255 otherwise.
  const int writeStatus = writeFailureStatus(status.errorNumber);
  switch (status.kind) {
    case ErrorKind::kUnspecified:
      return onStderr("", status);
    case ErrorKind::kStopwordFileUnopened:
      return onStdout("error open file:" + path + "\n", 1, status);
    case ErrorKind::kOutputFileFailed:
      return onStdout("Error opening file: " + path + "\n", writeStatus, status);
    case ErrorKind::kOutputFileNotCreated:
      return onStdout("Error creating file: " + path + "\n", writeStatus, status);
    case ErrorKind::kModelFileUnopened:
      return onStdout("Error openingfile: " + path + "\n", -1, status);
    case ErrorKind::kInputFileFailed:
      return onStderr("Error opening file\n", status);
    case ErrorKind::kVocabularyFileUnopened:
      return onStderr("Error in opening file\n", status);
    case ErrorKind::kDocumentIndexUnopened:
      return onStderr("Error: Unable to open document index file.\n", status);
    case ErrorKind::kRecordFileUnopened:
      return onStdout("Error in lexical analysis: Unable to open file " + quoted(path) + "\n", 1,
                      status);
    case ErrorKind::kQueryFileUnopened:
      return onStderr("Error: cannot open query file " + quoted(path) + "\n", status);
    case ErrorKind::kTextFileUnopened:
      return onStderr("Error: cannot open " + quoted(path) + "\n", status);
    case ErrorKind::kScratchFileUnwritten:
      return onStderr("Error writing scratch file " + path + "\n", status);
    case ErrorKind::kScratchFileUnread:
      return onStderr("Error reading scratch file " + path + "\n", status);
    case ErrorKind::kFolderNotReplaced:
      return onStderr("Error: unable to replace " + quoted(path) + "\n", status);
    case ErrorKind::kFolderNotCreated:
      return onStderr("Error: unable to create directory " + quoted(path) + "\n", status);
    case ErrorKind::kSplitOutputUnwritten:
      return onStderr("Error: cannot write " + quoted(path) + "\n", status);
    case ErrorKind::kSplitFolderNotCreated:
      return onStderr("Error: cannot create directory " + quoted(path) + "\n", status);
    case ErrorKind::kCompressedInputUnread:
      return onStderr("Error: cannot read " + quoted(path) + ": " + value + "\n", status);
    case ErrorKind::kBadTermCountFile:
      return onStderr("Error: bad term count file " + quoted(path) + "\n", status);
    case ErrorKind::kBadModelSumsFile:
      return onStderr("Error: bad model sums file " + quoted(path) + "\n", status);
    case ErrorKind::kBadLongPathFile:
      return onStderr("Error: bad long-path file " + quoted(path) + "\n", status);
    case ErrorKind::kBadDocumentOriginFile:
      return onStderr("Error: bad document origin file " + quoted(path) + "\n", status);
    case ErrorKind::kBadRecordFormatFile:
      return onStderr("Error: bad record format file " + quoted(path) + "\n", status);
    case ErrorKind::kUnknownAnalysisSetting:
      return onStderr(
          "Error: unknown analysis setting " + quoted(value) + " in " + quoted(path) + "\n",
          status);
    case ErrorKind::kManifestUnopened:
      return onStderr("Error: Unable to open shard manifest " + quoted(path) + "\n", status);
    case ErrorKind::kBadManifestLine:
      return onStderr("Error: bad shard manifest line " + quoted(value) + "\n", status);
    case ErrorKind::kDamagedBinaryFile:
      return onStderr("Error: damaged " + status.name + " file " + path + ": " + value + "\n",
                      status);
    case ErrorKind::kBinaryFormatVersion:
      return onStderr("Error: " + status.name + " file " + path + " has format version " + value +
                          "; this program reads version " + std::to_string(status.count) + "\n",
                      status);
    case ErrorKind::kBinaryFromOtherBuild:
      return onStderr("Error: " + status.name + " file " + path +
                          " belongs to another build of the index (build " + value +
                          "; the index is build " + status.other + ")\n",
                      status);
    case ErrorKind::kIndexIncomplete:
      return onStderr(std::string(program) + ": the index in " + quoted(path) +
                          " is incomplete or mixed (" + value + "); run tarnix again\n",
                      status);
    case ErrorKind::kMalformedRecord:
      return onStderr("Error: malformed record in " + quoted(path) + " at line " +
                          std::to_string(status.line) + ": " + value + "\n",
                      status);
    case ErrorKind::kMalformedTopic:
      return onStderr("Error: malformed topic in " + quoted(path) + " at line " +
                          std::to_string(status.line) + ": " + value + "\n",
                      status);
    case ErrorKind::kDuplicateQueryId:
      return onStderr("Error: query id " + quoted(value) + " given twice in " + quoted(path) +
                          " at line " + std::to_string(status.line) + "\n",
                      status);
    case ErrorKind::kDuplicateRecordId:
      return onStderr("Error: duplicate record id " + quoted(value) + " in " + quoted(path) +
                          " at line " + std::to_string(status.line) + "\n",
                      status);
    case ErrorKind::kFieldsMatchNothing:
      return onStderr("Error: --fields " + value + " names nothing the records hold\n", status);
    case ErrorKind::kMalformedTextLine:
      return onStderr("Error: " + path + ":" + std::to_string(status.line) + ": malformed " +
                          status.name + " line\n",
                      status);
    case ErrorKind::kMalformedSplitLine:
      return onStderr("Error: " + path + ":" + std::to_string(status.line) + ": " + value + "\n",
                      status);
    case ErrorKind::kNoRunLines:
      return FatalError(ConsoleStream::kStderr, "", 1, quoted(path) + " holds no run lines",
                        status.kind);
    case ErrorKind::kNoQrelsLines:
      return FatalError(ConsoleStream::kStderr, "", 1, quoted(path) + " holds no qrels lines",
                        status.kind);
    case ErrorKind::kUnknownMeasure:
      return onStderr("Error: unknown measure " + quoted(value) + "\n", status);
    case ErrorKind::kBadMeasureCutoffs:
      return onStderr("Error: measure " + quoted(value) + " needs whole cutoffs from 1\n", status);
    case ErrorKind::kDocumentIndexFullOnInsert:
      return onStderr("Error: Hashing failed in document index insertion ('" + path + "')\n",
                      status);
    case ErrorKind::kDocumentIndexFullOnLookup:
      return onStderr("Error: Hashing failed in document index lookup ('" + path + "')\n", status);
    case ErrorKind::kDocumentPathTooLong:
      return onStderr("Error: document path longer than 100 bytes ('" + path + "')\n", status);
    case ErrorKind::kDocumentNotIndexed:
      return onStderr("Error: Document not found in index ('" + path + "')\n", status);
    case ErrorKind::kShardStepInputMissing:
      return onStderr(
          "Error: shard step " + quoted(value) + " needs the files of the steps before it\n",
          status);
    case ErrorKind::kNoPlannedShard:
      return onStderr("Error: the plan has no shard " + std::to_string(status.count) + "\n",
                      status);
    case ErrorKind::kShardCountChanged:
      return onStderr("Error: the collection cuts into " + std::to_string(status.count) +
                          " shards, the plan was made for " + std::to_string(status.limit) + "\n",
                      status);
    case ErrorKind::kFolderInUse:
      return onStderr(status.name + ": another " + status.name +
                          " run is using the working folder " + quoted(path) + " (pid " + value +
                          ")\n",
                      status);
    case ErrorKind::kFeedbackNeedsOneIndex:
      return onStderr("Error: --feedback needs an index of one document index, not of shards\n",
                      status);
    case ErrorKind::kScoreNeedsOneIndex:
      return onStderr(
          "Error: --score " + value + " needs an index of one document index, not of shards\n",
          status);
    case ErrorKind::kWholeOptionRefused:
      return onStderr("Error: " + status.name + " needs a whole number " +
                          wholeRangeText({status.count, status.limit}) + "\n",
                      status);
    case ErrorKind::kRealOptionRefused:
      return onStderr("Error: " + status.name + " needs a number " +
                          realRangeText({status.low, status.high}) + "\n",
                      status);
    case ErrorKind::kOptionNotPositiveInteger:
      return onStderr("Error: " + status.name + " needs a positive integer\n", status);
    case ErrorKind::kOptionNotPositive:
      return onStderr("Error: " + status.name + " needs a number greater than 0\n", status);
    case ErrorKind::kUnknownScore:
      return onStderr("Error: --score needs bm25, lm or dfr\n", status);
    case ErrorKind::kUnknownFeedback:
      return onStderr("Error: --feedback needs rm3, bo1 or default\n", status);
    case ErrorKind::kOptionNeedsFeedback:
      return onStderr("Error: " + status.name + " needs --feedback\n", status);
    case ErrorKind::kOptionNeedsBm25:
      return onStderr("Error: " + status.name + " needs --score bm25 or --feedback\n", status);
    case ErrorKind::kOptionNeedsDirichlet:
      return onStderr("Error: " + status.name + " needs --score lm\n", status);
    case ErrorKind::kOptionNeedsDfr:
      return onStderr("Error: " + status.name + " needs --score dfr\n", status);
    case ErrorKind::kCannotListen:
      return onStderr(std::string(program) + ": cannot listen on " + value + ":" +
                          std::to_string(status.count) + ": " + status.other + "\n",
                      status);
  }
  return onStderr("", status);
}

FatalError wordedError(std::string_view program, const FatalError& error) {
  return error.worded() ? error : wordedError(program, error.errorStatus());
}

int runWordedProgram(std::string_view program, const std::function<int()>& body) {
  return runProgramMain(
      program, body, [program](const ErrorStatus& status) { return wordedError(program, status); });
}

}  // namespace toolchain
