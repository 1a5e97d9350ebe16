/*
 * Checks how DocumentRows turns postings, which are stored by term, back into rows of terms, both
 * for a sound image and for one with a damaged term. Each test builds a small postings image in
 * memory, opens it through PostingsFile::fromImage under the name p, and gathers the rows from
 * that. The damage is done to the image's bytes before it is opened for the rows.
 */
#include "retrieval/document_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "index-binary/binary_file_layout.h"
#include "index-binary/postings_file.h"
#include "index-binary/postings_image.h"
#include "index-binary/postings_layout.h"
#include "index-model/doc_term_matrix.h"
#include "test-support/fatal_capture.h"

namespace toolchain {

namespace {

using namespace postings_layout;

// The postings of rows 0 to 3: term 4 in rows 0 and 2, term 7 in rows 1
// and 2, term 9 in row 3.
std::string image() {
  DocTermMatrix matrix;
  matrix.row(0).addEntryTokens("4 2 0.5 1 0  ", false);
  matrix.row(1).addEntryTokens("7 1 0.25 1 0  ", false);
  matrix.row(2).addEntryTokens("4 3 0.5 1 0  7 5 0.5 1 0  ", false);
  matrix.row(3).addEntryTokens("9 6 1 1 0  ", false);
  std::vector<std::string> docnos;
  docnos.reserve(DocTermMatrix::kMatrixRows);
  // Every matrix row gets a docno, not just the four filled above.
  for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) docnos.push_back("d" + std::to_string(r));
  return buildPostingsImage(matrix, 4, docnos, PostingsIdentity{1, 2, 3});
}

// The image with a byte of term `termId`'s postings changed.
std::string damaged(std::string image, int32_t termId) {
  // The image is opened while still intact, because the term's entry tells where its chunk lies.
  const std::unique_ptr<PostingsFile> file = PostingsFile::fromImage(image, "p");
  const PostingsFile::Term term = *file->findTerm(termId);
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    binary_file_layout::Section section;
    // The section table starts right after the header; each record is copied out, so the bytes
    // need no alignment.
    std::memcpy(&section, image.data() + sizeof(Header) + s * sizeof(section), sizeof(section));
    if (section.kind != static_cast<uint32_t>(SectionKind::kPostings)) continue;
    // The chunk offset counts from the start of the postings section. Flipping one bit mid-chunk
    // leaves every size and offset as it was.
    image[section.offset + term.entry.chunkOffset + term.entry.chunkBytes / 2] ^= 0x10;
  }
  return image;
}

std::vector<int32_t> termsOf(const DocumentRows& rows, int32_t row) {
  std::vector<int32_t> terms;
  for (const DocumentRows::Entry& entry : rows.row(row)) terms.push_back(entry.termId);
  return terms;
}

TEST(DocumentRowsTest, GathersTheModelsRowsFromThePostings) {
  const std::unique_ptr<PostingsFile> file = PostingsFile::fromImage(image(), "p");
  const DocumentRows rows(*file);
  EXPECT_EQ(termsOf(rows, 2), (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(rows.row(2)[1].count, 5);
  EXPECT_EQ(termsOf(rows, 3), (std::vector<int32_t>{9}));
  // Row 4 holds no postings and row -1 is out of range; both read as empty instead of failing.
  EXPECT_TRUE(rows.row(4).empty());
  EXPECT_TRUE(rows.row(-1).empty());
}

// A damaged term is passed by: the rows that hold it are refused with the
// check's message when read, every other row reads whole.
TEST(DocumentRowsTest, ADamagedTermRefusesOnlyTheRowsThatHoldIt) {
  const std::unique_ptr<PostingsFile> file = PostingsFile::fromImage(damaged(image(), 7), "p");
  const DocumentRows rows(*file);
  EXPECT_EQ(termsOf(rows, 0), (std::vector<int32_t>{4}));
  EXPECT_EQ(termsOf(rows, 3), (std::vector<int32_t>{9}));
  // Row 2 also holds the undamaged term 4, yet it is refused whole.
  for (int32_t row : {1, 2}) {
    try {
      rows.row(row);
      ADD_FAILURE() << "row " << row << " was read";
    } catch (const FatalError& error) {
      // A result of 0 from rfind means the message begins with this text; what follows is left
      // open.
      EXPECT_EQ(wordedMessage(error).rfind("Error: damaged postings file p: checksum mismatch", 0),
                0u)
          << wordedMessage(error);
      EXPECT_EQ(error.status(), 1);
    }
  }
}

}  // namespace

}  // namespace toolchain
