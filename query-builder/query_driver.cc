/*
 * Turns each query file into a weighted vector and, when a rank depth is given, into run lines.
 * The index is loaded first; then the query folder is walked twice, once to find the average query
 * length and once to weigh, write and rank each query. An index with a shard manifest is ranked by
 * sharded_ranker_, which collects queries and scores them after the second walk, while any other
 * index is ranked query by query through ranker_. Both routes end in run_lines_, which
 * writeResults stores.
 */
#include "query-builder/query_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "index-store/shard_manifest.h"
#include "platform/collection_walker.h"
#include "platform/file_system.h"
#include "platform/processor_count.h"
#include "query-builder/query_tokens.h"
#include "query-builder/trec_run_line.h"
#include "text-analysis/hashed_stopword_file.h"
#include "text-analysis/token_scanner.h"

QueryDriver::QueryDriver(MarletCommandLine commandLine)
    : command_line_(std::move(commandLine)), thesaurus_(vocabulary_) {}

void QueryDriver::loadIndex() {
  const std::string& trace = command_line_.traceName;
  vocabulary_.loadVocabulary(trace + "/docs/vocabulary");
  // The manifest decides the route for the whole run; later methods just ask whether
  // sharded_ranker_ holds a value. On the sharded route document_index_ and model_ stay unloaded,
  // so documentName is of no use there.
  if (pathExists(trace + "/" + ShardManifest::kFileName)) {
    sharded_ranker_.emplace(trace, rankingThreads());
    document_count_ = sharded_ranker_->documentCount();
  } else {
    document_index_.loadDocumentIndex(trace + "/docs/docindex");
    document_count_ = model_.readMatrix(trace + "/docs/model");
  }
  thesaurus_.loadThesaurus(command_line_.thesaurusFile);
  // The logarithm of 0 is not finite, so an empty index leaves the member as it was.
  if (document_count_ > 0) {
    log_document_count_ = static_cast<float>(std::log(static_cast<double>(document_count_)));
  }
  // Built once the document count and its logarithm are known. The average query length is still
  // missing and is set between the two walks.
  weighting_.emplace(vocabulary_, thesaurus_, document_count_, log_document_count_,
                     command_line_.irMethod, command_line_.weightMethod);
  if (command_line_.rankDepth > 0 && !sharded_ranker_.has_value()) {
    std::vector<std::string> docnos;
    docnos.reserve(DocTermMatrix::kMatrixRows);
    for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) docnos.push_back(documentName(r));
    // ranker_ must be built from the rows before they are cleared below. The names are passed by
    // row number, so entry r belongs to row r.
    ranker_.emplace(model_, document_count_, std::move(docnos));
    // The postings hold all that ranking needs; the rows are not used again.
    for (int32_t r = 0; r < DocTermMatrix::kMatrixRows; ++r) model_.row(r).clear();
  }
}

int QueryDriver::run() {
  loadIndex();
  const std::string& trace = command_line_.traceName;
  // Neither open is checked here: a vector file that did not open fails at
  // the first vector written; a query name file that did not open, or whose
  // writes failed, is reported once every other output is complete.
  vector_file_ = File::openForWriting(trace + "/queryvectors/vector.001");
  const std::string namePath = trace + "/queryname.txt";
  name_file_ = File::openForWriting(namePath);
  name_file_written_ = name_file_.isOpen();

  // The first walk just counts, because weighting needs the average over all queries before the
  // first vector is made.
  walkCollection(command_line_.highPath, [this](const std::string& path) { countQuery(path); });
  // Files without tokens count as well: lengths 4, 0 and 5 average to 3. With no files the
  // division is skipped.
  if (query_file_count_ > 0) {
    average_query_length_ = static_cast<float>(static_cast<double>(query_token_count_) /
                                               static_cast<double>(query_file_count_));
  }
  weighting_->setAverageQueryLength(average_query_length_);
  walkCollection(command_line_.highPath, [this](const std::string& path) { processQuery(path); });

  writeResults();
  writeCounts();
  // close stands on the left so that it runs even after an earlier write has failed; the flag then
  // keeps the failure.
  name_file_written_ = name_file_.close() && name_file_written_;
  vector_file_.close();
  if (!name_file_written_) {
    failOnStderr("Error: unable to write query name file '" + namePath + "'\n", 1);
  }
  return 0;
}

