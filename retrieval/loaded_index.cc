#include "retrieval/loaded_index.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "index-binary/lexicon_image.h"
#include "index-directory/index_lexicon.h"
#include "index-directory/index_postings.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "platform/file_system.h"
#include "retrieval/trec_run_line.h"

namespace toolchain {

namespace {

// The bytes of the open stream `stream` from where it stands to its end.
std::string readStream(std::FILE* stream) {
  std::string bytes;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) bytes.append(chunk, got);
  return bytes;
}

// The bytes and identity of the file at `path`, or none when it is not there
// (or cannot be opened).
std::optional<std::string> readMark(const std::string& path, FileIdentity& identity) {
  identity = FileIdentity();
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) return std::nullopt;
  openFileIdentity(file.get(), identity);
  return readStream(file.get());
}

// The bytes of the file at `path`, or none when it is not there (or cannot
// be opened).
std::optional<std::string> readWhole(const std::string& path) {
  FileIdentity identity;
  return readMark(path, identity);
}

}  // namespace

LoadedIndex::Marks LoadedIndex::readMarks(const std::string& directory) {
  const IndexDirectory index(directory);
  Marks marks;
  marks.record = readMark(index.docsFile(BuildIdentity::kFileName), marks.recordFile);
  marks.manifest = readMark(index.shardManifest(), marks.manifestFile);
  return marks;
}

LoadedIndex::LoadedIndex(const std::string& directory, const Options& options)
    : directory_(directory) {
  // The build record and the manifest are read once: the load parses these
  // bytes, and a failed load compares them with what is there afterwards.
  const Marks before = readMarks(directory);
  Marks after;
  try {
    load(options, before);
    return;
  } catch (const FatalError&) {
    if (options.afterFailedLoad) options.afterFailedLoad();
    after = readMarks(directory);
    if (after.sameBytes(before)) {
      // A build between its last two renames (the new DIR/docs beside the
      // old manifest) takes a moment to make the second.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      after = readMarks(directory);
    }
    if (after.sameBytes(before)) throw;
    // The build is replacing the index: once its renames hold still (10 ms,
    // for at most a fifth of a second), the second attempt meets what it
    // made.
    for (int wait = 0; wait < 20; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Marks now = readMarks(directory);
      if (now.sameBytes(after)) break;
      after = std::move(now);
    }
  }
  // The load straddled a replacement of the index: once more, on what is
  // there now.
  reset();
  load(options, after);
}

void LoadedIndex::reset() {
  rows_.reset();
  ranker_.reset();
  sharded_.reset();
  thesaurus_.reset();
  postings_.reset();
  lexicon_.reset();
  for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) model_.row(r).clear();
  stopwords_ = StopwordTable();
  document_count_ = 0;
  log_document_count_ = 0.0f;
  build_.reset();
  manifest_.reset();
  size_only_.clear();
  docs_folders_.clear();
  record_format_.reset();
  origins_.clear();
  loaded_ = false;
}

