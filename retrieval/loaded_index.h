// LoadedIndex is an index directory (index-directory/index_directory.h) opened
// for ranking: the vocabulary, and either the document index and model of
// one document index or the sharded ranker of an index cut into shards, N
// and ln N, the docno of every row, the document ranker and, for feedback,
// the model's rows. marlet and search open their index through it; what
// differs between them is a field of LoadedIndex::Options.
//
// The steps, in this order (each one's failure ends the load with the
// reader's own message, stream and status):
//   0. the build identity DIR/docs/build when there is one
//      (index-directory/build_identity.h): every file it lists must have its
//      size, the analysis settings must match, and its layout (one document
//      index or shards) decides the next steps. The small files it lists
//      are checked by their bytes, read once: the manifest, the analysis
//      settings, the stopword table, the record format file (step 3a) and
//      the shards' long-path files from what the load reads of them; the
//      records files by their size at open and by their bytes when first
//      read (step 3a); the record format and records files by their size
//      alone without step 3a (marlet does not read them); the binary files
//      by the identity in their headers, and the text files they stand in for
//      (DIR/docs/vocabulary, a model) are not read. After step 3 the record
//      must still be the file read (a build that replaced the index
//      meanwhile renamed another over it) and every file must have its size
//      (asked of the file system; no file is read again);
//   1. the analysis settings DIR/docs/analysis (queries are analysed as the
//      documents were), read once and checked by their bytes;
//   2. with shards (the build identity's layout, or without one, a shard
//      manifest DIR/shards): the vocabulary, then (refused with
//      feedback, query likelihood or InL2) the manifest and every shard's
//      postings file (or, when it has none that belongs to it, its model),
//      measured; without one: the vocabulary, DIR/docs/docindex and the
//      postings file DIR/docs/postings when it belongs to the index, else the
//      model DIR/docs/model, failures reported in that order (the vocabulary
//      loads on a thread of its own when options.loadJobs > 1). A postings
//      file is mapped, not read; a damaged one is refused
//      (index-binary/postings_file.h). The vocabulary is the lexicon file
//      DIR/docs/lexicon, mapped, when it belongs to DIR/docs/vocabulary
//      (index-directory/index_lexicon.h; a damaged one is refused), else
//      DIR/docs/vocabulary read and made into the same lexicon in memory;
//   3. with options.indexStopwords: the stopword table DIR/docs/hashed.dat;
//      then, for an index without terms or without documents, one warning
//      line on standard error ("<program>: warning: the index in '<DIR>' has
//      no terms; no query finds anything", or "no documents");
//   3a. with options.documentOrigins: the record format file
//      DIR/docs/recordformat, read once and its bytes checked against the
//      build record, and the records file of every docs folder (one, or one
//      per shard) opened and held open for the document pages (or, with no
//      descriptor to spare, opened by its path later): each is read once,
//      its bytes checked against the build record, when a document of its
//      folder is first asked for (documentOrigins), so that opening the
//      index costs the same for a collection of any size;
//   4. with options.thesaurusFile: the thesaurus;
//   5. with options.rank: for one document index the ranker (and, with
//      feedback, the rows), after which the model's rows are cleared; for
//      shards, with options.keepShards, every shard loaded and kept.
#ifndef RETRIEVAL_LOADED_INDEX_H_
#define RETRIEVAL_LOADED_INDEX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "index-binary/lexicon_file.h"
#include "index-binary/postings_file.h"
#include "index-binary/vocabulary_view.h"
#include "index-directory/build_identity.h"
#include "index-directory/document_origin_table.h"
#include "index-directory/index_analysis.h"
#include "index-directory/index_directory.h"
#include "index-directory/shard_manifest.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "platform/file_system.h"
#include "ranking/bm25_parameters.h"
#include "ranking/document_ranker.h"
#include "ranking/scoring_model.h"
#include "retrieval/document_rows.h"
#include "retrieval/sharded_ranker.h"
#include "retrieval/thesaurus.h"
#include "text-analysis/analysis_settings.h"
#include "text-analysis/stopword_table.h"

