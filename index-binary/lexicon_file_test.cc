/*
 * Tests the lexicon reader against the vocabulary it was made from and against damaged images. The
 * main test writes small vocabulary files, reads each into a TermTrie and also opens it as a
 * lexicon file, then asks both the same keys and numbers and expects equal records. Other tests
 * cover a changed vocabulary, the lifetime of records, and images with one fault each, whose
 * refusal arrives as a FatalError that failureOf turns into its message.
 */
#include "index-binary/lexicon_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "index-binary/lexicon_image.h"
#include "index-binary/lexicon_layout.h"
#include "index-binary/vocabulary_view.h"
#include "index-directory/index_lexicon.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "index-text/byte_checksum.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

using namespace lexicon_layout;

// A vocabulary line is the key, the number and seven further fields: key beta with id 1 gives
// "beta 1 3 0 2 0 0 7 0.25". A case passes `rest` when those fields matter, as for repeated keys.
std::string line(const std::string& key, int id, const std::string& rest = "3 0 2 0 0 7 0.25") {
  return key + " " + std::to_string(id) + " " + rest + "\n";
}

// Vocabulary files whose reading has a turn the lexicon must give back: keys
// that fold together, repeated keys (the later line's numbers, the first
// spelling), keys that begin others, numbers repeated or out of range, short
// lines, and enough terms for several entry groups.
struct VocabularyCase {
  const char* name;
  std::string text;
};

std::vector<VocabularyCase> vocabularyCases() {
  std::string many;
  // 7919 shares no factor with 1000, so i * 7919 % 1000 gives each number below 1000 once, out of
  // order: 0, 919, 838 and so on. Term numbers therefore do not follow key order, and the 1000
  // keys fill three groups of 256 and one of 232.
  for (int i = 0; i < 1000; ++i) {
    many += line("t" + std::to_string(i * 7919 % 1000), i, std::to_string(i) + " 1 4 1 0 9 0.5");
  }
  return {
      {"empty", ""},
      {"plain", line("beta", 1) + line("alpha", 0) + line("gamma", 2)},
      {"prefixes", line("ab", 0) + line("a", 1) + line("abc", 2) + line("b", 3) + line("a-b", 4) +
                       line("a_b", 5) + line("a.b", 6) + line("a9", 7)},
      {"folded keys", line("a/b", 0) + line("X", 1) + line("#", 2) + line("caf\xc3\xa9", 3) +
                          line("cafe", 4) + line("zz~", 5)},
      {"repeated key",
       line("word", 0, "1 0 1 0 0 1 1") + line("word", 1, "9 9 9 1 1 9 9") + line("other", 2)},
      {"numbers repeated or out of range",
       line("p", 0) + line("q", 0) + line("r", 7) + line("s", -1) + line("t", 3)},
      {"short lines", line("kept", 0) + "two fields\n\n" + line("also", 1) + "x 1 2 3\n"},
      {"weights", line("w", 0, "1 0 1 0 0 1 1.23457e-07") + line("v", 1, "1 0 1 0 0 1 -3") +
                      line("u", 2, "1 0 1 0 0 1 nan")},
      {"many", many},
  };
}

// Keys to look up: every line's key, its prefixes and extensions, other
// spellings of the same folded key, and words the vocabulary lacks.
std::vector<std::string> probesOf(const std::string& text) {
  std::vector<std::string> probes = {"",  "a",  "a b", "a/b", "#",    "X",   "?",
                                     "z", "zz", "zz!", "caf", "cafe", "t99", "t1000"};
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // On an empty line the search for a space runs on into later lines, so the key holds a newline
    // and is skipped below. `at` moves on before that skip, which keeps the loop going forward.
    const std::string key = text.substr(at, text.find(' ', at) - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (key.empty() || key.find('\n') != std::string::npos) continue;
    for (size_t length = 1; length <= key.size(); ++length) probes.push_back(key.substr(0, length));
    probes.push_back(key + "s");
    probes.push_back(key + " x");
    std::string upper = key;
    // Flipping 0x20 swaps the case of an ASCII letter, so beta also gives Beta; a leading a is
    // replaced by a hyphen instead, so alpha gives -lpha.
    upper[0] = upper[0] == 'a' ? '-' : static_cast<char>(upper[0] ^ 0x20);
    probes.push_back(upper);
  }
  return probes;
}

