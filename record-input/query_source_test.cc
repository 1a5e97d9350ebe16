#include "record-input/query_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// What a source hands out: each query as "id=text", then the failure's
// message if there is one.
std::vector<std::string> queriesOf(QuerySource& source) {
  std::vector<std::string> got;
  DocumentFeed::Document document;
  while (source.next(document)) {
    if (document.sourceFailure) {
      try {
        document.throwSourceFailure();
      } catch (const FatalError& error) {
        got.push_back(wordedMessage(error));
      }
      break;
    }
    got.push_back(document.step.path + "=" + document.text);
  }
  return got;
}

// A topics file is read a topic at a time, plain or compressed, through
// many reads: the topics before a malformed one come first, then the
// failure at its place (the file is never read whole before the first).
TEST(QuerySourceTest, ReadsTopicsOneAtATime) {
  ScratchDir dir;
  std::string topics;
  for (int i = 1; i <= 3000; ++i) {
    topics += "<top>\n<num> Number: " + std::to_string(i) + "\n<title> moon " +
              std::string(500, 'x') + "\n<desc> Description:\nrock dust\n</top>\n\n";
  }
  writeFile(dir.file("t.topics"), topics + "stray\n");
  ASSERT_EQ(std::system(("gzip -k " + dir.file("t.topics")).c_str()), 0);
  for (const std::string& path : {dir.file("t.topics"), dir.file("t.topics.gz")}) {
    QuerySource source(QuerySource::Kind::kTrecTopics, path, {"title", "desc"});
    const std::vector<std::string> got = queriesOf(source);
    ASSERT_EQ(got.size(), 3001u) << path;
    EXPECT_EQ(got[0], "1=moon " + std::string(500, 'x') + "\nrock dust");
    EXPECT_EQ(got[2999].substr(0, 10), "3000=moon ");
    EXPECT_EQ(got[3000], "Error: malformed topic in '" + path + "' at line " +
                             std::to_string(3000 * 7 + 1) + ": text outside <top> ... </top>\n");
  }
  // A tag that never closes is named at its "<".
  writeFile(dir.file("open.topics"), "<top>\n<num> 1\n</top>\n<top\n\n");
  QuerySource open(QuerySource::Kind::kTrecTopics, dir.file("open.topics"), {"title"});
  EXPECT_EQ(queriesOf(open), (std::vector<std::string>{
                                 "1=", "Error: malformed topic in '" + dir.file("open.topics") +
                                           "' at line 4: a tag without '>'\n"}));
}

}  // namespace

}  // namespace toolchain
