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
  // The record file written beside the files (write): none, the documents
  // as TREC records ("docs.trec") or as JSON lines ("docs.jsonl").
  enum class Export { kFilesOnly, kTrec, kJsonl };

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
  // needed; existing files of those names are replaced. With `format`
  // kTrec or kJsonl also `directory`/docs.trec or docs.jsonl: every document
  // in order as one record, its id the document's number, its text the bytes
  // of its file (recordFile). Throws FatalError (standard error, status 1)
  // with "Error: cannot create directory '<path>'\n" or "Error: cannot write
  // '<path>'\n", and before anything is written with recordFile's error.
  void write(const std::string& directory, Export format = Export::kFilesOnly) const;

  // The bytes of `document`'s file: its title lines, or an empty line when
  // it has no title, then its text lines.
  static std::string fileText(const Document& document);

  // The documents as one record file of `format` (kTrec or kJsonl), which
  // tarnix --format trec or jsonl reads as the documents of the files, each
  // scanned from the same bytes:
  //   trec:  "<DOC>\n<DOCNO>N</DOCNO>\n" + file text + "</DOC>\n";
  //   jsonl: {"id": "N", "contents": "<file text>"} and a newline, the text
  //          escaped as JSON (quote, backslash and control bytes; bytes that
  //          are not UTF-8 as \u00XX, which the scanner skips as it skips
  //          every byte above 127).
  // A text that holds "<DOC>" or "</DOC>" cannot be a TREC record: FatalError
  // "Error: document N holds '<DOC>', which would end or split its TREC
  // record\n" (or '</DOC>'), standard error, status 1.
  std::string recordFile(Export format) const;

  std::vector<Document> documents;
  std::vector<Query> queries;
  std::vector<Judgment> judgments;  // the relevant ones only
};

}  // namespace toolchain

#endif  // EVALUATION_TEST_COLLECTION_H_
