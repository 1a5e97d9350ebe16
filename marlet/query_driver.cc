#include "marlet/query_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/error_kind.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/progress_meter.h"
#include "concurrency/job_count.h"
#include "concurrency/ordered_pipeline.h"
#include "index-directory/index_directory.h"
#include "platform/collection_walker.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/processor_count.h"
#include "platform/terminal.h"
#include "record-input/query_source.h"
#include "retrieval/query_ranking.h"
#include "retrieval/query_tokens.h"
#include "retrieval/trec_run_line.h"
#include "text-analysis/document_feed.h"
#include "text-analysis/hashed_stopword_file.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

// Appends the tokens of the query `document` (a query file, or a query of
// a topics or TSV file) to `list`.
void scanQuery(const DocumentFeed::Document& document, const AnalysisSettings& settings,
               TokenList& list) {
  document.scan(settings,
                [&list](int32_t type, std::string_view text) { list.append(type, text, 1.0f); });
}

// Reads the whole regular file `path` into `bytes`; false when it cannot be
// opened or read.
bool readWholeFile(const std::string& path, std::string& bytes) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) return false;
  constexpr size_t kChunk = 1 << 16;
  bytes.clear();
  for (;;) {
    const size_t had = bytes.size();
    bytes.resize(had + kChunk);
    const size_t got = std::fread(bytes.data() + had, 1, kChunk, file.get());
    bytes.resize(had + got);
    if (got < kChunk) return std::ferror(file.get()) == 0;
  }
}

// Refuses the run while a tarnix run holds this working folder alone: the
// "./hashed.dat" there is then that run's scratch table, not the user's.
void refuseTarnixTable() {
  const std::optional<std::string> holder =
      FolderLock::exclusiveHolder(FolderLock::lockFileOf("tarnix", "."));
  if (!holder.has_value()) return;
  failOnStderr("marlet: a tarnix run is using the working folder '" + currentDirectory() +
                   "' (pid " + *holder + "), and the hashed.dat there is that run's own until it " +
                   "ends\n",
               1);
}

// The query vectors and names of `directory` are one marlet run's at a time,
// whatever folder the runs work in.
FolderLock lockQueryVectors(const IndexDirectory& directory) {
  FolderLock lock =
      FolderLock::tryAcquire(directory.queryVectorsLockFile(), FolderLock::Mode::kExclusive);
  if (lock.busy()) {
    failOnStderr("marlet: another marlet run is writing the query vectors of the index '" +
                     absolutePath(directory.root()) + "' (pid " + lock.holder() + ")\n",
                 1);
  }
  return lock;
}

}  // namespace

struct QueryDriver::QueryItem {
  DocumentFeed::Document document;
  size_t tokens = 0;     // counting walk: processed tokens
  std::string console;   // processing walk: messages and echoes
  QueryVector query;     // processing walk: the vector, written when not empty
  std::string runLines;  // processing walk: ranked results
};

QueryDriver::QueryDriver(MarletCommandLine commandLine)
    : command_line_(std::move(commandLine)),
      jobs_(jobCountOf(command_line_.jobs, availableProcessors())),
      scratch_(static_cast<size_t>(jobs_)) {}

void QueryDriver::loadIndex() {
  LoadedIndex::Options options;
  options.indexStopwords = indexStopwords();
  options.loadJobs = jobs_;
  // An explicit --jobs N bounds the shards' scoring too; without it they
  // are scored on up to 16 processors.
  options.shardJobs = command_line_.jobs > 0 ? jobs_ : rankingThreads();
  options.rank = command_line_.rankDepth > 0;
  options.feedback = command_line_.feedback.method != FeedbackSettings::Method::kNone;
  options.thesaurusFile = command_line_.thesaurusFile;
  options.bm25Parameters = command_line_.bm25Parameters;
  options.verbose = command_line_.verbose;
  options.scoring = command_line_.scoring;
  index_.emplace(command_line_.traceName, options);
  weighting_.emplace(index_->vocabulary(), index_->thesaurus(), index_->documentCount(),
                     index_->logDocumentCount(), command_line_.irMethod,
                     command_line_.weightMethod);
  if (index_->ranker() != nullptr && index_->rows() != nullptr) {
    feedback_.emplace(*index_->rows(), *index_->ranker(), index_->vocabulary(),
                      command_line_.feedback);
  }
}

