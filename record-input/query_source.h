// QuerySource hands marlet's walks the queries of one file in place of a
// query directory: a TREC topics file or a TSV file of qid<TAB>text lines
// (either may be compressed, compressed_input.h). Each query is a document
// named by its query id, its text in memory, scanned as a query file of
// that text would be.
//
// A TREC topics file holds <top> ... </top> topics; inside, the sections
// <num>, <title>, <desc> and <narr> each run up to the next tag (closing
// tags are allowed, not needed). The id is the <num> text without a leading
// "Number:"; the text is the sections `fields` names, in that order, each
// without its leading "Description:", "Narrative:" or "Topic:" label and
// joined by newlines.
//
// Either file is read in blocks, one query at a time, so memory holds the
// query being read and never the whole file; a topic longer than 1 GB is
// malformed.
//
// A failure (the file cannot be opened, a malformed topic or line, a query
// id given twice) is handed out at its place among the queries as a document with sourceFailure
// set: "Error: cannot open query file '<path>'\n" (standard error, status 1), "Error: malformed
// topic in '<path>' at line <n>: <what>\n", "Error: malformed record in '<path>' at line <n>:
// <what>\n" (TSV) or "Error: query id '<id>' given twice in '<path>' at line <n>\n".
#ifndef RECORD_INPUT_QUERY_SOURCE_H_
#define RECORD_INPUT_QUERY_SOURCE_H_

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "record-input/document_record_reader.h"
#include "text-analysis/document_feed.h"

namespace toolchain {

class QuerySource : public DocumentFeed::Source {
 public:
  enum class Kind { kTrecTopics, kTsv };

  // The topic sections a query's text may come from.
  static bool isTopicField(const std::string& name);

  // The queries of `path`; `fields` (topics only) the sections taken.
  QuerySource(Kind kind, std::string path, std::vector<std::string> fields);
  ~QuerySource() override;

  bool next(DocumentFeed::Document& document) override;

 private:
  struct Topic {
    std::string id;
    std::string text;
    int64_t line = 0;
  };
  struct TopicReader;
  // The next topic of the topics file into `topic`; false at its end.
  bool readTopic(Topic& topic);
  bool nextQuery(Topic& topic);

  Kind kind_;
  std::string path_;
  std::vector<std::string> fields_;
  bool started_ = false;
  std::unique_ptr<DocumentRecordReader> tsv_;
  std::unique_ptr<TopicReader> topics_;
  std::unordered_set<std::string> seen_;
};

}  // namespace toolchain

#endif  // RECORD_INPUT_QUERY_SOURCE_H_
