/*
 * Checks the table from three sides: a file made by DocumentOrigins, hand-built records whose
 * order matters, and input that must be refused. The hand-built cases go through both read and
 * parse, so a difference between the two entry points shows up. Small helpers build the records
 * and turn a lookup result into one string to compare.
 */
#include "index-directory/document_origin_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/record_file.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Kind 0 with the path as the record's text. The three trailing zeros only fill the record up to
// the five numbers the table asks for on each record.
std::string fileRecord(int64_t number, const std::string& path) {
  std::string out;
  appendRecord(out, {0, number, 0, 0, 0}, path);
  return out;
}

std::string documentRecord(int64_t slot, int64_t file, int64_t offset, int64_t length) {
  std::string out;
  appendRecord(out, {1, slot, file, offset, length}, "");
  return out;
}

// Gives "file@offset+length", so one comparison covers all three fields and a missing slot reads
// as "none".
std::string describe(const std::optional<DocumentOrigin>& origin) {
  if (!origin.has_value()) return "none";
  return origin->file + "@" + std::to_string(origin->offset) + "+" + std::to_string(origin->length);
}

TEST(DocumentOriginTableTest, FindsWhatTheWriterWrote) {
  ScratchDir dir;
  DocumentOrigins origins;
  // The slots are added out of order, and two of them share a path with different offsets.
  origins.add(7, "/c/b.gz", 0, 90);
  origins.add(2, "/c/a.jsonl", 100, 20);
  // The highest slot the table takes; 30011 is refused in the last test.
  origins.add(30010, "/c/a.jsonl", 0, 100);
  origins.write(dir.file("records"));
  const DocumentOriginTable table = DocumentOriginTable::read(dir.file("records"));
  EXPECT_EQ(describe(table.find(2)), "/c/a.jsonl@100+20");
  EXPECT_EQ(describe(table.find(7)), "/c/b.gz@0+90");
  EXPECT_EQ(describe(table.find(30010)), "/c/a.jsonl@0+100");
  // Slot 3 falls between the stored 2 and 7, so the binary search stops at 7 and the slot
  // comparison has to reject it. In the same way -1 stops at slot 2.
  EXPECT_EQ(describe(table.find(3)), "none");
  EXPECT_EQ(describe(table.find(-1)), "none");
  // A file that does not exist gives an empty table, not a failure.
  EXPECT_EQ(describe(DocumentOriginTable::read(dir.file("absent")).find(2)), "none");
}

TEST(DocumentOriginTableTest, ReadsRecordsInFileOrder) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t slot;
    const char* expected;
  };
  // The second and third case use the same bytes and look up different slots: the document read
  // before file number 0 is renamed keeps "x", the one read after it gets "y".
  const std::vector<Case> cases = {
      {"a slot given twice keeps its later record",
       fileRecord(0, "x") + documentRecord(5, 0, 1, 2) + documentRecord(5, 0, 3, 4), 5, "x@3+4"},
      {"a file number given again names the new path from there on",
       fileRecord(0, "x") + documentRecord(1, 0, 0, 1) + fileRecord(0, "y") +
           documentRecord(2, 0, 0, 1),
       2, "y@0+1"},
      {"documents before the file number changed keep the old path",
       fileRecord(0, "x") + documentRecord(1, 0, 0, 1) + fileRecord(0, "y") +
           documentRecord(2, 0, 0, 1),
       1, "x@0+1"},
      {"paths may hold any byte", fileRecord(9, "a b\nc") + documentRecord(0, 9, 0, 0), 0,
       "a b\nc@0+0"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFile(dir.file("records"), c.bytes);
    EXPECT_EQ(describe(DocumentOriginTable::read(dir.file("records")).find(c.slot)), c.expected)
        << c.name;
    // The bytes a reader read already give the same table.
    EXPECT_EQ(describe(DocumentOriginTable::parse("records", c.bytes).find(c.slot)), c.expected)
        << c.name;
  }
}

TEST(DocumentOriginTableTest, RefusesAFileNotOfThisForm) {
  // Each entry breaks one rule. The last has three numbers where five are expected, so there the
  // record's form fails and not a range check.
  const std::vector<std::string> bad = {
      documentRecord(1, 0, 0, 1),                           // no file record for 0
      fileRecord(0, "x") + documentRecord(30011, 0, 0, 1),  // slot out of range
      fileRecord(0, "x") + documentRecord(1, 0, -1, 1),     // negative offset
      fileRecord(0, "x") + "1 2 3\n",                       // a broken record
  };
  for (const std::string& bytes : bad) {
    ScratchDir dir;
    writeFile(dir.file("records"), bytes);
    try {
      DocumentOriginTable::read(dir.file("records"));
      // Reached only when read returns normally; without it, input accepted by mistake would pass
      // the test unnoticed.
      ADD_FAILURE() << "read: " << bytes;
    } catch (const FatalError& error) {
      EXPECT_EQ(wordedMessage(error),
                "Error: bad document origin file '" + dir.file("records") + "'\n");
      EXPECT_EQ(error.status(), 1);
    }
    try {
      // No file is opened for this path; it serves only to be named in the message.
      DocumentOriginTable::parse("trace/docs/records", bytes);
      ADD_FAILURE() << "parse: " << bytes;
    } catch (const FatalError& error) {
      EXPECT_EQ(wordedMessage(error), "Error: bad document origin file 'trace/docs/records'\n");
      EXPECT_EQ(error.status(), 1);
    }
  }
}

}  // namespace

}  // namespace toolchain