int QueryDriver::run() {
  // A query directory that cannot be listed ends the run before anything is
  // loaded or written.
  const int listing = command_line_.queryFile.empty() ? checkDirectory(command_line_.highPath) : 0;
  if (listing != 0) {
    failOnStdout("Invalid File Handle. GetLastError reports " + std::to_string(listing) + "\n", 1,
                 failureDetail("cannot read directory", command_line_.highPath, listing));
  }
  // The index's own table is not the working folder's: a tarnix run here
  // does not touch it.
  if (!indexStopwords()) refuseTarnixTable();
  const FolderLock vectorsLock = lockQueryVectors(IndexDirectory(command_line_.traceName));
  loadIndex();
  const IndexDirectory& directory = index_->directory();
  if (!indexStopwords() && !command_line_.stopwordsGiven) warnOfOtherStopwords();
  // Each output goes to a temporary beside it and replaces the file only
  // when complete. Neither open is checked here: a vector file that did not
  // open fails at the first vector written; a query name file that did not
  // open, or whose writes failed, is reported once every other output is
  // complete.
  vector_file_ = AtomicFile::create(directory.queryVectorFile());
  const std::string namePath = directory.queryNameFile();
  name_file_ = AtomicFile::create(namePath);
  name_file_written_ = name_file_.isOpen();

  // Live progress and the closing summary, on a terminal only.
  ProgressMeter meter(terminalOrNull(stderr), terminalWidth(stderr));
  meter.startPass("counting walk", "queries", 0, 0);
  countWalk(meter);
  meter.finishPass();
  if (query_file_count_ > 0) {
    average_query_length_ = static_cast<float>(static_cast<double>(query_token_count_) /
                                               static_cast<double>(query_file_count_));
  }
  weighting_->setAverageQueryLength(average_query_length_);
  meter.startPass("query vectors", "queries", query_file_count_, 0);
  processingWalk(meter);
  meter.finishPass();

  // The vector and query name files are complete before the results file is
  // tried, as they were when they were written in place.
  name_file_written_ = name_file_.commit() && name_file_written_;
  if (!vector_file_.commit() && vector_lines_ > 0) {
    failOnStdout("Error opening file: \n", vector_file_.failureStatus(),
                 vector_file_.errorDetail());
  }
  if (noRunAskedFor()) {
    // Queries from a file are there to be ranked: a run without --rank is
    // said, and an earlier run file is left as it was rather than emptied.
    meter.eraseLine();
    std::fprintf(stderr,
                 "%s: warning: %s without --rank: no run was asked for (add --rank K); %s is "
                 "left as it was\n",
                 detailProgramName().c_str(), command_line_.topics ? "--topics" : "--queries",
                 resultsPath().c_str());
  } else {
    writeResults();
  }
  writeCounts();
  if (!name_file_written_) {
    failOnStderr("Error: unable to write query name file '" + namePath + "'\n", 1,
                 name_file_.errorDetail());
  }
  if (meter.active()) {
    char figures[96];
    std::snprintf(figures, sizeof figures, "%lld queries, %lld vectors, %.1f s; ",
                  static_cast<long long>(processed_file_count_),
                  static_cast<long long>(vector_lines_), meter.secondsSinceStart());
    std::fprintf(stderr, "marlet: %s%s\n", figures,
                 index_->ranker() != nullptr
                     ? ("results in " + resultsPath()).c_str()
                     : ("vectors in " + directory.queryVectorFile()).c_str());
  }
  return 0;
}

void QueryDriver::walkQueries(
    const std::function<void(QueryItem&, WorkerScratch&)>& work,
    const std::function<void(QueryItem&, const std::exception_ptr&)>& consume,
    ProgressMeter& meter) {
  const size_t window = documentWindow(jobs_);
  std::vector<QueryItem> items(window);
  std::unique_ptr<DocumentFeed> feed;
  // With the index's table the feed reads no "./hashed.dat": every query
  // gets the table the load read.
  const bool fromWorkingFolder = !indexStopwords();
  if (command_line_.queryFile.empty()) {
    feed = std::make_unique<DocumentFeed>(std::vector<std::string>{command_line_.highPath},
                                          fromWorkingFolder);
  } else {
    feed = std::make_unique<DocumentFeed>(
        std::make_unique<QuerySource>(
            command_line_.topics ? QuerySource::Kind::kTrecTopics : QuerySource::Kind::kTsv,
            command_line_.queryFile, command_line_.topicFields),
        fromWorkingFolder);
  }
  // A tarnix run that starts in this folder while the queries are walked
  // replaces "./hashed.dat": a table loaded then is refused.
  if (fromWorkingFolder) feed->setStopwordLoadCheck(refuseTarnixTable);
  // The index's table, lent to each query without ownership: the index
  // outlives the walk.
  const std::shared_ptr<const StopwordTable> indexTable =
      fromWorkingFolder
          ? nullptr
          : std::shared_ptr<const StopwordTable>(std::shared_ptr<void>(), &index_->stopwords());
  OrderedPipeline pipeline;
  pipeline.produce = [&](size_t slot) {
    DocumentFeed::Document& document = items[slot].document;
    if (!feed->next(document)) return false;
    if (indexTable != nullptr && document.step.isFile) document.stopwords = indexTable;
    return true;
  };
  pipeline.work = [&](size_t slot, int worker) {
    QueryItem& item = items[slot];
    if (item.document.step.isFile) work(item, scratch_[static_cast<size_t>(worker)]);
  };
  pipeline.consume = [&](size_t slot, const std::exception_ptr& failure) {
    QueryItem& item = items[slot];
    item.document.throwSourceFailure();
    if (!item.document.step.isFile) {
      reportSkipped(item.document.step.path, item.document.step.invalidHandleCode, &meter);
      return;
    }
    consume(item, failure);
  };
  pipeline.run(jobs_, window);
}

