// QueryDriver is the whole of a marlet run: it loads the index files of a
// trace directory and the thesaurus, walks the query directory twice (a
// counting walk that measures the mean query length, then a processing walk
// that builds and writes one vector per query), and writes the query name
// file, the results file and the count file. With "--rank K" it also ranks
// the model's documents for every query whose vector is written and keeps
// the run lines until the results file is written after the processing walk;
// with "--feedback" it ranks a second time over the query expanded from the
// best documents of the first ranking.
//
// Files, with T = traceName as given (suffixes appended without a separator):
//   read:    T/docs/vocabulary, T/docs/docindex, T/docs/model, T/docs/analysis
//            (when present: how the documents were analysed), thesaurusFile,
//            ./hashed.dat (stopword removal; with "--stopwords index"
//            T/docs/hashed.dat instead, and without it T/docs/hashed.dat is
//            compared with ./hashed.dat), every readable file below highPath;
//   written: T/queryvectors/vector.001 (one vector line per non-empty query),
//            T/queryname.txt (every query path as walked),
//            ../tovrin/trel-results.txt or "--output FILE" (empty, or the run
//            lines; not written for queries of a file without "--rank"),
//            T/queryvectors/query_matrix_count.txt ("Q T": query files and
//            vocabulary terms, no newline).
// The directories are not created. Every output is written to a temporary
// beside it and renamed over it when complete (base/atomic_file.h): a run
// that fails leaves each output as it was, except that the vector and query
// name files are complete before the results file is tried.
//
// On a terminal, standard error shows a live progress line for each walk
// and a summary at the end.
//
// An index directory with a shard manifest T/shards (a collection built in
// shards, index-directory/shard_manifest.h) is read through the manifest: the
// vocabulary is T/docs/vocabulary as always, N is the number of lines of all
// the shards' model files, and ranking scores every shard and merges them
// (sharded_ranker.h).
//
// One object per run; the loaded structures live as long as it does.
#ifndef QUERY_BUILDER_QUERY_DRIVER_H_
#define QUERY_BUILDER_QUERY_DRIVER_H_

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/progress_meter.h"
#include "index-model/sparse_vector.h"
#include "marlet/marlet_command_line.h"
#include "ranking/document_ranker.h"
#include "retrieval/loaded_index.h"
#include "retrieval/query_vector.h"
#include "retrieval/query_weighting.h"
#include "retrieval/relevance_feedback.h"
#include "text-analysis/document_feed.h"
#include "text-analysis/hashed_stopword_file.h"
#include "text-analysis/stem_cache.h"
#include "text-analysis/token_list.h"

namespace toolchain {

class QueryDriver {
 public:
  // The results file, relative to the working directory.
  static constexpr const char* kResultsPath = "../tovrin/trel-results.txt";

  // `commandLine` must hold the five arguments (help false).
  explicit QueryDriver(MarletCommandLine commandLine);
  QueryDriver(const QueryDriver&) = delete;
  QueryDriver& operator=(const QueryDriver&) = delete;

  // Runs the whole sequence and returns the exit status 0. Fatal conditions
  // throw FatalError with the message, stream and status of the failing
  // step (and a detail line saying what and where): a query directory that
  // cannot be listed ("Invalid File Handle. GetLastError reports <code>\n",
  // stdout, 1, before anything is loaded); a tarnix run that holds the
  // working folder alone, whose "./hashed.dat" is its scratch table ("marlet:
  // a tarnix run is using the working folder '<absolute folder>' (pid N), and
  // the hashed.dat there is that run's own until it ends\n", stderr, 1, at
  // the start or when the table changed during the run); another marlet run
  // writing T/queryvectors ("marlet: another marlet run is writing the query
  // vectors of the index '<absolute T>' (pid N)\n", stderr, 1, before
  // anything is loaded; the lock T/queryvectors/writer.lock is held to the
  // end); a missing vocabulary ("Error in opening file\n", stderr,
  // 1), document index ("Error: Unable to open document index file.\n", stderr, 1) or model ("Error
  // openingfile: <path>\n", stdout, -1); a missing
  // "./hashed.dat" at the first query ("error open file:./hashed.dat\n",
  // stdout, 1); a query file the scanner cannot open; a vector file that
  // cannot be written ("Error opening file: \n", stdout, -1, or 1 for a full
  // disk); a results file
  // that cannot be created ("Error: Unable to create text file for query
  // answer.\n", stderr, 1); a count file that cannot be created ("Error in
  // opening document matrix count file\n", stdout, 1).
  int run();