void expectSameRecord(const TermRecord* expected, const TermRecord* got, const std::string& what) {
  // Presence is compared first, so the fields are read only when both records exist. A failed
  // ASSERT_EQ leaves just this helper; the caller goes on with its next probe.
  ASSERT_EQ(expected == nullptr, got == nullptr) << what;
  if (expected == nullptr) return;
  EXPECT_EQ(expected->text, got->text) << what;
  EXPECT_EQ(expected->termId, got->termId) << what;
  EXPECT_EQ(expected->occurrences, got->occurrences) << what;
  EXPECT_EQ(expected->postingOffset, got->postingOffset) << what;
  EXPECT_EQ(expected->postingCursor, got->postingCursor) << what;
  EXPECT_EQ(expected->lastDocument, got->lastDocument) << what;
  EXPECT_EQ(expected->documentFrequency, got->documentFrequency) << what;
  EXPECT_EQ(expected->uncounted, got->uncounted) << what;
  EXPECT_EQ(expected->selected, got->selected) << what;
  EXPECT_EQ(expected->contextLength, got->contextLength) << what;
  // Compared as bits, because the weights case holds nan, which is not equal to itself under ==.
  EXPECT_EQ(std::bit_cast<uint32_t>(expected->weight), std::bit_cast<uint32_t>(got->weight))
      << what;
}

// Descends `key` a piece at a time: a byte, then the rest (through a view
// or a trie, which have the same incremental lookup).
template <typename Vocabulary>
const TermRecord* descendInPieces(const Vocabulary& vocabulary, const std::string& key) {
  auto position = vocabulary.rootPosition();
  if (!key.empty()) {
    position = vocabulary.descend(position, key.substr(0, 1));
    // For a key of one byte the second piece is empty and must leave the position where it is.
    position = vocabulary.descend(position, key.substr(1));
  }
  return vocabulary.recordAt(position);
}

TEST(LexiconFileTest, AnswersEveryLookupAsTheReadVocabularyDoes) {
  for (const VocabularyCase& c : vocabularyCases()) {
    ScratchDir dir;
    writeFile(dir.file("vocabulary"), c.text);
    TermTrie trie;
    const int64_t skipped = VocabularyFile::read(dir.file("vocabulary"), trie);
    writeLexiconFile(dir.path(), 0);
    std::string whyNot;
    const std::unique_ptr<LexiconFile> lexicon = openIndexLexicon(dir.path(), 0, whyNot);
    ASSERT_NE(lexicon, nullptr) << c.name << ": " << whyNot;
    EXPECT_EQ(lexicon->header().skippedLines, skipped) << c.name;
    const TermTrie& expected = trie;
    const VocabularyView got(*lexicon);
    EXPECT_EQ(got.recordCount(), expected.recordCount()) << c.name;
    int hits = 0;
    for (const std::string& probe : probesOf(c.text)) {
      // Counts the probes the trie finds, so that the comparison cannot pass merely because both
      // sides find nothing.
      hits += expected.findTerm(probe) != nullptr ? 1 : 0;
      const std::string what = std::string(c.name) + ", key '" + probe + "'";
      expectSameRecord(expected.findTerm(probe), got.findTerm(probe), what);
      expectSameRecord(descendInPieces(expected, probe), descendInPieces(got, probe),
                       what + " in pieces");
      // A position may be valid without a record, as for a prefix that is not itself a key, so
      // validity is compared apart from the records.
      EXPECT_EQ(expected.descend(expected.rootPosition(), probe) != TermTrie::kNoPosition,
                got.descend(got.rootPosition(), probe).valid())
          << what;
    }
    EXPECT_EQ(hits > 0, !c.text.empty()) << c.name;
    // Goes two numbers past either end, so ids outside the table are compared as well.
    for (int32_t id = -2; id < expected.recordCount() + 2; ++id) {
      expectSameRecord(expected.recordById(id), got.recordById(id),
                       std::string(c.name) + ", number " + std::to_string(id));
    }
  }
}

