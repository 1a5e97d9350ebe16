/*
 * Builds a small postings image in memory, reads it back through PostingsFile and compares the
 * two, then hands the reader altered images and checks what it says. Fixture supplies both the
 * model and its image, so what the reader decodes can be held against the rows it came from. The
 * altered images are patched byte by byte: sectionOf finds the place, and resealHeader renews the
 * header checksum where a later check is the one meant to fail. Refusals arrive as FatalError,
 * which failureOf turns into text.
 */
#include "index-binary/postings_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "index-binary/postings_image.h"
#include "index-binary/postings_layout.h"
#include "index-model/doc_term_matrix.h"
#include "test-support/fatal_capture.h"

namespace toolchain {

namespace {

using namespace postings_layout;

// A model with term ids[1] in 300 rows (three blocks), term ids[2] in two
// rows and term ids[0] in one; docnos "d<row>"; the image packed on `jobs`
// threads.
struct Fixture {
  DocTermMatrix model;
  std::vector<std::string> docnos;
  std::string image;

  explicit Fixture(std::array<int32_t, 3> ids = {2, 5, 9}, int jobs = 1) {
    const std::string middle = std::to_string(ids[1]) + " ";
    for (int r = 0; r < 300; ++r) {
      // Steps of 97 scatter the postings over the matrix: r = 7 lands in row 679. The tests count
      // on 300 different rows, none of them row 11, which with row 11 makes the 301 non-empty rows
      // expected below.
      const int row = r * 97 % DocTermMatrix::kMatrixRows;
      std::string tokens =
          middle + std::to_string(1 + r % 4) + " " + std::to_string(0.125 * r) + " 1 0  ";
      // True for r = 7 and r = 157, so two rows hold a second term.
      if (r % 150 == 7) tokens += std::to_string(ids[2]) + " 3 0.333333 1 0  ";
      model.row(row).addEntryTokens(tokens, false);
    }
    model.row(11).addEntryTokens(std::to_string(ids[0]) + " 40 1e-05 1 0  ", false);
    // Empty rows get a docno here too, so an empty docno read back for row 1 shows that the
    // builder dropped it.
    for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) docnos.push_back("d" + std::to_string(r));
    // Passing `model` as an lvalue picks the overload that leaves its rows alone. The rvalue one
    // empties each row as it goes, and the comparison with the model's rows would then find
    // nothing.
    image = buildPostingsImage(model, 301, docnos, PostingsIdentity{42, 1000, 7}, jobs);
  }
};

// Returns the worded message of the FatalError that `action` throws, or "" when it throws nothing,
// so a missing refusal shows up as a text mismatch in the caller.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.status(), 1);
    EXPECT_EQ(error.stream(), ConsoleStream::kStderr);
    return wordedMessage(error);
  }
  return "";
}

// Finds a section by its kind in the table behind the header. A kind that is not there gives an
// all-zero Section, whose offset 0 points at the header, so callers ask for kinds the builder
// writes.
Section sectionOf(const std::string& image, SectionKind kind) {
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    Section section;
    std::memcpy(&section, image.data() + sizeof(Header) + s * sizeof(Section), sizeof(Section));
    if (section.kind == static_cast<uint32_t>(kind)) return section;
  }
  return Section{};
}

// Puts the header checksum right after a change to the header or table.
void resealHeader(std::string& image) {
  Header header;
  std::memcpy(&header, image.data(), sizeof(Header));
  uLong crc = crc32(0L, Z_NULL, 0);
  // The checksum runs over the header up to its own field and then over the table, skipping the
  // field itself. The table's length comes from the sectionCount stored in the image, so that has
  // to be written before this is called.
  crc = crc32(crc, reinterpret_cast<const Bytef*>(image.data()), offsetof(Header, headerChecksum));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(image.data() + sizeof(Header)),
              header.sectionCount * sizeof(Section));
  header.headerChecksum = static_cast<uint32_t>(crc);
  std::memcpy(image.data(), &header, sizeof(Header));
}

// The term numbers as the vocabulary gives them, and numbers far apart (as a
// model file may hold them).
class PostingsFileTermNumbersTest : public ::testing::TestWithParam<std::array<int32_t, 3>> {};

