/*
 * Checks the thesaurus by writing small files to a scratch directory, loading them with
 * loadThesaurus and comparing what was filed. The fixture takes a five-term vocabulary from text
 * through a trie and a lexicon image to a VocabularyView, which places the words. Each case builds
 * its own Thesaurus from that view, because loading appends to the table and entries would
 * otherwise carry over to the next case.
 */
#include "retrieval/thesaurus.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/number_format.h"
#include "index-binary/lexicon_file.h"
#include "index-binary/lexicon_image.h"
#include "index-binary/vocabulary_view.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// Term numbers of the test vocabulary; "big" lies beyond the thesaurus table.
constexpr const char* kVocabulary =
    "telescop 0 3 0 2 0 0 10 0\n"
    "observatori 1 1 3 1 0 0 5 0\n"
    "bread 2 4 4 3 0 0 12 0\n"
    "new/york 3 1 8 1 0 0 4 0\n"
    "big 40000 1 9 1 0 0 3 0\n";

class ThesaurusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_.file("vocabulary"), kVocabulary);
    TermTrie read;
    VocabularyFile::read(dir_.file("vocabulary"), read);
    lexicon_ = LexiconFile::fromImage(buildLexiconImage(read, LexiconSource{}), "vocabulary");
    vocabulary_.emplace(*lexicon_);
  }

  // Every filed entry of the slots 0 to 3, as "head>synonym@weight#synonymId"
  // items separated by "; ".
  static std::string dump(const Thesaurus& thesaurus) {
    std::string out;
    // These ids lie inside the table, so slot() cannot return nullptr and is used unchecked.
    for (int32_t id = 0; id < 4; ++id) {
      const ThesaurusSlot* slot = thesaurus.slot(id);
      for (const SynonymEntry& entry : slot->entries) {
        if (!out.empty()) out += "; ";
        out += slot->headWord + ">" + entry.synonym + "@" + formatGeneral(entry.weight) + "#" +
               std::to_string(entry.synonymTermId);
        // Checked per entry, since a slot without entries keeps -1 as its head number.
        EXPECT_EQ(slot->headTermId, id);
      }
    }
    return out;
  }

  // Declared in order of dependence: members are destroyed in reverse, so the view goes before the
  // lexicon it was built on.
  ScratchDir dir_;
  std::unique_ptr<LexiconFile> lexicon_;
  std::optional<VocabularyView> vocabulary_;
};

TEST_F(ThesaurusTest, FilesEachLineInBothDirections) {
  struct LineCase {
    const char* name;
    std::string file;
    std::string entries;
  };
  const std::string longWord(300, 'q');
  // "telescop (0.8) observatori" gives head "telescop", weight piece "0.8)" read as 0.8, and an
  // entry in slot 0 with #1 and in slot 1 with #0. With "loaf (0.6) bread" only the reverse
  // direction is filed, as loaf has no number. "x(0.5) bread" is skipped: its head part is one
  // character, which is dropped as the separator.
  const LineCase kCases[] = {
      {"both words are terms", "telescop (0.8) observatori\n",
       "telescop>observatori@0.8#1; observatori>telescop@0.8#0"},
      {"synonym is no term", "bread (0.6) loaf\n", "bread>loaf@0.6#-1"},
      {"head word is no term", "loaf (0.6) bread\n", "bread>loaf@0.6#-1"},
      {"same word twice", "bread (1) bread\n", "bread>bread@1#2"},
      {"same pair on two lines", "bread (0.5) loaf\nbread (0.25) loaf\n",
       "bread>loaf@0.5#-1; bread>loaf@0.25#-1"},
      {"case differs from the term", "Bread (0.5) telescop\ntelescop (0.5) Observatori\n",
       "telescop>Bread@0.5#-1; telescop>Observatori@0.5#-1"},
      {"last line without newline", "bread (0.6) loaf", "bread>loaf@0.6#-1"},
      {"CR LF line ends", "bread (0.6) loaf\r\n", "bread>loaf@0.6#-1"},
      {"blank in a word matches a slash", "new york (0.9) white bread\n",
       "new york>white bread@0.9#-1"},
      {"synonym keeps further blanks", "bread (0.5)  loaf\n", "bread> loaf@0.5#-1"},
      {"weight text after the number", "bread (0.7x) loaf\nbread (x) rye\n",
       "bread>loaf@0.7#-1; bread>rye@0#-1"},
      {"blanks after the parenthesis", "bread ( 0.25) loaf\n", "bread>loaf@0.25#-1"},
      {"leading parentheses skipped", "((bread (0.5) loaf\n", "bread>loaf@0.5#-1"},
      {"line of any length", longWord + " (0.5) bread\n", "bread>" + longWord + "@0.5#-1"},
      {"term number beyond the table", "big (0.5) bread\n", "bread>big@0.5#40000"},
      {"malformed lines skipped",
       "\nno parenthesis\n (0.5) bread\nx(0.5) bread\nbread (0.5)\nbread (0.5) \nbread (\n"
       "bread (0.3) rye\n",
       "bread>rye@0.3#-1"},
  };
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    writeFile(dir_.file("thesaurus"), c.file);
    Thesaurus thesaurus(*vocabulary_);
    thesaurus.loadThesaurus(dir_.file("thesaurus"));
    EXPECT_EQ(dump(thesaurus), c.entries);
  }
}

TEST_F(ThesaurusTest, HasSynonymsOnlyForFiledTerms) {
  writeFile(dir_.file("thesaurus"), "bread (0.6) loaf\nbig (0.5) telescop\n");
  Thesaurus thesaurus(*vocabulary_);
  thesaurus.loadThesaurus(dir_.file("thesaurus"));
  struct IdCase {
    int32_t termId;
    bool expected;
  };
  // Term 0 has an entry only through the reverse direction of the "big" line; 40000 is a term, but
  // its number is past the last slot, 30010.
  static const IdCase kCases[] = {{2, true},  {0, true},   {1, false},
                                  {3, false}, {-1, false}, {40000, false}};
  for (const IdCase& c : kCases) EXPECT_EQ(thesaurus.hasSynonyms(c.termId), c.expected) << c.termId;
}

TEST_F(ThesaurusTest, UnreadablePathLeavesTheTableEmpty) {
  // One path names nothing and the other a directory; both fail to open as a regular file, so
  // loadThesaurus returns before reading a line.
  for (const std::string& path : {dir_.file("missing"), dir_.path()}) {
    Thesaurus thesaurus(*vocabulary_);
    thesaurus.loadThesaurus(path);
    EXPECT_EQ(dump(thesaurus), "") << path;
  }
}

}  // namespace

}  // namespace toolchain
