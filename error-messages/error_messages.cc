/*
 * Turns the ErrorStatus a library reports into a FatalError that holds the final message, console
 * stream, exit status, detail and kind. wordedError asks two tables in turn, wordedInputError for
 * files and their contents, then wordedRunError for index limits, shards and options. Each table
 * answers nullopt for a kind it does not word, and a kind that neither words ends with an empty
 * message and the status's detail. Nearly all rows are built by line(), which also records the
 * bare words as the reason. runWordedProgram hands this lookup to runProgramMain as a callback.
 * Nothing here keeps state between calls.
 */
#include "error-messages/error_messages.h"

#include <optional>
#include <string>
#include <utility>

#include "base/atomic_file.h"
#include "base/option_number.h"
#include "base/program_main.h"

namespace toolchain {

namespace {

// Adds the quotes only and escapes nothing: a path that itself holds a quote, such as it's, comes
// out as 'it's'.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Short names that keep the table rows readable. Standard output is used by a few file errors of
// wordedInputError only; every row of wordedRunError goes to standard error.
constexpr ConsoleStream kStdout = ConsoleStream::kStdout;
constexpr ConsoleStream kStderr = ConsoleStream::kStderr;

// The message `prefix` `words` and a newline on `stream`, ending the program
// with `exitStatus`; `words` alone are what an answer that reports the error
// gives (the search page).
FatalError line(ConsoleStream stream, int exitStatus, std::string_view prefix, std::string words,
                const ErrorStatus& status) {
  // Copies words rather than moving them, because withReason below still needs them. With prefix
  // "Error: " and words "cannot open 'a'", the message is "Error: cannot open 'a'" plus a newline,
  // while the reason is "cannot open 'a'" without either.
  std::string message = std::string(prefix) + words + "\n";
  return FatalError(stream, std::move(message), exitStatus, status.detail, status.kind)
      .withReason(std::move(words));
}

// The words before the quoted path of the errors worded "Error: <words>'<path>'"
// on standard error with exit status 1; empty for every other kind.
std::string_view quotedPathWords(ErrorKind kind) {
  // Each kind listed here also needs its case label in the shared group of wordedInputError. A
  // kind added only here is never looked up, and one added only there prints the quoted path with
  // no words before it. The results are string literals, so the returned view never dangles.
  switch (kind) {
    case ErrorKind::kQueryFileUnopened:
      return "cannot open query file ";
    case ErrorKind::kTextFileUnopened:
      return "cannot open ";
    case ErrorKind::kFolderNotReplaced:
      return "unable to replace ";
    case ErrorKind::kFolderNotCreated:
      return "unable to create directory ";
    case ErrorKind::kSplitOutputUnwritten:
      return "cannot write ";
    case ErrorKind::kSplitFolderNotCreated:
      return "cannot create directory ";
    case ErrorKind::kBadTermCountFile:
      return "bad term count file ";
    case ErrorKind::kBadModelSumsFile:
      return "bad model sums file ";
    case ErrorKind::kBadLongPathFile:
      return "bad long-path file ";
    case ErrorKind::kBadDocumentOriginFile:
      return "bad document origin file ";
    case ErrorKind::kBadRecordFormatFile:
      return "bad record format file ";
    case ErrorKind::kManifestUnopened:
      return "Unable to open shard manifest ";
    default:
      return {};
  }
}

// The words of the files that do not open, read or write, and of input that
// is not what its reader takes; nothing for the other kinds.
std::optional<FatalError> wordedInputError(std::string_view program, const ErrorStatus& status) {
  const std::string& path = status.path;
  // What value holds depends on the kind: the cause for a compressed input, the setting's name for
  // an unknown setting, the repeated id for a duplicate. Whoever fills the status must match the
  // row that reads it.
  const std::string& value = status.value;
  // A failed write ends with status 1 on a full disk and 255 otherwise.
  const int writeStatus = writeFailureStatus(status.errorNumber);
  switch (status.kind) {
    case ErrorKind::kStopwordFileUnopened:
      return line(kStdout, 1, "", "error open file:" + path, status);
    case ErrorKind::kOutputFileFailed:
      // This row and the next take their exit status from the error number, so a caller can tell a
      // full disk from other write failures. The other rows have a fixed status.
      return line(kStdout, writeStatus, "", "Error opening file: " + path, status);
    case ErrorKind::kOutputFileNotCreated:
      return line(kStdout, writeStatus, "", "Error creating file: " + path, status);
    case ErrorKind::kModelFileUnopened:
      // A program that exits with -1 is seen by a POSIX shell as 255, since only the low eight
      // bits of the status reach the parent.
      return line(kStdout, -1, "", "Error openingfile: " + path, status);
    case ErrorKind::kInputFileFailed:
      // This message and the next do not name the path; line() still passes on status.detail, the
      // only other text that goes with them.
      return line(kStderr, 1, "", "Error opening file", status);
    case ErrorKind::kVocabularyFileUnopened:
      return line(kStderr, 1, "", "Error in opening file", status);
    case ErrorKind::kDocumentIndexUnopened:
      return line(kStderr, 1, "Error: ", "Unable to open document index file.", status);
    case ErrorKind::kRecordFileUnopened:
      return line(kStdout, 1, "", "Error in lexical analysis: Unable to open file " + quoted(path),
                  status);
    case ErrorKind::kQueryFileUnopened:
    case ErrorKind::kTextFileUnopened:
    case ErrorKind::kFolderNotReplaced:
    case ErrorKind::kFolderNotCreated:
    case ErrorKind::kSplitOutputUnwritten:
    case ErrorKind::kSplitFolderNotCreated:
    case ErrorKind::kBadTermCountFile:
    case ErrorKind::kBadModelSumsFile:
    case ErrorKind::kBadLongPathFile:
    case ErrorKind::kBadDocumentOriginFile:
    case ErrorKind::kBadRecordFormatFile:
    case ErrorKind::kManifestUnopened:
      // The view becomes a std::string first so that + can join it to the quoted path. For
      // kTextFileUnopened and the path a.txt the message is "Error: cannot open 'a.txt'".
      return line(kStderr, 1, "Error: ", std::string(quotedPathWords(status.kind)) + quoted(path),
                  status);
    case ErrorKind::kScratchFileUnwritten:
      return line(kStderr, 1, "", "Error writing scratch file " + path, status);
    case ErrorKind::kScratchFileUnread:
      return line(kStderr, 1, "", "Error reading scratch file " + path, status);
    case ErrorKind::kCompressedInputUnread:
      return line(kStderr, 1, "Error: ", "cannot read " + quoted(path) + ": " + value, status);
    case ErrorKind::kUnknownAnalysisSetting:
      return line(kStderr, 1,
                  "Error: ", "unknown analysis setting " + quoted(value) + " in " + quoted(path),
                  status);
    case ErrorKind::kBadManifestLine:
      return line(kStderr, 1, "Error: ", "bad shard manifest line " + quoted(value), status);
    case ErrorKind::kDamagedBinaryFile:
      return line(kStderr, 1, "Error: ", "damaged " + status.name + " file " + path + ": " + value,
                  status);
    case ErrorKind::kBinaryFormatVersion:
      // value is the version found in the file and count the one the program reads: value "3" and
      // count 4 give "has format version 3; this program reads version 4".
      return line(kStderr, 1, "Error: ",
                  status.name + " file " + path + " has format version " + value +
                      "; this program reads version " + std::to_string(status.count),
                  status);
    case ErrorKind::kBinaryFromOtherBuild:
      // value is the build the file belongs to and other the build of the index; swapping them
      // would blame the wrong side.
      return line(kStderr, 1, "Error: ",
                  status.name + " file " + path + " belongs to another build of the index (build " +
                      value + "; the index is build " + status.other + ")",
                  status);
    case ErrorKind::kIndexIncomplete:
      // The program's name is part of the words, not the prefix, so it also shows up in the
      // reason. The program to run again is fixed text, whichever program reports the error.
      return line(kStderr, 1, "",
                  std::string(program) + ": the index in " + quoted(path) +
                      " is incomplete or mixed (" + value + "); run tarnix again",
                  status);
    case ErrorKind::kMalformedRecord:
      return line(kStderr, 1, "Error: ",
                  "malformed record in " + quoted(path) + " at line " +
                      std::to_string(status.line) + ": " + value,
                  status);
    case ErrorKind::kMalformedTopic:
      return line(kStderr, 1, "Error: ",
                  "malformed topic in " + quoted(path) + " at line " + std::to_string(status.line) +
                      ": " + value,
                  status);
    case ErrorKind::kDuplicateQueryId:
      return line(kStderr, 1, "Error: ",
                  "query id " + quoted(value) + " given twice in " + quoted(path) + " at line " +
                      std::to_string(status.line),
                  status);
    case ErrorKind::kDuplicateRecordId:
      return line(kStderr, 1, "Error: ",
                  "duplicate record id " + quoted(value) + " in " + quoted(path) + " at line " +
                      std::to_string(status.line),
                  status);
    case ErrorKind::kFieldsMatchNothing:
      return line(kStderr, 1, "Error: ", "--fields " + value + " names nothing the records hold",
                  status);
    case ErrorKind::kMalformedTextLine:
      return line(kStderr, 1, "Error: ",
                  path + ":" + std::to_string(status.line) + ": malformed " + status.name + " line",
                  status);
    case ErrorKind::kMalformedSplitLine:
      return line(kStderr, 1, "Error: ", path + ":" + std::to_string(status.line) + ": " + value,
                  status);
    case ErrorKind::kNoRunLines:
      // Bypasses line(): the message stays empty and the sentence takes the place of
      // status.detail, so this row and the next drop any detail the status carried and set no
      // reason.
      return FatalError(ConsoleStream::kStderr, "", 1, quoted(path) + " holds no run lines",
                        status.kind);
    case ErrorKind::kNoQrelsLines:
      return FatalError(ConsoleStream::kStderr, "", 1, quoted(path) + " holds no qrels lines",
                        status.kind);
    case ErrorKind::kUnknownMeasure:
      return line(kStderr, 1, "Error: ", "unknown measure " + quoted(value), status);
    case ErrorKind::kBadMeasureCutoffs:
      return line(kStderr, 1, "Error: ", "measure " + quoted(value) + " needs whole cutoffs from 1",
                  status);
    // A kind without a row falls through to wordedRunError. Because of this default, compilers do
    // not warn about a new ErrorKind that has no case here.
    default:
      return std::nullopt;
  }
}

// The words of the limits of a document index, of the build and the index,
// and of refused option values; nothing for the other kinds.
std::optional<FatalError> wordedRunError(std::string_view program, const ErrorStatus& status) {
  const std::string& path = status.path;
  const std::string& value = status.value;
  switch (status.kind) {
    case ErrorKind::kDocumentIndexFullOnInsert:
      return line(kStderr, 1,
                  "Error: ", "Hashing failed in document index insertion ('" + path + "')", status);
    case ErrorKind::kDocumentIndexFullOnLookup:
      return line(kStderr, 1, "Error: ", "Hashing failed in document index lookup ('" + path + "')",
                  status);
    case ErrorKind::kDocumentPathTooLong:
      // The 100 is fixed text, not read from the status, so it has to be changed along with the
      // limit it describes.
      return line(kStderr, 1, "Error: ", "document path longer than 100 bytes ('" + path + "')",
                  status);
    case ErrorKind::kDocumentNotIndexed:
      return line(kStderr, 1, "Error: ", "Document not found in index ('" + path + "')", status);
    case ErrorKind::kShardStepInputMissing:
      return line(kStderr, 1, "Error: ",
                  "shard step " + quoted(value) + " needs the files of the steps before it",
                  status);
    case ErrorKind::kNoPlannedShard:
      return line(kStderr, 1, "Error: ", "the plan has no shard " + std::to_string(status.count),
                  status);
    case ErrorKind::kShardCountChanged:
      // count is the number of shards the collection gives now, limit the number in the plan: 5
      // and 4 read "cuts into 5 shards, the plan was made for 4".
      return line(kStderr, 1, "Error: ",
                  "the collection cuts into " + std::to_string(status.count) +
                      " shards, the plan was made for " + std::to_string(status.limit),
                  status);
    case ErrorKind::kFolderInUse:
      // The name comes from the status, not from program, and is used twice, so the message names
      // the tool that status.name gives even when another program reports it.
      return line(kStderr, 1, "",
                  status.name + ": another " + status.name + " run is using the working folder " +
                      quoted(path) + " (pid " + value + ")",
                  status);
    case ErrorKind::kFeedbackNeedsOneIndex:
      return line(kStderr, 1,
                  "Error: ", "--feedback needs an index of one document index, not of shards",
                  status);
    case ErrorKind::kScoreNeedsOneIndex:
      return line(kStderr, 1, "Error: ",
                  "--score " + value + " needs an index of one document index, not of shards",
                  status);
    case ErrorKind::kWholeOptionRefused:
      // count and limit serve here as the lowest and highest accepted value, in that order, and
      // not as a count and its limit as in kShardCountChanged.
      return line(
          kStderr, 1, "Error: ",
          status.name + " needs a whole number " + wholeRangeText({status.count, status.limit}),
          status);
    case ErrorKind::kRealOptionRefused:
      return line(kStderr, 1, "Error: ",
                  status.name + " needs a number " + realRangeText({status.low, status.high}),
                  status);
    case ErrorKind::kOptionNotPositiveInteger:
      return line(kStderr, 1, "Error: ", status.name + " needs a positive integer", status);
    case ErrorKind::kOptionNotPositive:
      return line(kStderr, 1, "Error: ", status.name + " needs a number greater than 0", status);
    case ErrorKind::kUnknownScore:
      // The accepted names here and in the next row are fixed text, so a new score or feedback
      // model must be added by hand.
      return line(kStderr, 1, "Error: ", "--score needs bm25, lm or dfr", status);
    case ErrorKind::kUnknownFeedback:
      return line(kStderr, 1, "Error: ", "--feedback needs rm3, bo1 or default", status);
    case ErrorKind::kOptionNeedsFeedback:
      return line(kStderr, 1, "Error: ", status.name + " needs --feedback", status);
    case ErrorKind::kOptionNeedsBm25:
      return line(kStderr, 1, "Error: ", status.name + " needs --score bm25 or --feedback", status);
    case ErrorKind::kOptionNeedsDirichlet:
      return line(kStderr, 1, "Error: ", status.name + " needs --score lm", status);
    case ErrorKind::kOptionNeedsDfr:
      return line(kStderr, 1, "Error: ", status.name + " needs --score dfr", status);
    case ErrorKind::kCannotListen:
      // value and count are joined by a colon as host and port, and other gives the cause after
      // them.
      return line(kStderr, 1, "",
                  std::string(program) + ": cannot listen on " + value + ":" +
                      std::to_string(status.count) + ": " + status.other,
                  status);
    default:
      return std::nullopt;
  }
}

}  // namespace

FatalError wordedError(std::string_view program, const ErrorStatus& status) {
  // The order matters only if a kind had a row in both tables; then this one would win. At present
  // no kind does.
  if (std::optional<FatalError> worded = wordedInputError(program, status)) return *worded;
  if (std::optional<FatalError> worded = wordedRunError(program, status)) return *worded;
  // Catches every kind without a row, not just kUnspecified. The detail is then all the user can
  // read, while the kind is kept for callers that test it.
  return FatalError(kStderr, "", 1, status.detail, status.kind);
}

FatalError wordedError(std::string_view program, const FatalError& error) {
  // An error that already has words is returned unchanged, so text chosen where it was thrown is
  // not replaced by a table row.
  return error.worded() ? error : wordedError(program, error.errorStatus());
}

int runWordedProgram(std::string_view program, const std::function<int()>& body) {
  // The lambda copies the view, not the characters, so the name must outlive the run; a string
  // literal, as evaluate passes, does.
  return runProgramMain(
      program, body, [program](const ErrorStatus& status) { return wordedError(program, status); });
}

}  // namespace toolchain