TEST_P(PostingsFileTermNumbersTest, HoldsWhatTheModelHolds) {
  const std::array<int32_t, 3> ids = GetParam();
  Fixture fixture(ids);
  auto file = PostingsFile::fromImage(fixture.image, "p");
  EXPECT_EQ(file->header().buildIdentity, 42u);
  EXPECT_EQ(file->summary().modelLines, 301);
  EXPECT_EQ(file->summary().nonEmptyRows, 301);
  EXPECT_EQ(file->summary().termCount, 3);
  EXPECT_EQ(file->docno(97), "d97");
  EXPECT_EQ(file->docno(1), "");  // an empty row keeps no docno
  EXPECT_EQ(file->rowLength(11), 40);
  EXPECT_EQ(file->rowEntries(7 * 97), 2u);
  // Looks in the gap after the first term and then past the last one, so `ids` must ascend and
  // leave ids[0] + 1 unused.
  EXPECT_FALSE(file->findTerm(ids[0] + 1).has_value());
  EXPECT_FALSE(file->findTerm(ids[2] + 1).has_value());

  // Every posting of every term, in row order, as the rows hold them.
  for (int32_t termId : ids) {
    std::optional<PostingsFile::Term> term = file->findTerm(termId);
    ASSERT_TRUE(term.has_value());
    std::vector<std::string> fromFile;
    int32_t rows[kBlockPostings];
    int32_t counts[kBlockPostings];
    float weights[kBlockPostings];
    for (uint32_t b = 0; b < term->blockCount; ++b) {
      const Block block = file->block(*term, b);
      file->decodeBlock(*term, block, rows, counts, weights);
      for (uint32_t i = 0; i < block.postings; ++i) {
        EXPECT_LE(counts[i], block.entry.maxCount);
        EXPECT_GE(file->rowLength(rows[i]), block.entry.minLength);
        // Weights are compared as text with six decimals, the same on both sides; 1e-05 becomes
        // 0.000010.
        fromFile.push_back(std::to_string(rows[i]) + ":" + std::to_string(counts[i]) + ":" +
                           std::to_string(weights[i]));
      }
    }
    std::vector<std::string> fromModel;
    // Walking the rows upwards gives the order the file's lists must have, although the fixture
    // did not fill the rows in that order.
    for (int r = 0; r < DocTermMatrix::kMatrixRows; ++r) {
      fixture.model.row(r).visitEntries([&](const VectorEntry& entry) {
        if (entry.termId == termId) {
          fromModel.push_back(std::to_string(r) + ":" + std::to_string(entry.count) + ":" +
                              std::to_string(entry.weight));
        }
      });
    }
    EXPECT_EQ(fromFile, fromModel) << "term " << termId;
  }
  // 300 postings at 128 to a block make blocks of 128, 128 and 44.
  EXPECT_EQ(file->findTerm(ids[1])->blockCount, 3u);
  EXPECT_EQ(file->statistics(*file->findTerm(ids[0])).maxCount, 40);
}

// The two sets take different paths in the builder. With 303 postings, numbers count as dense
// while their span is below 4 * 303 + 4096 = 5308: 9 - 2 = 7 is, 2000000000 - (-7) is not, so the
// second set goes through the map of distinct numbers.
INSTANTIATE_TEST_SUITE_P(Numbers, PostingsFileTermNumbersTest,
                         ::testing::Values(std::array<int32_t, 3>{2, 5, 9},
                                           std::array<int32_t, 3>{-7, 5, 2000000000}));

// The same model gives the same bytes, packed on one thread or several.
TEST(PostingsFileTest, TheSameModelGivesTheSameBytes) {
  const std::string one = Fixture().image;
  EXPECT_TRUE(Fixture().image == one);
  // Four jobs gather the rows in four runs, whose postings must still join up in row order.
  EXPECT_TRUE(Fixture({2, 5, 9}, 4).image == one);
}

