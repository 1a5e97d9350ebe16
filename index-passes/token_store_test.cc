#include "index-passes/token_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "index-passes/document_record.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// A document's tokens as texts, and what a record of them reads back as.
std::string recordOf(const std::vector<std::string>& tokens, std::vector<std::string>* read) {
  DocumentRecord record;
  std::map<std::string, uint32_t> numbers;
  for (const std::string& token : tokens) {
    auto [found, isNew] = numbers.emplace(token, static_cast<uint32_t>(numbers.size()));
    if (isNew) {
      EXPECT_EQ(record.addText(token), found->second);
    }
    record.addToken(found->second);
  }
  std::string bytes;
  record.finish(bytes);
  EXPECT_TRUE(DocumentRecord::wellFormed(bytes));
  if (read != nullptr) {
    DocumentRecord::Reader reader(bytes);
    std::vector<std::string> distinct(reader.varint());
    for (std::string& text : distinct) text = reader.text();
    const uint64_t count = reader.varint();
    for (uint64_t i = 0; i < count; ++i) read->push_back(distinct.at(reader.varint()));
    EXPECT_EQ(reader.left(), 0u);
  }
  return bytes;
}

TEST(DocumentRecordTest, ReadsBackEveryTokenInOrder) {
  std::vector<std::string> many;
  // More than 128 distinct texts and a text longer than 127 bytes: numbers
  // and lengths of two varint bytes.
  many.reserve(302);
  for (int i = 0; i < 300; ++i) many.push_back("w" + std::to_string(i % 170));
  many.emplace_back(200, 'z');
  many.emplace_back();
  const std::vector<std::vector<std::string>> cases = {
      {}, {"one"}, {"a", "b", "a", "a", "c", "b"}, many};
  for (const auto& tokens : cases) {
    std::vector<std::string> read;
    recordOf(tokens, &read);
    EXPECT_EQ(read, tokens);
  }
}

// Records with the paths "doc0", "doc1", ...; some larger than a block of
// the store.
std::vector<std::string> someRecords() {
  std::vector<std::string> records;
  for (int i = 0; i < 40; ++i) {
    std::vector<std::string> tokens;
    const int count = i == 7 ? 400000 : i * 13;
    tokens.reserve(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) tokens.push_back("t" + std::to_string((t * 7 + i) % 997));
    records.push_back(recordOf(tokens, nullptr));
  }
  return records;
}

TEST(TokenStoreTest, GivesBackTheRecordsInOrderInMemoryOrSpilled) {
  const std::vector<std::string> records = someRecords();
  // All in memory, none in memory, the first few in memory.
  for (int64_t budget : {int64_t{1} << 30, int64_t{0}, int64_t{3000}}) {
    ScratchDir dir;
    const std::string scratch = dir.path() + "/tokens.bin";
    std::atomic<int64_t> memory{budget};
    {
      TokenStore store(memory, scratch);
      for (size_t i = 0; i < records.size(); ++i) {
        store.append("doc" + std::to_string(i), records[i]);
      }
      EXPECT_EQ(store.recordCount(), static_cast<int64_t>(records.size()));
      EXPECT_EQ(store.spilledCount() > 0, budget < (int64_t{1} << 30)) << budget;
      EXPECT_EQ(fileExists(scratch), store.spilledCount() > 0) << budget;
      std::string record;
      for (size_t i = 0; i < records.size(); ++i) {
        // A document that is not the next one gets nothing and takes nothing.
        EXPECT_FALSE(store.takeIfNext("elsewhere", record));
        ASSERT_TRUE(store.takeIfNext("doc" + std::to_string(i), record)) << budget << " " << i;
        EXPECT_TRUE(record == records[i]) << budget << " " << i;
      }
      EXPECT_FALSE(store.takeIfNext("doc0", record));
    }
    EXPECT_FALSE(fileExists(scratch)) << budget;
    EXPECT_EQ(memory.load(), budget);
  }
}

TEST(TokenStoreTest, StoresShareOneBudget) {
  ScratchDir dir;
  std::atomic<int64_t> memory{100};
  TokenStore first(memory, dir.path() + "/first.bin");
  TokenStore second(memory, dir.path() + "/second.bin");
  // A record of 60 bytes: one text of 56 bytes, one token.
  const std::string record = recordOf({std::string(56, 'r')}, nullptr);
  ASSERT_EQ(record.size(), 60u);
  first.append("a", record);
  second.append("b", record);
  EXPECT_EQ(first.spilledCount(), 0);
  EXPECT_EQ(second.spilledCount(), 1);
  std::string back;
  ASSERT_TRUE(second.takeIfNext("b", back));
  EXPECT_EQ(back, record);
  ASSERT_TRUE(first.takeIfNext("a", back));
  EXPECT_EQ(back, record);
}

// The scratch file lies in the working folder between the two passes: one
// that changed meanwhile must be refused, never read past its records' ends
// or trusted for a length it does not hold.
TEST(TokenStoreTest, DamagedScratchFileIsRefused) {
  auto bytesOf = [](std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
  };
  const std::string doc0 = bytesOf({4, 'd', 'o', 'c', '0'});
  // The scratch file's entry of "doc0" with the record `record`.
  auto entry = [&](const std::string& record) {
    std::string bytes = doc0;
    DocumentRecord::appendVarint(bytes, record.size());
    return bytes + record;
  };
  const std::string whole = bytesOf({1, 1, 'a', 1, 0});
  std::string huge;
  DocumentRecord::appendVarint(huge, uint64_t{1} << 62);
  struct Case {
    const char* name;
    std::string file;  // in place of the scratch file, which held "doc0"'s record
    bool taken;
  };
  const Case kCases[] = {
      {"a whole record", entry(whole), true},
      {"a record length past the end of the file", doc0 + huge + "x", false},
      {"a path length past the end of the file", huge + "doc0", false},
      {"a record length of eleven bytes", doc0 + std::string(10, '\xff') + "\x01", false},
      {"a record cut short", doc0 + "\x05" + whole.substr(0, 3), false},
      {"a token that names no text", entry(bytesOf({1, 1, 'a', 1, 1})), false},
      {"a text past the record's end", entry(bytesOf({1, 5, 'a', 0})), false},
      {"bytes after the last token", entry(bytesOf({0, 0, 0})), false},
      {"an empty record", entry(""), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string scratch = dir.path() + "/tokens.bin";
    std::atomic<int64_t> memory{0};
    TokenStore store(memory, scratch);
    store.append("doc0", recordOf({"a"}, nullptr));
    // The store keeps writing to the file it opened; readers find this one.
    std::filesystem::remove(scratch);
    writeFile(scratch, c.file);
    std::string record;
    if (c.taken) {
      ASSERT_TRUE(store.takeIfNext("doc0", record));
      EXPECT_EQ(record, whole);
      continue;
    }
    try {
      store.takeIfNext("doc0", record);
      ADD_FAILURE() << "no failure";
    } catch (const FatalError& error) {
      EXPECT_EQ(wordedMessage(error), "Error reading scratch file " + scratch + "\n");
      EXPECT_EQ(error.status(), 1);
    }
  }
}

TEST(TokenStoreTest, UnwritableScratchFileIsFatal) {
  std::atomic<int64_t> memory{0};
  TokenStore store(memory, "/nonexistent-folder/tokens.bin");
  EXPECT_THROW(store.append("a", "record"), FatalError);
}

}  // namespace

}  // namespace toolchain