void QueryDriver::countWalk(ProgressMeter& meter) {
  const auto work = [&](QueryItem& item, WorkerScratch& scratch) {
    item.tokens = 0;
    TokenList tokens;
    scanQuery(item.document, index_->analysis(), tokens);
    if (item.document.stopwords == nullptr) return;  // the check failed
    normaliseQueryTokens(tokens, *item.document.stopwords, scratch.stems);
    item.tokens = tokens.size();
  };
  const auto consume = [&](QueryItem& item, const std::exception_ptr& failure) {
    if (failure) std::rethrow_exception(failure);
    throwStopwordFailure(item.document);
    if (command_line_.rankDepth > 0) checkRunId(item.document);
    if (item.tokens == 0) {
      meter.eraseLine();
      std::fputs("Empty\n", stdout);
      printDetailLine("query '" + item.document.step.path +
                      "' has no terms after stopword removal and stemming");
    } else {
      query_token_count_ += static_cast<int64_t>(item.tokens);
    }
    ++query_file_count_;
    meter.advance(0);
  };
  walkQueries(work, consume, meter);
}

void QueryDriver::processingWalk(ProgressMeter& meter) {
  const auto work = [&](QueryItem& item, WorkerScratch& scratch) {
    item.console.clear();
    item.query = QueryVector();
    item.runLines.clear();
    // One scan serves both lists: the query list starts as a copy of the
    // raw tokens.
    TokenList rawTokens;
    TokenList queryTokens;
    scanQuery(item.document, index_->analysis(), rawTokens);
    if (item.document.stopwords == nullptr) return;  // the check failed
    copyTokens(rawTokens, queryTokens);
    normaliseQueryTokens(queryTokens, *item.document.stopwords, scratch.stems);
    item.query = weighting_->buildQueryVector(queryTokens, rawTokens, item.console);
    if (index_->ranker() != nullptr && !item.query.vector.empty()) {
      rankQuery(item.document.step.path, item.query, scratch.ranking, item.runLines);
    }
  };
  const auto consume = [&](QueryItem& item, const std::exception_ptr& failure) {
    std::string nameLine = item.document.step.path;
    nameLine.push_back('\n');
    name_file_written_ = name_file_.write(nameLine) && name_file_written_;
    if (failure) std::rethrow_exception(failure);
    throwStopwordFailure(item.document);
    if (!item.console.empty()) {
      meter.eraseLine();
      std::fwrite(item.console.data(), 1, item.console.size(), stdout);
    }
    if (!item.query.vector.empty()) {
      if (!vector_file_.isOpen())
        failOnStdout("Error opening file: \n", vector_file_.failureStatus(),
                     vector_file_.errorDetail());
      item.query.vector.writeVectorLine(vector_file_.file(), vector_file_.path());
      ++vector_lines_;
    }
    if (index_->sharded() != nullptr && command_line_.rankDepth > 0 && !item.query.vector.empty()) {
      // Every shard is scored for all queries once the walk is done, in the
      // order the queries are kept.
      index_->sharded()->addQuery(
          runName(item.document.step.path), item.query.vector,
          command_line_.bm25 ? item.query.singleTerms : std::vector<const TermRecord*>());
    }
    run_lines_ += item.runLines;
    ++processed_file_count_;
    meter.advance(0);
  };
  walkQueries(work, consume, meter);
}

bool QueryDriver::indexStopwords() const {
  return command_line_.stopwords == MarletCommandLine::Stopwords::kIndex;
}

bool QueryDriver::noRunAskedFor() const {
  return !command_line_.queryFile.empty() && command_line_.rankDepth == 0;
}