void QueryDriver::normalise(TokenList& tokens) {
  normaliseQueryTokens(tokens, stopwords_.table(), stem_cache_);
}

void QueryDriver::countQuery(const std::string& path) {
  TokenList tokens;
  scanFile(path, tokens);
  // Tokens are counted after normalising, so the average describes the same kind of list that
  // processQuery weighs.
  normalise(tokens);
  if (tokens.isEmpty()) {
    std::fputs("Empty\n", stdout);
  } else {
    query_token_count_ += static_cast<int64_t>(tokens.size());
  }
  ++query_file_count_;
}

void QueryDriver::processQuery(const std::string& path) {
  std::string nameLine = path;
  nameLine.push_back('\n');
  // The write comes first in the expression, so later names are still attempted after a failure.
  name_file_written_ = name_file_.write(nameLine) && name_file_written_;

  // One scan serves both lists: the query list starts as a copy of the raw
  // tokens.
  TokenList rawTokens;
  TokenList queryTokens;
  scanFile(path, rawTokens);
  copyTokens(rawTokens, queryTokens);
  normalise(queryTokens);
  const QueryVector query = weighting_->makeQueryVector(queryTokens, rawTokens, vector_file_);
  // A query with an empty vector gets no run lines, but it is still counted as processed.
  if (command_line_.rankDepth > 0 && !query.vector.empty()) rankQuery(path, query);
  ++processed_file_count_;
}

void QueryDriver::rankQuery(const std::string& path, const QueryVector& query) {
  if (sharded_ranker_.has_value()) {
    // Every shard is scored for all queries once the walk is done.
    sharded_ranker_->addQuery(runName(path), query.vector,
                              command_line_.bm25 ? query.singleTerms
                                                 : std::vector<const TermRecord*>());
    return;
  }
  const std::vector<DocumentRanker::RankedDocument> ranked =
      command_line_.bm25 ? ranker_->rankByBm25(query.singleTerms, command_line_.rankDepth)
                         : ranker_->rankByDotProduct(query.vector, command_line_.rankDepth);
  const std::string queryId = runName(path);
  const int digits = command_line_.bm25 ? kBm25ScoreDigits : kDotProductScoreDigits;
  // Ranks start at 1, as the counter is raised before each line is appended.
  int32_t rank = 0;
  for (const DocumentRanker::RankedDocument& document : ranked) {
    appendRunLine(run_lines_, queryId, documentName(document.row), ++rank, document.score, digits);
  }
}

std::string QueryDriver::documentName(int32_t row) const {
  std::string name = runName(document_index_.slotPath(row));
  // A row without a usable path is named by its number, so row 12 becomes "12" and the run line
  // keeps its document field.
  return name.empty() ? std::to_string(row) : name;
}

// An unknown count of 0 still gives one thread, and 64 processors give 16.
int QueryDriver::rankingThreads() { return std::clamp(availableProcessors(), 1, 16); }

void QueryDriver::writeResults() {
  if (sharded_ranker_.has_value() && command_line_.rankDepth > 0) {
    // The sharded lines are made here in one go, after every query has been added.
    run_lines_ = sharded_ranker_->runLines(command_line_.rankDepth, command_line_.bm25);
  }
  File results = File::openForWriting(kResultsPath);
  // The results file is written without ranking too, and is then empty. Each step runs only if the
  // one before succeeded, and a failed close counts as a failed write.
  if (!results.isOpen() || !results.write(run_lines_) || !results.close()) {
    failOnStderr("Error: Unable to create text file for query answer.\n", 1);
  }
}

void QueryDriver::writeCounts() {
  File counts =
      File::openForWriting(command_line_.traceName + "/queryvectors/query_matrix_count.txt");
  // The file holds two numbers without a line end: 50 queries and 12000 vocabulary records give
  // "50 12000".
  std::string text = std::to_string(processed_file_count_);
  text.push_back(' ');
  text += std::to_string(vocabulary_.recordCount());
  if (!counts.isOpen() || !counts.write(text) || !counts.close()) {
    failOnStdout("Error in opening document matrix count file\n", 1);
  }
}