namespace toolchain {

class LoadedIndex {
 public:
  struct Options {
    // Threads reading the vocabulary and the model of one document index.
    int loadJobs = 1;
    // Threads measuring, loading and scoring the shards of a sharded index.
    int shardJobs = 1;
    // Build the ranker (one document index) or allow keepShards (shards).
    bool rank = true;
    // Feedback will be asked for: a sharded index is refused ("Error:
    // --feedback needs an index of one document index, not of shards\n",
    // standard error, status 1) and, when ranking, the rows are kept.
    bool feedback = false;
    // Load every shard once at the start (search) rather than per run.
    bool keepShards = false;
    // Read the stopword table the index was built with (DIR/docs/hashed.dat);
    // when absent the load fails with "error open file:<path>\n" on standard
    // output, status 1, and a hint in the detail line.
    bool indexStopwords = false;
    // The thesaurus file; none is loaded when absent.
    std::optional<std::string> thesaurusFile;
    // The BM25 parameters of the ranker.
    Bm25Parameters bm25Parameters;
    // Say on standard error (once each) when the index is ranked from its
    // text files because it has no postings file that belongs to it, and
    // when its vocabulary is read from the text file because it has no
    // lexicon file that belongs to it.
    bool verbose = false;
    // The score and the query likelihood and InL2 parameters of the ranker;
    // query likelihood and InL2 refuse a sharded index ("Error: --score lm
    // needs an index of one document index, not of shards\n", standard
    // error, status 1).
    ScoringModel scoring;
    // Keep the rows, as feedback does, when the index is one document
    // index; an index of shards is then loaded without them, not refused.
    bool feedbackUnlessSharded = false;
    // The score the caller will rank with: an index of shards is refused for
    // it as for options.scoring (refuseShardsFor), before its vocabulary is
    // read.
    std::optional<ScoringModel::Kind> shardsRefusedFor;
    // Read the record format file and every docs folder's records file
    // (step 3a): search shows documents from them.
    bool documentOrigins = false;
    // Called when a load has failed, before the index is looked at again to
    // tell whether a build replaced it meanwhile: a test stands in here for
    // the step of a build that a real reader's load would straddle.
    std::function<void()> afterFailedLoad;
  };

  // Opens the index directory `directory` (as the user gave it) with
  // `options`. A load that fails while a build replaces the index (its
  // build record or manifest changes during the load, or within a tenth of a
  // second after it failed) is tried once more once the build's renames
  // hold still, so that a reader gets the old index or the new one. Fatal
  // conditions as listed above.
  LoadedIndex(const std::string& directory, const Options& options);
  LoadedIndex(const LoadedIndex&) = delete;
  LoadedIndex& operator=(const LoadedIndex&) = delete;

  // True when `directory` holds an index of shards: as its build identity
  // says, or (an index without one) when it holds a shard manifest.
  static bool isSharded(const std::string& directory);
  // For an index of shards: fails as options.scoring describes when `kind`
  // is query likelihood or InL2, which only one document index offers.
  static void refuseShardsFor(ScoringModel::Kind kind);

  // Ends the run with the mixed-index error (BuildIdentity::refuseMixed)
  // when the index has a build identity and it, or a file it lists, is no
  // longer what the load found: callers that read shard files after the
  // load (ranking a sharded index) call it once they are done. Nothing to
  // check once loaded when the shards' files are pinned
  // (ShardedRanker::filesPinned).
  void checkUnchanged() const;

  const IndexDirectory& directory() const { return directory_; }
  // The build record the load checked the index against; null for an index
  // made before builds recorded themselves.
  const BuildIdentity* build() const { return build_.has_value() ? &*build_ : nullptr; }
  // The manifest of an index of shards (null for one document index), as
  // the load read it.
  const ShardManifest* manifest() const { return manifest_.has_value() ? &*manifest_ : nullptr; }
  // How the index's documents were analysed (DIR/docs/analysis): queries
  // are scanned with these settings.
  const AnalysisSettings& analysis() const { return analysis_; }
  // The index's terms: the mapped lexicon file, or the lexicon made at open
  // from the vocabulary's text file.
  VocabularyView vocabulary() const { return VocabularyView(*lexicon_); }
  const Thesaurus& thesaurus() const { return *thesaurus_; }
  // With options.documentOrigins, the docs folder of each document index:
  // DIR/docs, or each shard's in the manifest's order (none without).
  const std::vector<std::string>& docsFolders() const { return docs_folders_; }
  // The bytes of DIR/docs/recordformat as step 3a read them; none when the
  // index has no such file (or without options.documentOrigins).
  const std::optional<std::string>& recordFormatBytes() const { return record_format_; }
  // The path of DIR/docs/recordformat, as messages name it.
  std::string recordFormatPath() const { return directory_.docsFile(kRecordFormatFile); }
  // The records file of docs folder `folder` (below docsFolders().size()),
  // read from the file step 3a opened the first time it is asked for,
  // checked by its bytes against the build record and parsed; an empty
  // table when that folder has none, or without options.documentOrigins.
  // Its failures then, and again whenever it is asked for once more: the
  // mixed-index error (BuildIdentity::checkBytes) for bytes other than the
  // record's, DocumentOriginTable::parse's for a damaged table. May be asked
  // on several threads at once.
  const DocumentOriginTable& documentOrigins(size_t folder) const;
  // The index's stopword table (empty unless options.indexStopwords).
  const StopwordTable& stopwords() const { return stopwords_; }
  // The document index of one document index (empty for shards).
  const DocumentIndex& documentIndex() const { return document_index_; }