// Each damage is refused, at opening or when the damaged part is read.
TEST(PostingsFileTest, DamagedFilesAreRefusedWithWhatIsWrong) {
  const Fixture fixture;
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    // Compared as a prefix: an entry without a closing newline leaves the rest of the message
    // open.
    const char* message;
  };
  // Flips one bit and leaves the checksums as they were. For the row lengths, offset 88 is 11 * 8,
  // the length of row 11; in the postings, byte 200 lies in term 5's chunk, since term 2's single
  // posting takes far fewer bytes.
  auto flipIn = [](SectionKind kind, size_t at) {
    return [kind, at](std::string& image) { image[sectionOf(image, kind).offset + at] ^= 0x10; };
  };
  const std::vector<Damage> damages = {
      {"torn", [](std::string& image) { image.resize(image.size() - 100); },
       "Error: damaged postings file p: size"},
      {"empty", [](std::string& image) { image.clear(); },
       "Error: damaged postings file p: shorter than its header\n"},
      {"magic", [](std::string& image) { image[0] = 'X'; },
       "Error: damaged postings file p: not a postings file\n"},
      {"older major version",
       [](std::string& image) {
         image[offsetof(Header, major)] = 1;
         // Without a fresh checksum the header would be wrong in two ways; now the version is the
         // only thing to refuse.
         resealHeader(image);
       },
       "Error: postings file p has format version 1.0; this program reads version 2\n"},
      {"other byte order",
       [](std::string& image) {
         // The header checksum is not renewed here, so the expected message also requires the byte
         // order to be looked at before that checksum.
         const uint32_t swapped = __builtin_bswap32(kByteOrderMark);
         std::memcpy(image.data() + offsetof(Header, byteOrder), &swapped, 4);
       },
       "Error: damaged postings file p: written on a machine of the other byte order\n"},
      {"header", [](std::string& image) { image[offsetof(Header, buildIdentity)] ^= 1; },
       "Error: damaged postings file p: header checksum mismatch\n"},
      {"more rows than a document index holds",
       [](std::string& image) {
         for (uint32_t s = 0; s < kSectionCount; ++s) {
           const size_t at = sizeof(Header) + s * sizeof(Section);
           Section section;
           std::memcpy(&section, image.data() + at, sizeof(Section));
           if (section.kind != static_cast<uint32_t>(SectionKind::kSummary)) continue;
           Summary summary;
           std::memcpy(&summary, image.data() + section.offset, sizeof(Summary));
           summary.rowCount = DocTermMatrix::kMatrixRows + 1;
           std::memcpy(image.data() + section.offset, &summary, sizeof(Summary));
           // Order matters: the section's checksum covers the changed summary, and the header's
           // covers the table entry holding that checksum. Both must match for the row count
           // itself to be what is refused.
           section.checksum = static_cast<uint32_t>(crc32(
               crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(image.data()) + section.offset,
               static_cast<uInt>(section.bytes)));
           std::memcpy(image.data() + at, &section, sizeof(Section));
         }
         resealHeader(image);
       },
       "Error: damaged postings file p: bad summary\n"},
      {"row lengths", flipIn(SectionKind::kRowLengths, 88),
       "Error: damaged postings file p: checksum mismatch in section 2\n"},
      {"docnos", flipIn(SectionKind::kDocnoBytes, 3),
       "Error: damaged postings file p: checksum mismatch in section 5\n"},
      {"term table", flipIn(SectionKind::kTerms, 70),
       "Error: damaged postings file p: checksum mismatch in term group 0\n"},
      {"postings", flipIn(SectionKind::kPostings, 200),
       "Error: damaged postings file p: checksum mismatch in the postings of term"},
  };
  for (const Damage& damage : damages) {
    std::string image = fixture.image;
    damage.apply(image);
    const std::string message = failureOf([&] {
      auto file = PostingsFile::fromImage(image, "p");
      // Opening leaves the term table and the postings unchecked, so damage there can show only
      // once terms are looked up.
      for (int32_t termId : {2, 5, 9}) file->findTerm(termId);
    });
    EXPECT_EQ(message.substr(0, std::string(damage.message).size()), damage.message) << damage.name;
  }
}

// A newer minor version may add sections; this reader passes them by.
TEST(PostingsFileTest, UnknownSectionsOfANewerMinorVersionAreLeftAlone) {
  const std::string image = Fixture().image;
  const size_t table = sizeof(Header) + kSectionCount * sizeof(Section);
  // One more table entry: every section moves 24 bytes on.
  std::string grown =
      image.substr(0, table) + std::string(sizeof(Section), '\0') + image.substr(table);
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    Section section;
    std::memcpy(&section, grown.data() + sizeof(Header) + s * sizeof(Section), sizeof(Section));
    // A Section is 24 bytes, so the moved sections stay aligned to 8.
    section.offset += sizeof(Section);
    std::memcpy(grown.data() + sizeof(Header) + s * sizeof(Section), &section, sizeof(Section));
  }
  // Kind 99 covers the file's last 8 bytes, with a checksum not worked out from them; the file
  // opens only if the reader does not hold that against it.
  const Section extra{99, 12345, grown.size() - 8, 8};
  std::memcpy(grown.data() + table, &extra, sizeof(Section));
  Header header;
  std::memcpy(&header, grown.data(), sizeof(Header));
  header.minor = 3;
  header.sectionCount = kSectionCount + 1;
  header.fileBytes = grown.size();
  // resealHeader reads the header back from the image, so the new count and size must be stored
  // first.
  std::memcpy(grown.data(), &header, sizeof(Header));
  resealHeader(grown);
  auto file = PostingsFile::fromImage(grown, "p");
  EXPECT_EQ(file->docno(97), "d97");
  EXPECT_EQ(file->findTerm(5)->entry.postingCount, 300u);
}

}  // namespace

}  // namespace toolchain