  // One query of a walk and what working on it gave.
  struct QueryItem;
  // What one worker keeps between queries.
  struct WorkerScratch {
    StemCache stems;
    DocumentRanker::Scratch ranking;
  };

 private:
  void loadIndex();
  // The counting walk: the processed tokens of every query are added to the
  // token total; a query without any prints "Empty\n" on standard output
  // and a detail line naming it. Each query done advances `meter`.
  void countWalk(ProgressMeter& meter);
  // The processing walk: per query, its path goes to the query name file,
  // its vector is built and written and, when ranking, its run lines kept.
  void processingWalk(ProgressMeter& meter);
  // Walks the query directory through the ordered pipeline: `work` runs for
  // every query file on one of the workers, with that worker's scratch;
  // `consume` then takes the file on the calling thread, in walk order, with
  // the failure its work threw (if any). Entries that are not readable files
  // are reported in their place (erasing the line of `meter` first) and
  // reach neither.
  void walkQueries(const std::function<void(QueryItem&, WorkerScratch&)>& work,
                   const std::function<void(QueryItem&, const std::exception_ptr&)>& consume,
                   ProgressMeter& meter);
  // The run lines of `query` (of the file at `path`), appended to `lines`.
  void rankQuery(const std::string& path, const QueryVector& query,
                 DocumentRanker::Scratch& scratch, std::string& lines) const;
  // With --rank: refuses a query whose run id (runName of its name) an
  // earlier query of the walk has, since the run would merge the two:
  // "Error: queries '<first>' (line <n>) and '<second>' (line <m>) of
  // '<file>' have the same run id '<id>'; rename one\n" (the lines and file
  // for the queries of a query file), standard error, status 1.
  void checkRunId(const DocumentFeed::Document& document);
  // "--stopwords index": the queries lose the stopwords of the index's own
  // table, and "./hashed.dat" is not read.
  bool indexStopwords() const;
  // Queries from a topics or TSV file without "--rank": the run file is not
  // written, and a warning says so.
  bool noRunAskedFor() const;
  // The run file: "--output FILE", else kResultsPath.
  std::string resultsPath() const;
  // When "./hashed.dat" and the index's DIR/docs/hashed.dat both exist and
  // their bytes differ: a warning naming both on standard error, and a
  // detail line naming "--stopwords". Silent when either cannot be read.
  void warnOfOtherStopwords() const;
  // Throws the stopword failure of `document`, if any; one of a missing
  // "./hashed.dat" gets a second detail line naming "--stopwords index".
  void throwStopwordFailure(const DocumentFeed::Document& document) const;
  void writeResults();
  // Threads that score the shards of a sharded index without --jobs: the
  // processors this process may use, at most 16 (each holds one shard).
  static int rankingThreads();
  void writeCounts();

  MarletCommandLine command_line_;
  // The index directory, opened for ranking when the walks begin.
  std::optional<LoadedIndex> index_;
  // Threads of the run; both walks work on that many queries at once and
  // write in walk order.
  int jobs_ = 1;
  std::vector<WorkerScratch> scratch_;  // one per worker
  std::optional<QueryWeighting> weighting_;
  // With "--feedback" and "--rank": the expansion over the index's rows.
  std::optional<RelevanceFeedback> feedback_;

  int64_t query_file_count_ = 0;      // files of the counting walk
  int64_t processed_file_count_ = 0;  // files of the processing walk
  int64_t query_token_count_ = 0;     // processed tokens over the counting walk
  float average_query_length_ = 0.0f;

  AtomicFile vector_file_;
  AtomicFile name_file_;
  int64_t vector_lines_ = 0;  // non-empty query vectors written
  // False once the query name file failed to open or to take a write.
  bool name_file_written_ = false;
  std::string run_lines_;  // ranked results, written after the processing walk
  // With --rank: each run id of the counting walk, with the name and line
  // of the query that has it.
  std::unordered_map<std::string, std::pair<std::string, int64_t>> run_ids_;
};

}  // namespace toolchain

#endif  // QUERY_BUILDER_QUERY_DRIVER_H_