std::string QueryDriver::resultsPath() const {
  return command_line_.outputFile.empty() ? std::string(kResultsPath) : command_line_.outputFile;
}

void QueryDriver::warnOfOtherStopwords() const {
  const std::string here = HashedStopwordFile::path();
  const std::string own = index_->directory().docsFile(kHashedStopwordFile);
  // Either table missing leaves nothing to compare: a missing ./hashed.dat
  // is reported at the first query, and an index made before it kept its
  // table has none.
  std::string hereBytes;
  std::string ownBytes;
  if (!readWholeFile(here, hereBytes) || !readWholeFile(own, ownBytes)) return;
  if (hereBytes == ownBytes) return;
  std::fprintf(stderr,
               "%s: warning: the stopword table %s differs from '%s', the one the index was "
               "built with; the queries lose the stopwords of %s\n",
               detailProgramName().c_str(), here.c_str(), own.c_str(), here.c_str());
  printDetailLine(
      "--stopwords index analyses the queries with the index's table, as its "
      "documents were; --stopwords here keeps " +
      here + " without this warning");
}

void QueryDriver::throwStopwordFailure(const DocumentFeed::Document& document) const {
  try {
    document.throwStopwordFailure();
  } catch (const FatalError& error) {
    if (error.kind() != ErrorKind::kStopwordFileUnopened) throw;
    // A second detail line: the index may hold the table itself.
    throw error.withDetail(error.detail() + "\n" + detailProgramName() +
                           ": or run marlet with --stopwords index, which takes the table the "
                           "index was built with ('" +
                           index_->directory().docsFile(kHashedStopwordFile) + "')");
  }
}

void QueryDriver::checkRunId(const DocumentFeed::Document& document) {
  // Where the query stands: its line in a query file, else its path.
  const auto where = [](const std::string& name, int64_t line) {
    return "'" + name + "'" + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
  };
  const std::string& name = document.step.path;
  const int64_t line = document.origin.line;
  const auto [earlier, added] = run_ids_.try_emplace(runName(name), name, line);
  if (added) return;
  const std::string of = document.origin.file.empty() ? "" : " of '" + document.origin.file + "'";
  failOnStderr("Error: queries " + where(earlier->second.first, earlier->second.second) + " and " +
                   where(name, line) + of + " have the same run id '" + earlier->first +
                   "'; rename one\n",
               1);
}

void QueryDriver::rankQuery(const std::string& path, const QueryVector& query,
                            DocumentRanker::Scratch& scratch, std::string& lines) const {
  const QueryRanking ranking = rankQueryDocuments(
      *index_->ranker(), scratch, query, command_line_.scoring.kind, command_line_.rankDepth,
      feedback_.has_value() ? &*feedback_ : nullptr, command_line_.feedback);
  const std::string queryId = runName(path);
  const std::string_view tag =
      command_line_.runTag.empty() ? ranking.tag : std::string_view(command_line_.runTag);
  int32_t rank = 0;
  for (const DocumentRanker::RankedDocument& document : ranking.documents) {
    appendRunLine(lines, queryId, index_->documentName(document.row), ++rank, document.score,
                  ranking.scoreDigits, tag);
  }
}

int QueryDriver::rankingThreads() { return std::clamp(availableProcessors(), 1, 16); }

void QueryDriver::writeResults() {
  if (index_->sharded() != nullptr && command_line_.rankDepth > 0) {
    run_lines_ = index_->sharded()->runLines(
        command_line_.rankDepth, command_line_.bm25, command_line_.bm25Parameters,
        command_line_.runTag.empty() ? kRunTag : std::string_view(command_line_.runTag));
    // The shards were read just now: they must still be the loaded build's.
    index_->checkUnchanged();
  }
  AtomicFile results = AtomicFile::create(resultsPath());
  if (!results.write(run_lines_) || !results.commit()) {
    std::string detail = results.errorDetail();
    if (results.errorCode() == ENOENT && command_line_.outputFile.empty()) {
      detail += " (the folder ../tovrin beside the working directory must exist)";
    }
    failOnStderr("Error: Unable to create text file for query answer.\n", 1, std::move(detail));
  }
}

void QueryDriver::writeCounts() {
  const std::string path = index_->directory().queryMatrixCountFile();
  std::string text = std::to_string(processed_file_count_);
  text.push_back(' ');
  text += std::to_string(index_->vocabulary().recordCount());
  std::string detail;
  if (!writeFileAtomically(path, text, detail)) {
    failOnStdout("Error in opening document matrix count file\n", 1, std::move(detail));
  }
}

}  // namespace toolchain