TEST(LexiconFileTest, BelongsOnlyToTheVocabularyItWasMadeFrom) {
  ScratchDir dir;
  writeFile(dir.file("vocabulary"), line("alpha", 0) + line("beta", 1));
  std::string whyNot;
  EXPECT_EQ(openIndexLexicon(dir.path(), 0, whyNot), nullptr);
  EXPECT_EQ(whyNot, "no lexicon file " + dir.file("lexicon"));
  writeLexiconFile(dir.path(), 0);
  EXPECT_NE(openIndexLexicon(dir.path(), 0, whyNot), nullptr);
  // Same size, other first bytes.
  writeFile(dir.file("vocabulary"), line("alphb", 0) + line("beta", 1));
  EXPECT_EQ(openIndexLexicon(dir.path(), 0, whyNot), nullptr);
  EXPECT_EQ(whyNot,
            "the lexicon file " + dir.file("lexicon") + " was made from another vocabulary file");
  // Made again from the changed vocabulary, other bytes; from the first
  // again (on four threads), the first bytes.
  const std::string before = readFile(dir.file("lexicon"));
  writeLexiconFile(dir.path(), 0);
  EXPECT_NE(readFile(dir.file("lexicon")), before);
  writeFile(dir.file("vocabulary"), line("alpha", 0) + line("beta", 1));
  writeLexiconFile(dir.path(), 0, 4);
  // Equal bytes mean that neither the lexicon written in between nor the four threads leave a
  // trace in the file.
  EXPECT_EQ(readFile(dir.file("lexicon")), before);
}

// A view's copies share the records it made; another view makes its own,
// with the same fields.
TEST(LexiconFileTest, RecordsLiveWithTheViewThatMadeThem) {
  TermTrie trie;
  trie.recordFor("wing").termId = 0;
  trie.recordFor("tip").termId = 1;
  trie.indexGivenNumbers();
  const std::unique_ptr<LexiconFile> file =
      LexiconFile::fromImage(buildLexiconImage(trie, LexiconSource{}), "l");
  const VocabularyView first(*file);
  const TermRecord* wing = first.findTerm("wing");
  ASSERT_NE(wing, nullptr);
  {
    // The copy is what is tested.
    const VocabularyView copy = first;  // NOLINT(performance-unnecessary-copy-initialization)
    // Compares addresses, not fields: the copy must hand out the very record that `first` made.
    EXPECT_EQ(copy.recordById(wing->termId), wing);
  }
  // Read after the copy is gone, so the record must not depend on the copy's life.
  EXPECT_EQ(wing->text, "wing");
  const VocabularyView other(*file);
  const TermRecord* again = other.findTerm("wing");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, wing);
  expectSameRecord(wing, again, "wing");
}

// Relies on a refusal being thrown as FatalError; each one must have status 1 and go to standard
// error. An action that ends normally gives an empty string, which matches none of the expected
// messages.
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

Section sectionOf(const std::string& image, SectionKind kind) {
  Section section;
  std::memcpy(&section,
              image.data() + sizeof(Header) + (static_cast<size_t>(kind) - 1) * sizeof(Section),
              sizeof(Section));
  return section;
}

// The checksum is computed over the image itself, so a changed header field must be in the image
// before this is called.
void resealHeader(std::string& image) {
  Header header;
  std::memcpy(&header, image.data(), sizeof(Header));
  header.headerChecksum = headerChecksum(
      std::span<const std::byte>(reinterpret_cast<const std::byte*>(image.data()), image.size()),
      offsetof(Header, headerChecksum), sizeof(Header), header.sectionCount * sizeof(Section));
  std::memcpy(image.data(), &header, sizeof(Header));
}