  // N: lines of the model file (of all shards' model files).
  int32_t documentCount() const { return document_count_; }
  // ln N in single precision, 0 for N = 0.
  float logDocumentCount() const { return log_document_count_; }

  // The docno of row `row` of one document index: the base name of its
  // document's path, or the row number when the row has no path.
  std::string documentName(int32_t row) const;

  // The ranker of one document index; null for shards or without rank.
  DocumentRanker* ranker() { return ranker_.has_value() ? &*ranker_ : nullptr; }
  const DocumentRanker* ranker() const { return ranker_.has_value() ? &*ranker_ : nullptr; }
  // The model's rows, kept for feedback; null when not kept.
  const DocumentRows* rows() const { return rows_.has_value() ? &*rows_ : nullptr; }
  // The sharded ranker; null for one document index.
  ShardedRanker* sharded() { return sharded_.has_value() ? &*sharded_ : nullptr; }
  const ShardedRanker* sharded() const { return sharded_.has_value() ? &*sharded_ : nullptr; }

 private:
  // The build record and the manifest as one look at the directory found
  // them: their bytes (none for a file that is not there) and which files
  // they were.
  struct Marks {
    std::optional<std::string> record;
    FileIdentity recordFile;
    std::optional<std::string> manifest;
    FileIdentity manifestFile;
    bool sameBytes(const Marks& other) const {
      return record == other.record && manifest == other.manifest;
    }
  };
  static Marks readMarks(const std::string& directory);
  // The files of `build` checked by their size alone (see step 0), sorted.
  static std::vector<std::string> sizeOnlyFiles(const BuildIdentity& build);
  // Checks by its bytes the listed file `path` that the load reads although
  // it was left to its size (a text file whose binary file did not serve).
  void checkRead(const std::string& path) const;
  // One attempt at the load, from the record and manifest in `marks`: what
  // the constructor promises.
  void load(const Options& options, const Marks& marks);
  // Drops what a failed load read, for another attempt.
  void reset();
  void loadSingle(int jobs, bool verbose);
  // Maps the lexicon file, or reads the text vocabulary when there is none
  // that belongs to it.
  void loadVocabulary(int jobs, bool verbose);
  void loadStopwords();
  // Reads the analysis settings DIR/docs/analysis, checked by their bytes.
  void loadAnalysis();
  // Reads the record format file and every docs folder's records file
  // (step 3a).
  void loadDocumentOrigins();
  // The bytes of the file `relative` (a path relative to DIR, as the build
  // record lists it), read once and checked against the record; none when
  // it is not there or cannot be opened.
  std::optional<std::string> readChecked(const std::string& relative) const;
  // The id the index's binary files must carry: its build record's, 0
  // without one.
  uint64_t buildIdentity() const;

  IndexDirectory directory_;
  std::optional<BuildIdentity> build_;
  // The record's file as read, and the files it lists that are checked by
  // their size alone.
  FileIdentity record_file_;
  std::vector<std::string> size_only_;
  std::optional<ShardManifest> manifest_;
  AnalysisSettings analysis_;
  std::unique_ptr<LexiconFile> lexicon_;
  DocumentIndex document_index_;
  DocTermMatrix model_;
  std::shared_ptr<const PostingsFile> postings_;
  std::optional<Thesaurus> thesaurus_;
  StopwordTable stopwords_;
  std::vector<std::string> docs_folders_;
  std::optional<std::string> record_format_;
  // The records file of one docs folder: open until first asked for, with
  // its path as the record lists it; its bytes while they are checked and
  // parsed; then the table parsed from them (all under the folder's own
  // mutex, so that the tables of several folders are read at once).
  struct OriginFolder {
    std::mutex mutex;
    File file;
    // True when the file could not be held open for want of descriptors:
    // it is opened by its path when first asked for.
    bool byPath = false;
    std::string relative;
    std::optional<std::string> bytes;
    std::optional<DocumentOriginTable> table;
  };
  std::vector<std::unique_ptr<OriginFolder>> origins_;
  int32_t document_count_ = 0;
  float log_document_count_ = 0.0f;
  std::optional<DocumentRanker> ranker_;
  std::optional<DocumentRows> rows_;
  std::optional<ShardedRanker> sharded_;
  // True once the load has checked what it read.
  bool loaded_ = false;
};

}  // namespace toolchain

#endif  // RETRIEVAL_LOADED_INDEX_H_
