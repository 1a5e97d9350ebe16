// ErrorKind says what condition an ErrorStatus (error_status.h) reports. A
// program words each kind into its message (error-messages/), and a caller
// that handles one kind itself (adds advice to it, goes another way) tells it
// by its kind, never by the words of a message. A worded error that program
// code throws with its own text is of no particular kind.
#ifndef BASE_ERROR_KIND_H_
#define BASE_ERROR_KIND_H_

namespace toolchain {

enum class ErrorKind {
  kUnspecified,  // worded by the program code that threw it

  // Files that do not open, read or write. `path` is the file; a write's
  // errno (`errorNumber`) decides the exit status.
  kStopwordFileUnopened,    // a stopword list or table that does not open
  kOutputFileFailed,        // an output file that cannot be opened or written
  kOutputFileNotCreated,    // an index output file that cannot be created or written
  kModelFileUnopened,       // a model or vector file that does not open for reading
  kInputFileFailed,         // an index input file that does not open or read
  kVocabularyFileUnopened,  // the vocabulary file does not open
  kDocumentIndexUnopened,   // the document index file does not open
  kRecordFileUnopened,      // a collection file that does not open
  kQueryFileUnopened,       // a query or topic file that does not open
  kTextFileUnopened,        // a run, qrels or collection text file that does not open
  kScratchFileUnwritten,    // the token scratch file cannot be written
  kScratchFileUnread,       // the token scratch file cannot be read back
  kFolderNotReplaced,       // an index folder or file that cannot take the new one's place
  kFolderNotCreated,        // an index folder that cannot be made
  kSplitOutputUnwritten,    // a split collection's file that cannot be written
  kSplitFolderNotCreated,   // a split collection's folder that cannot be made
  kCompressedInputUnread,   // a compressed file that does not read; `value` says why

  // Input that is not what its reader takes. `path` is the file, `line` the
  // line when there is one, `value` what is wrong when the text says it.
  kBadTermCountFile,
  kBadModelSumsFile,
  kBadLongPathFile,
  kBadDocumentOriginFile,
  kBadRecordFormatFile,
  kUnknownAnalysisSetting,  // `value`: the setting
  kManifestUnopened,        // the shard manifest does not open
  kBadManifestLine,         // `value`: the line
  kDamagedBinaryFile,       // `name`: the file kind, `value`: what is damaged
  kBinaryFormatVersion,     // `name`: the file kind, `value`: its version, `count`: the one read
  kBinaryFromOtherBuild,    // `name`: the file kind, `value`: its build, `other`: the index's
  kIndexIncomplete,         // `path`: the index folder, `value`: why
  kMalformedRecord,         // `value`: what is wrong
  kMalformedTopic,          // `value`: what is wrong
  kDuplicateQueryId,        // `value`: the id
  kDuplicateRecordId,       // `value`: the id
  kFieldsMatchNothing,      // `value`: the field names, comma-separated
  kMalformedTextLine,       // `name`: the line kind (run, qrels)
  kMalformedSplitLine,      // `value`: what is wrong
  kNoRunLines,
  kNoQrelsLines,
  kUnknownMeasure,     // `value`: the measure as given
  kBadMeasureCutoffs,  // `value`: the measure as given

  // Beyond one document index: its 30011 slots, its 100-byte names.
  // `path` is the document.
  kDocumentIndexFullOnInsert,
  kDocumentIndexFullOnLookup,
  kDocumentPathTooLong,

  // The build and the index it makes or reads.
  kDocumentNotIndexed,     // `path`: a document the walk met again but pass 1 did not
  kShardStepInputMissing,  // `value`: the step
  kNoPlannedShard,         // `count`: the shard asked for
  kShardCountChanged,      // `count`: the shards now, `limit`: the shards planned
  kFolderInUse,            // `name`: the program, `path`: the folder, `value`: its pid
  kFeedbackNeedsOneIndex,  // --feedback on an index of shards
  kScoreNeedsOneIndex,     // `value`: the score on an index of shards
  kCannotListen,           // `value`: the address, `count`: the port, `other`: why

  // Options whose value is refused; `name` is the option. The detail line
  // names the range and what was given.
  kWholeOptionRefused,        // not a whole number from `count` to `limit`
  kRealOptionRefused,         // not a number from `low` to `high`
  kOptionNotPositiveInteger,  // a count option without a whole number in its range
  kOptionNotPositive,         // not a number greater than 0
  kUnknownScore,              // --score without bm25, lm or dfr
  kUnknownFeedback,           // --feedback without rm3, bo1 or default
  kOptionNeedsFeedback,       // a feedback figure without --feedback
  kOptionNeedsBm25,           // a BM25 figure without --score bm25 or --feedback
  kOptionNeedsDirichlet,      // a query-likelihood figure without --score lm
  kOptionNeedsDfr,            // an InL2 figure without --score dfr
};

// True for the kinds beyond one document index, which a build that can cut
// the collection into shards tells apart from other failures.
constexpr bool isCapacityKind(ErrorKind kind) {
  return kind == ErrorKind::kDocumentIndexFullOnInsert ||
         kind == ErrorKind::kDocumentIndexFullOnLookup || kind == ErrorKind::kDocumentPathTooLong;
}

}  // namespace toolchain

#endif  // BASE_ERROR_KIND_H_
