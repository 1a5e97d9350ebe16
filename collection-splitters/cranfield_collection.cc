#include "collection-splitters/cranfield_collection.h"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "collection-splitters/tagged_records.h"
#include "evaluation-measures/text_fields.h"

namespace toolchain {

namespace {

// The relevance codes of "cranqrel": 1 (complete answer) to 4 (minimum
// interest) are relevant, -1 is not.
constexpr int kBestCode = 1;
constexpr int kWorstCode = 4;
constexpr int kNotRelevantCode = -1;

const std::vector<std::string_view> kMarkers = {".T", ".A", ".B", ".W"};

}  // namespace

TestCollection loadCranfieldCollection(const std::string& directory) {
  TestCollection collection;
  std::unordered_set<int> numbers;
  collection.documents = readNumberedRecords(directory + "/cran.all.1400", kMarkers,
                                             TextEnd::kRecordEnd, "document", numbers);

  int position = 0;
  for (TaggedRecord& record :
       readTaggedRecords(directory + "/cran.qry", kMarkers, TextEnd::kRecordEnd)) {
    collection.queries.push_back(TestCollection::Query{++position, std::move(record.text)});
  }

  const std::string judgmentPath = directory + "/cranqrel";
  const int queryCount = position;
  readFieldLines(judgmentPath, [&](const std::vector<std::string_view>& fields, long lineNumber) {
    int query = 0;
    int document = 0;
    int code = 0;
    if (fields.size() != 3 || !readWholeInt(fields[0], query) ||
        !readWholeInt(fields[1], document) || !readWholeInt(fields[2], code)) {
      failAtLine(judgmentPath, lineNumber, "malformed judgement line");
    }
    if (query < 1 || query > queryCount) {
      failAtLine(judgmentPath, lineNumber, "no query at position " + std::to_string(query));
    }
    if (!numbers.contains(document)) {
      failAtLine(judgmentPath, lineNumber, "no document " + std::to_string(document));
    }
    if (code == kNotRelevantCode) return;
    if (code < kBestCode || code > kWorstCode) {
      failAtLine(judgmentPath, lineNumber, "unknown relevance code " + std::to_string(code));
    }
    collection.judgments.push_back(
        TestCollection::Judgment{query, document, kWorstCode + 1 - code});
  });
  return collection;
}

}  // namespace toolchain