void LoadedIndex::load(const Options& options, const Marks& marks) {
  const std::string& directory = directory_.root();
  // The files must be those one build wrote: checked before they are read
  // and, once they are, the record must still be the one read (a build that
  // replaced the index meanwhile renamed a new one over it).
  const std::string recordPath = directory_.docsFile(BuildIdentity::kFileName);
  if (marks.record.has_value()) {
    build_ = BuildIdentity::parse(directory, recordPath, *marks.record);
    record_file_ = marks.recordFile;
  } else if (pathExists(recordPath)) {
    // There but not readable: refused as the record's reader refuses it.
    build_ = BuildIdentity::read(directory);
  }
  // The settings are parsed before the record is checked: a bad settings
  // line is reported as such; their bytes are checked once the sizes are.
  const std::string analysisPath = directory_.docsFile(kAnalysisFile);
  const std::optional<std::string> analysisBytes = readWhole(analysisPath);
  analysis_.splitHyphens =
      analysisBytes.has_value() && IndexAnalysis::parse(analysisPath, *analysisBytes).splitHyphens;
  const bool sharded = build_.has_value()
                           ? build_->sharded
                           : marks.manifest.has_value() || pathExists(directory_.shardManifest());
  if (build_.has_value()) {
    size_only_ = sizeOnlyFiles(*build_);
    build_->check(directory, size_only_);
    if (marks.manifest.has_value()) {
      build_->checkBytes(directory, kShardManifestFile, *marks.manifest);
    }
    const std::string analysisFile = IndexDirectory::join(kDocsFolder, kAnalysisFile);
    if (analysisBytes.has_value()) {
      build_->checkBytes(directory, analysisFile, *analysisBytes);
    } else {
      checkRead(analysisFile);
    }
    if (build_->splitHyphens != analysis_.splitHyphens) {
      BuildIdentity::refuseMixed(directory, "docs/analysis is not the one its build wrote");
    }
  }
  if (sharded && options.shardsRefusedFor.has_value()) refuseShardsFor(*options.shardsRefusedFor);
  const bool feedback = options.feedback || (options.feedbackUnlessSharded && !sharded);
  if (sharded) {
    // An index of shards: its ranker loads the shards itself.
    loadVocabulary(options.loadJobs, options.verbose);
    if (options.feedback) {
      failWith({.kind = ErrorKind::kFeedbackNeedsOneIndex});
    }
    refuseShardsFor(options.scoring.kind);
    const std::string manifestPath = directory_.shardManifest();
    manifest_ = marks.manifest.has_value() ? ShardManifest::parse(manifestPath, *marks.manifest)
                                           : ShardManifest::read(manifestPath);
    sharded_.emplace(directory, *manifest_, buildIdentity(), options.shardJobs, options.verbose,
                     [this](const std::string& relative) { return readChecked(relative); });
    if (build_.has_value() && !sharded_->filesPinned()) {
      // The shards' long-path files are read when a shard is loaded, not
      // now: checked by their bytes here as every other file.
      for (const BuildIdentity::Entry& entry : build_->files) {
        const std::string_view name =
            std::string_view(entry.path).substr(entry.path.rfind('/') + 1);
        if (name == kLongPathFileName) checkRead(entry.path);
      }
    }
    document_count_ = sharded_->documentCount();
  } else {
    loadSingle(options.loadJobs, options.verbose);
  }
  if (options.indexStopwords) loadStopwords();
  if (options.documentOrigins) loadDocumentOrigins();
  checkUnchanged();
  loaded_ = true;
  // An index without terms or without documents is read as such (every
  // query finds nothing); one line says why, so the empty results are not a
  // mystery.
  thesaurus_.emplace(vocabulary());
  if (vocabulary().recordCount() == 0) {
    printDetailLine("warning: the index in '" + directory +
                    "' has no terms; no query finds anything");
  } else if (document_count_ == 0) {
    printDetailLine("warning: the index in '" + directory +
                    "' has no documents; no query finds anything");
  }
  if (options.thesaurusFile.has_value()) thesaurus_->loadThesaurus(*options.thesaurusFile);
  if (document_count_ > 0) {
    log_document_count_ = static_cast<float>(std::log(static_cast<double>(document_count_)));
  }
  if (!options.rank) return;
  if (sharded) {
    if (options.keepShards) sharded_->keepShards();
    return;
  }
  if (postings_ != nullptr) {
    ranker_.emplace(postings_, document_count_, options.bm25Parameters);
  } else {
    // Equal scores go by docno: the base name of the path, or the row number
    // for a row without one.
    std::vector<std::string> docnos;
    docnos.reserve(DocTermMatrix::kMatrixRows);
    for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) docnos.push_back(documentName(r));
    ranker_.emplace(model_, document_count_, std::move(docnos), options.bm25Parameters);
    // The postings hold all that ranking needs; the model's rows are not
    // used again.
    for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) model_.row(r).clear();
  }
  ranker_->setScoringModel(options.scoring);
  if (feedback) rows_.emplace(ranker_->postings());
}

void LoadedIndex::refuseShardsFor(ScoringModel::Kind kind) {
  if (kind == ScoringModel::Kind::kDirichlet || kind == ScoringModel::Kind::kDfr) {
    failWith({.kind = ErrorKind::kScoreNeedsOneIndex, .value = std::string(scoreName(kind))});
  }
}

bool LoadedIndex::isSharded(const std::string& directory) {
  const std::optional<BuildIdentity> build = BuildIdentity::read(directory);
  if (build.has_value()) return build->sharded;
  return pathExists(IndexDirectory(directory).shardManifest());
}

void LoadedIndex::checkUnchanged() const {
  if (!build_.has_value()) return;
  // Shards whose files the load holds open: what ranking read is what the
  // load checked, whatever has replaced the index since.
  if (loaded_ && sharded_.has_value() && sharded_->filesPinned()) return;
  // A build writes its record last, through a rename: the same file, by its
  // identity, is the same record, and nothing is read again.
  FileIdentity now;
  if (!fileIdentity(directory_.docsFile(BuildIdentity::kFileName), now) || now != record_file_) {
    const std::optional<BuildIdentity> again = BuildIdentity::read(directory_.root());
    // The whole record: a build of the same text in other shard folders has
    // the same id.
    if (!again.has_value() || !again->sameAs(*build_)) {
      BuildIdentity::refuseMixed(directory_.root(), "tarnix replaced it while it was read");
    }
  }
  // The bytes were checked as the load read them; now the sizes alone, asked
  // of the file system.
  std::vector<std::string> every;
  every.reserve(build_->files.size());
  for (const BuildIdentity::Entry& entry : build_->files) every.push_back(entry.path);
  build_->check(directory_.root(), every);
}

