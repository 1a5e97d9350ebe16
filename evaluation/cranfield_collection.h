// CranfieldCollection reads the Cranfield test collection in its traditional
// form and writes it out as one file per document, one file per query and a
// TREC qrels file, the form the retrieval programs and `evaluate` work with.
//
// The three input files, in one directory:
//  - "cran.all.1400": records opened by ".I <number>", with the fields ".T"
//    (title), ".A" (authors), ".B" (source) and ".W" (text), each marker on a
//    line of its own and the field's lines after it. The text is the last
//    field of a record: once ".W" has begun it runs to the next ".I" line, and
//    marker lines inside it (damaged records of the collection carry stray
//    ".A", ".B" and ".W" lines there) are dropped.
//  - "cran.qry": records ".I <label>" with a ".W" text, read the same way.
//    The labels skip numbers; queries are known by their position from 1.
//  - "cranqrel": lines "<query position> <document number> <code>", codes 1
//    (complete answer) to 4 (minimum interest) relevant, -1 not relevant.
// Blank lines before the first record and in the judgements are skipped;
// lines keep their bytes, except for a carriage return before the newline.
#ifndef EVALUATION_CRANFIELD_COLLECTION_H_
#define EVALUATION_CRANFIELD_COLLECTION_H_

#include <string>
#include <vector>

class CranfieldCollection {
 public:
  struct Document {
    int number = 0;     // from the ".I" line
    std::string title;  // the ".T" lines, each ending in a newline
    std::string text;   // the ".W" lines, each ending in a newline
  };

  struct Judgment {
    int query = 0;     // position of the query in "cran.qry", from 1
    int document = 0;  // document number
    int grade = 0;     // 5 - code: 4 for a complete answer down to 1
  };

  // Reads "cran.all.1400", "cran.qry" and "cranqrel" from `directory` and
  // checks them. Throws FatalError (standard error, status 1) when a file
  // cannot be opened ("Error: cannot open '<path>'\n") or holds something
  // that does not fit its format ("Error: <path>:<line>: <what>\n"): text
  // before the first record or outside a field, an ".I" line without a
  // positive document number, a document number seen twice, a judgement that
  // is not three integers, names a query position or document that does not
  // exist, or has a code other than -1 and 1 to 4.
  static CranfieldCollection load(const std::string& directory);

  // Writes `directory`/docs/<number> (the title lines, or an empty line when
  // there is no title, followed by the text lines), `directory`/queries/
  // <position> (the query's text lines) and `directory`/qrels (one line
  // "<position> 0 <number> <grade>" per relevant judgement, in input order),
  // creating the directories as needed; existing files of those names are
  // replaced. Throws FatalError (standard error, status 1) with "Error:
  // cannot create directory '<path>'\n" or "Error: cannot write '<path>'\n".
  void write(const std::string& directory) const;

  const std::vector<Document>& documents() const { return documents_; }
  // Query texts in position order: element 0 is query 1.
  const std::vector<std::string>& queries() const { return queries_; }
  // The relevant judgements (codes 1 to 4) in input order.
  const std::vector<Judgment>& judgments() const { return judgments_; }

 private:
  std::vector<Document> documents_;
  std::vector<std::string> queries_;
  std::vector<Judgment> judgments_;
};

#endif  // EVALUATION_CRANFIELD_COLLECTION_H_
