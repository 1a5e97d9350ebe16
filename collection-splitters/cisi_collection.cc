#include "collection-splitters/cisi_collection.h"

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "collection-splitters/tagged_records.h"
#include "evaluation-measures/text_fields.h"

namespace toolchain {

namespace {

const std::vector<std::string_view> kMarkers = {".T", ".A", ".B", ".K", ".C", ".W", ".X"};

// Fields of a "CISI.REL" line: query, document and two unused columns.
constexpr size_t kJudgmentFields = 4;

}  // namespace

TestCollection loadCisiCollection(const std::string& directory) {
  TestCollection collection;
  std::unordered_set<int> documentNumbers;
  collection.documents = readNumberedRecords(directory + "/CISI.ALL", kMarkers,
                                             TextEnd::kNextMarker, "document", documentNumbers);

  // Queries are records of the same form; their numbers are their names.
  std::unordered_set<int> queryNumbers;
  for (TestCollection::Document& query : readNumberedRecords(
           directory + "/CISI.QRY", kMarkers, TextEnd::kNextMarker, "query", queryNumbers)) {
    collection.queries.push_back(
        TestCollection::Query{query.number, std::move(query.title) + query.text});
  }

  const std::string judgmentPath = directory + "/CISI.REL";
  std::unordered_set<int64_t> pairs;
  readFieldLines(judgmentPath, [&](const std::vector<std::string_view>& fields, long lineNumber) {
    int query = 0;
    int document = 0;
    if (fields.size() != kJudgmentFields || !readWholeInt(fields[0], query) ||
        !readWholeInt(fields[1], document)) {
      failAtLine(judgmentPath, lineNumber, "malformed judgement line");
    }
    if (!queryNumbers.contains(query)) {
      failAtLine(judgmentPath, lineNumber, "no query " + std::to_string(query));
    }
    if (!documentNumbers.contains(document)) {
      failAtLine(judgmentPath, lineNumber, "no document " + std::to_string(document));
    }
    const int64_t pair = (static_cast<int64_t>(query) << 32) | static_cast<uint32_t>(document);
    if (pairs.insert(pair).second) {
      collection.judgments.push_back(TestCollection::Judgment{query, document, 1});
    }
  });
  return collection;
}

}  // namespace toolchain