std::vector<std::string> LoadedIndex::sizeOnlyFiles(const BuildIdentity& build) {
  // The binary files are tied to the record by the identity in their
  // headers; the text files they stand in for are not read; the manifest and
  // the stopword table are checked from the bytes the load reads.
  std::unordered_set<std::string_view> paths;
  for (const BuildIdentity::Entry& entry : build.files) paths.insert(entry.path);
  auto listed = [&](const std::string& path) { return paths.contains(path); };
  std::vector<std::string> sizeOnly;
  for (const BuildIdentity::Entry& entry : build.files) {
    const size_t slash = entry.path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : entry.path.substr(0, slash + 1);
    const std::string_view name = std::string_view(entry.path).substr(folder.size());
    const bool standIn = (name == kVocabularyFile && listed(folder + kLexiconFile)) ||
                         (name == kModelFile && listed(folder + kPostingsFile));
    // The small files the load reads once (the analysis settings, the
    // stopword table, the record format and the records files, and the
    // long-path files the sharded ranker reads) are checked by those bytes.
    const bool readChecked = name == kAnalysisFile || name == kRecordFormatFile ||
                             name == kDocumentOriginFile || name == kHashedStopwordFile ||
                             (name == kLongPathFileName && build.sharded);
    if (name == kLexiconFile || name == kPostingsFile || readChecked ||
        entry.path == kShardManifestFile || standIn) {
      sizeOnly.push_back(entry.path);
    }
  }
  // Sorted, for checkRead's lookups.
  std::sort(sizeOnly.begin(), sizeOnly.end());
  return sizeOnly;
}

void LoadedIndex::checkRead(const std::string& path) const {
  if (!build_.has_value() || !std::binary_search(size_only_.begin(), size_only_.end(), path)) {
    return;
  }
  // A text file read after all although the record lists a binary file for
  // it: checked by its bytes as every file read is, as the record's entry of
  // it alone.
  BuildIdentity one;
  one.id = build_->id;
  for (const BuildIdentity::Entry& entry : build_->files) {
    if (entry.path == path) one.files.push_back(entry);
  }
  one.check(directory_.root());
}

uint64_t LoadedIndex::buildIdentity() const { return build_.has_value() ? build_->idValue() : 0; }

void LoadedIndex::loadSingle(int jobs, bool verbose) {
  // The vocabulary loads on a thread of its own while the document index
  // and the model are read; failures are reported in the one-thread order
  // (vocabulary, document index, model), and only the first of them.
  std::exception_ptr vocabularyFailure;
  std::exception_ptr modelFailure;
  auto readVocabulary = [&] {
    try {
      loadVocabulary(jobs, verbose);
    } catch (...) {
      vocabularyFailure = std::current_exception();
    }
  };
  auto loadModel = [&] {
    try {
      document_index_.loadDocumentIndex(directory_.docsFile(kDocumentIndexFile));
      std::string whyNot;
      postings_ = openIndexPostings(directory_.docsFolder(), buildIdentity(), whyNot);
      if (postings_ != nullptr) {
        document_count_ = static_cast<int32_t>(std::clamp<int64_t>(
            postings_->summary().modelLines, 0, std::numeric_limits<int32_t>::max()));
        return;
      }
      if (verbose) printDetailLine("ranking from the text files: " + whyNot);
      checkRead(IndexDirectory::join(kDocsFolder, kModelFile));
      document_count_ = model_.readMatrix(directory_.docsFile(kModelFile), jobs);
    } catch (...) {
      modelFailure = std::current_exception();
    }
  };
  if (jobs > 1) {
    std::thread helper(readVocabulary);
    loadModel();
    helper.join();
  } else {
    readVocabulary();
    if (!vocabularyFailure) loadModel();
  }
  if (vocabularyFailure) std::rethrow_exception(vocabularyFailure);
  if (modelFailure) std::rethrow_exception(modelFailure);
}