TEST(LexiconFileTest, DamagedFilesAreRefusedWithWhatIsWrong) {
  TermTrie trie;
  // 600 keys make groups of 256, 256 and 88 entries, so damage can be placed in the first, the
  // middle and the short last group.
  for (int i = 0; i < 600; ++i) trie.recordFor("term" + std::to_string(i)).termId = i;
  trie.indexGivenNumbers();
  const std::string sound = buildLexiconImage(trie, LexiconSource{});
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* message;
  };
  // Flips one bit, `at` bytes into the section, in the image passed when the lambda runs. Entry
  // 300 falls in group 300 / 256 = 1 and term number 599 in group 2, which are the groups the
  // messages must name.
  auto flipIn = [](SectionKind kind, size_t at) {
    return [kind, at](std::string& image) { image[sectionOf(image, kind).offset + at] ^= 0x10; };
  };
  // The messages are compared as prefixes, as the torn case's goes on with sizes. That case loses
  // 100 bytes from the end, which leaves the header and section table whole, so the recorded size
  // is what disagrees.
  const std::vector<Damage> damages = {
      {"torn", [](std::string& image) { image.resize(image.size() - 100); },
       "Error: damaged lexicon file l: size"},
      {"empty", [](std::string& image) { image.clear(); },
       "Error: damaged lexicon file l: shorter than its header\n"},
      {"magic", [](std::string& image) { image[0] = 'X'; },
       "Error: damaged lexicon file l: not a lexicon file\n"},
      {"older major version",
       [](std::string& image) {
         image[offsetof(Header, major)] = 1;
         resealHeader(image);
       },
       "Error: lexicon file l has format version 1.0; this program reads version 2\n"},
      {"other byte order",
       [](std::string& image) {
         // Left without a new checksum, as the mark is checked before the checksum is.
         const uint32_t swapped = __builtin_bswap32(kByteOrderMark);
         std::memcpy(image.data() + offsetof(Header, byteOrder), &swapped, 4);
       },
       "Error: damaged lexicon file l: written on a machine of the other byte order\n"},
      {"header", [](std::string& image) { image[offsetof(Header, entryCount)] ^= 1; },
       "Error: damaged lexicon file l: header checksum mismatch\n"},
      {"group table", flipIn(SectionKind::kGroups, 5),
       "Error: damaged lexicon file l: checksum mismatch in the group table\n"},
      {"entries", flipIn(SectionKind::kEntries, 300 * sizeof(Entry) + 13),
       "Error: damaged lexicon file l: checksum mismatch in the entries of entry group 1\n"},
      {"term numbers", flipIn(SectionKind::kTermNumbers, sizeof(int32_t) * 599),
       "Error: damaged lexicon file l: checksum mismatch in the term numbers of entry group 2\n"},
      {"texts", flipIn(SectionKind::kTexts, 2),
       "Error: damaged lexicon file l: checksum mismatch in the texts of entry group 0\n"},
  };
  for (const Damage& damage : damages) {
    std::string image = sound;
    damage.apply(image);
    const std::string message = failureOf([&] {
      // Opening stands inside the action because header and group-table damage is found there, the
      // rest only by the lookups below.
      auto file = LexiconFile::fromImage(image, "l");
      const VocabularyView view(*file);
      for (int i = 0; i < 600; i += 7) view.findTerm("term" + std::to_string(i));
      // All 600 numbers span the three groups, so damage that the keys above did not reach is
      // still found.
      for (int32_t id = 0; id < 600; ++id) view.recordById(id);
    });
    EXPECT_EQ(message.substr(0, std::string(damage.message).size()), damage.message)
        << damage.name << ": " << message;
  }
}

}  // namespace

}  // namespace toolchain
