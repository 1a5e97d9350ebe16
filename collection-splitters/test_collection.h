// TestCollection is a retrieval test collection in memory (documents,
// queries, relevance judgements) and writes it in the form the retrieval
// programs and `evaluate` work with: one file per document, one file per
// query and a TREC qrels file. The readers of the traditional collection
// files fill it (cranfield_collection.h, cisi_collection.h).
#ifndef EVALUATION_TEST_COLLECTION_H_
#define EVALUATION_TEST_COLLECTION_H_

#include <string>
#include <vector>

namespace toolchain {

struct TestCollection {
  struct Document {
    int number = 0;     // the document's number, its file name
    std::string title;  // title lines, each ending in a newline
    std::string text;   // text lines, each ending in a newline
  };

  struct Query {
    int number = 0;    // the query's number, its file name and qrels id
    std::string text;  // its lines, each ending in a newline
  };

  struct Judgment {
    int query = 0;     // query number
    int document = 0;  // document number
    int grade = 0;     // relevance grade, 1 or more
  };

  // Writes `directory`/docs/<number> (the title lines, or an empty line when
  // there is no title, followed by the text lines), `directory`/queries/
  // <number> (the query's lines) and `directory`/qrels (one line "<query> 0
  // <document> <grade>" per judgement, in order), creating the directories as
  // needed; existing files of those names are replaced. Throws FatalError
  // (standard error, status 1) with "Error: cannot create directory
  // '<path>'\n" or "Error: cannot write '<path>'\n".
  void write(const std::string& directory) const;

  std::vector<Document> documents;
  std::vector<Query> queries;
  std::vector<Judgment> judgments;  // the relevant ones only
};

}  // namespace toolchain

#endif  // EVALUATION_TEST_COLLECTION_H_