void LoadedIndex::loadVocabulary(int jobs, bool verbose) {
  std::string whyNot;
  lexicon_ = openIndexLexicon(directory_.docsFolder(), buildIdentity(), whyNot);
  if (lexicon_ != nullptr) {
    // The text file's reader would have warned of its short lines.
    if (lexicon_->header().skippedLines > 0) {
      VocabularyFile::warnSkippedLines(lexicon_->header().skippedLines);
    }
    return;
  }
  if (verbose) printDetailLine("reading the text vocabulary: " + whyNot);
  checkRead(IndexDirectory::join(kDocsFolder, kVocabularyFile));
  // The terms as the text file reads, in the lexicon form a lexicon file
  // holds, so that every lookup of the query side takes one path.
  const std::string path = directory_.docsFile(kVocabularyFile);
  TermTrie vocabulary;
  LexiconSource source;
  source.skippedLines = VocabularyFile::read(path, vocabulary, jobs);
  lexicon_ = LexiconFile::fromImage(buildLexiconImage(vocabulary, source), path);
}

void LoadedIndex::loadStopwords() {
  const std::string path = directory_.docsFile(kHashedStopwordFile);
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) {
    failWith({.kind = ErrorKind::kStopwordFileUnopened,
              .path = path,
              .errorNumber = errno,
              .detail = failureDetail("cannot open", path, errno) +
                        " (tarnix --trace keeps its stopword table there; index the collection "
                        "again)"});
  }
  if (build_.has_value()) {
    // Its bytes are checked against the record as they are read, then read
    // as the table from the start of the same open file.
    std::string bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
    build_->checkBytes(directory_.root(), IndexDirectory::join(kDocsFolder, kHashedStopwordFile),
                       bytes);
    std::rewind(file.get());
  }
  stopwords_ = readStopwordTable(file);
}

std::optional<std::string> LoadedIndex::readChecked(const std::string& relative) const {
  std::optional<std::string> bytes = readWhole(directory_.file(relative));
  if (build_.has_value()) {
    if (bytes.has_value()) {
      build_->checkBytes(directory_.root(), relative, *bytes);
    } else {
      // Listed but not readable: refused as the record's check refuses it.
      checkRead(relative);
    }
  }
  return bytes;
}

void LoadedIndex::loadDocumentOrigins() {
  record_format_ = readChecked(IndexDirectory::join(kDocsFolder, kRecordFormatFile));
  // Each document index's records file, in the folders the manifest the
  // load read names.
  std::vector<std::string> relative;
  if (manifest_.has_value()) {
    for (const ShardManifest::Shard& shard : manifest_->shards) {
      docs_folders_.push_back(ShardManifest::docsOf(directory_.root(), shard));
      relative.push_back(ShardManifest::relativeDocsOf(shard));
    }
  } else {
    docs_folders_.push_back(IndexDirectory::join(directory_.root(), kDocsFolder));
    relative.emplace_back(kDocsFolder);
  }
  // The records files are opened now and read when a document of their
  // folder is first shown: opening costs the same for any collection, and a
  // build that replaces the index meanwhile does not change what is read.
  // Their sizes were checked with the record; their bytes are checked as
  // they are read.
  for (const std::string& folder : relative) {
    auto origin = std::make_unique<OriginFolder>();
    origin->relative = IndexDirectory::join(folder, kDocumentOriginFile);
    origin->file = File::openRegularForReading(directory_.file(origin->relative));
    // A process without a descriptor to spare (an index of very many
    // shards) opens the file by its path when it is first asked for
    // instead; one that is listed but not readable is refused now, as the
    // record's check refuses it.
    origin->byPath = !origin->file.isOpen() && (errno == EMFILE || errno == ENFILE);
    if (!origin->file.isOpen() && !origin->byPath) checkRead(origin->relative);
    origins_.push_back(std::move(origin));
  }
}

const DocumentOriginTable& LoadedIndex::documentOrigins(size_t folder) const {
  static const DocumentOriginTable kNone;
  if (folder >= origins_.size()) return kNone;
  OriginFolder& origin = *origins_[folder];
  const std::lock_guard<std::mutex> lock(origin.mutex);
  if (!origin.table.has_value()) {
    if (origin.file.isOpen()) {
      // Read once: a failed check below fails again the same way when the
      // folder is asked for again.
      origin.bytes = readStream(origin.file.get());
      origin.file = File();
    } else if (origin.byPath) {
      origin.bytes = readWhole(directory_.file(origin.relative));
      if (!origin.bytes.has_value()) checkRead(origin.relative);
      origin.byPath = false;
    }
    if (origin.bytes.has_value()) {
      if (build_.has_value()) build_->checkBytes(directory_.root(), origin.relative, *origin.bytes);
      origin.table = DocumentOriginTable::parse(
          IndexDirectory::join(docs_folders_[folder], kDocumentOriginFile), *origin.bytes);
    } else {
      origin.table = DocumentOriginTable();
    }
    origin.bytes.reset();
  }
  return *origin.table;
}

std::string LoadedIndex::documentName(int32_t row) const {
  std::string name = runName(document_index_.slotPath(row));
  return name.empty() ? std::to_string(row) : name;
}

}  // namespace toolchain
