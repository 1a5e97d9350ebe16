/*
 * Checks both file forms of a vocabulary by writing a small TermTrie into a scratch directory and
 * comparing the file with literal text, with the trie read back from it, or with the in-memory
 * result of asRead. The tests that write number the trie first, since the writers refuse it
 * otherwise, and set weights, lengths and selection by number afterwards. Fatal paths run through
 * expectFatal, which is given the console stream, the message and the exit status. Where whole
 * vocabularies are compared, their lexicon images stand in for a field by field check.
 */
#include "index-model/vocabulary_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "index-binary/lexicon_image.h"
#include "index-model/term_trie.h"
#include "index-text/file_sample.h"
#include "index-text/written_bytes.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

TEST(VocabularyFileTest, TermWeightFileHoldsTextAndWeightPerTerm) {
  ScratchDir dir;
  const std::string path = dir.file("weights");
  TermTrie trie;
  trie.numberTerms();
  VocabularyFile::writeTermWeights(trie, path);
  EXPECT_EQ(readFile(path), "");

  // Inserted out of order on purpose: numberTerms gives a, "a b", b, c, d the numbers 0 to 4, and
  // the weights below are set by those numbers. Number 1 gets no weight, so its line shows the 0
  // of a new record.
  for (const char* text : {"d", "c", "b", "a", "a b"}) trie.insertTerm(text);
  trie.numberTerms();
  trie.setTermWeight(0, 0.5f);
  trie.setTermWeight(2, 58.01669f);
  // A NaN weight comes out as 0 in the file, so the line for c still holds a number that can be
  // read back.
  trie.setTermWeight(3, std::nanf(""));
  trie.setTermWeight(4, 1e-5f);
  VocabularyFile::writeTermWeights(trie, path);
  EXPECT_EQ(readFile(path), "a 0.5\na b 0\nb 58.0167\nc 0\nd 1e-05\n");

  expectFatal([&] { VocabularyFile::writeTermWeights(trie, dir.path()); }, ConsoleStream::kStdout,
              "Error opening file: " + dir.path() + "\n", -1);
}

TEST(VocabularyFileTest, ReadTakesNineFieldsPerLine) {
  ScratchDir dir;
  const std::string path = dir.file("vocabulary");
  // The lines cover the splitting rules: beta mixes tabs with runs of blanks and has a tail after
  // its ninth field, which also swallows the carriage return; delta ends without a newline. Lines
  // short and gamma have four and eight fields, so they make up the two skipped lines, while the
  // two blank ones are not counted.
  writeFile(path,
            "alpha 3 10 7 4 0 1 55 0.25\n"
            "beta\t1   2 0 2 5 0\t9 1.5 extra fields\r\n"
            "\n"
            "   \n"
            "short 1 2 3\n"
            "alpha 0 11 8 5 1 0 66 0.75\n"
            "gamma 2 x 1 1 0 0 3\n"
            "delta 4 1 1 1 0 0 2 2e-3");
  testing::internal::CaptureStderr();
  TermTrie trie;
  VocabularyFile::read(path, trie);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: skipped 2 vocabulary lines with fewer than nine fields\n");

  struct Expected {
    const char* text;
    int termId, occurrences, postingOffset, documentFrequency;
    bool uncounted, selected;
    int contextLength;
    float weight;
  };
  // Flags are read as nonzero, so the 5 in beta's line gives uncounted = true. The second alpha
  // line replaces every number of the first, including the selected flag, which goes from 1 back
  // to 0.
  static const Expected kRecords[] = {
      {"alpha", 0, 11, 8, 5, true, false, 66, 0.75f},  // the later line wins
      {"beta", 1, 2, 0, 2, true, false, 9, 1.5f},
      {"delta", 4, 1, 1, 1, false, false, 2, 0.002f},
  };
  for (const Expected& e : kRecords) {
    const TermRecord* record = trie.findTerm(e.text);
    ASSERT_NE(record, nullptr) << e.text;
    EXPECT_EQ(record->termId, e.termId) << e.text;
    EXPECT_EQ(record->occurrences, e.occurrences) << e.text;
    EXPECT_EQ(record->postingOffset, e.postingOffset) << e.text;
    EXPECT_EQ(record->documentFrequency, e.documentFrequency) << e.text;
    EXPECT_EQ(record->uncounted, e.uncounted) << e.text;
    EXPECT_EQ(record->selected, e.selected) << e.text;
    EXPECT_EQ(record->contextLength, e.contextLength) << e.text;
    EXPECT_EQ(record->weight, e.weight) << e.text;
    // The file has no field for the cursor, so it keeps the value of a new record.
    EXPECT_EQ(record->postingCursor, 0);
  }
  EXPECT_EQ(trie.findTerm("short"), nullptr);
  EXPECT_EQ(trie.findTerm("gamma"), nullptr);
  // Reading leaves the count at 0, yet lookup by number works because read ends with
  // indexGivenNumbers.
  EXPECT_EQ(trie.termCount(), 0);
  EXPECT_EQ(trie.termText(1), "beta");
}

TEST(VocabularyFileTest, ReadFailsOnAFileItCannotOpen) {
  ScratchDir dir;
  TermTrie trie;
  // A directory fails just as a missing path does, because read opens regular files alone.
  for (const std::string& path : {dir.file("missing"), dir.path()}) {
    expectFatal([&] { VocabularyFile::read(path, trie); }, ConsoleStream::kStderr,
                "Error in opening file\n", 1);
  }
}

TEST(VocabularyFileTest, WrittenVocabularyReadsBackUnchanged) {
  TermTrie trie;
  const char* kTokens[] = {"beta", "alpha", "beta gamma", "x1", "alpha", "beta", "Q"};
  int document = 0;
  // Three tokens go to each document: alpha and beta fall in documents 0 and 1, which gives both a
  // document frequency of 2.
  for (const char* token : kTokens) trie.addOccurrence(token, document++ / 3, false);
  // The true flag marks x1 as uncounted without raising its numbers: its line below still has 1
  // occurrence and 1 document.
  trie.addOccurrence("x1", 4, true);
  trie.numberTerms();
  for (int id = 0; id < trie.termCount(); ++id) {
    trie.setTermWeight(id, 1.0f / static_cast<float>(id + 3));
    trie.setContextLength(id, 10 * id);
  }
  trie.setSelected(1, true);

  ScratchDir dir;
  const std::string path = dir.file("vocabulary");
  VocabularyFile::write(trie, path);
  const std::string content = readFile(path);
  // The third number is a running sum of the occurrences before the term: 0 for alpha, then 2, 4
  // and 5 for beta, "beta gamma" and x1.
  EXPECT_EQ(content.substr(0, content.find('\n') + 1), "alpha 0 2 0 2 0 0 0 0.333333\n");
  EXPECT_NE(content.find("\nbeta 1 2 2 2 0 1 10 0.25\nbeta/gamma 2 1 4 1 0 0 20 0.2\n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("\nx1 3 1 5 1 1 0 30 0.166667\n"), std::string::npos) << content;

  TermTrie loaded;
  VocabularyFile::read(path, loaded);
  for (int id = 0; id < trie.termCount(); ++id) {
    const TermRecord* original = trie.recordById(id);
    // The loaded text is "beta/gamma", but the lookup with a blank finds it since both spellings
    // have the same key.
    const TermRecord* copy = loaded.findTerm(original->text);
    ASSERT_NE(copy, nullptr) << original->text;
    EXPECT_EQ(copy->termId, original->termId);
    EXPECT_EQ(copy->occurrences, original->occurrences);
    EXPECT_EQ(copy->postingOffset, original->postingOffset);
    EXPECT_EQ(copy->documentFrequency, original->documentFrequency);
    EXPECT_EQ(copy->uncounted, original->uncounted);
    EXPECT_EQ(copy->selected, original->selected);
    EXPECT_EQ(copy->contextLength, original->contextLength);
    // Six significant digits round a weight by at most 5e-6 of its size, which this relative bound
    // covers; exact equality would fail for 1/3.
    EXPECT_NEAR(copy->weight, original->weight, 1e-5f * original->weight);
  }
  EXPECT_EQ(loaded.getTermId("beta gamma"), trie.getTermId("beta gamma"));

  // Numbers taken from a file do not make a vocabulary numbered, so write would throw
  // std::logic_error without this call.
  loaded.numberTerms();
  VocabularyFile::write(loaded, dir.file("again"));
  EXPECT_EQ(readFile(dir.file("again")), content);

  expectFatal([&] { VocabularyFile::write(trie, dir.path()); }, ConsoleStream::kStdout,
              "Error opening file: " + dir.path() + "\n", -1);
}

TEST(VocabularyFileTest, AsReadIsWhatReadingTheWrittenFileGives) {
  // Texts the file form changes (a blank, a tab, a carriage return), a text
  // of the same key as another's file form (the later line wins), and
  // weights whose digits read back as another float.
  TermTrie trie;
  const char* kTokens[] = {"zeta",  "a b",        "a/b", "tab\tterm", "cr\rterm",
                           "alpha", "beta gamma", "a b", "q",         "zeta"};
  int document = 0;
  for (const char* token : kTokens) {
    trie.addOccurrence(token, document / 2, document % 3 == 0);
    ++document;
  }
  trie.numberTerms();
  const float kWeights[] = {1.0f / 3.0f,   2.7182818f, 1e-7f / 3.0f, 3.4e38f,      -0.1234567f,
                            std::nanf(""), 123456.78f, 0.0f,         9.9999996e-5f};
  for (int id = 0; id < trie.termCount(); ++id) {
    trie.setTermWeight(id, kWeights[id % std::size(kWeights)]);
    trie.setContextLength(id, 7 * id + 1);
  }
  trie.setSelected(2, true);

  ScratchDir dir;
  const std::string path = dir.file("vocabulary");
  WrittenBytes written;
  VocabularyFile::write(trie, path, 3, &written);
  TermTrie loaded;
  // No line is skipped or shifted, because blanks and tabs inside terms were replaced before
  // writing; "tab\tterm" is stored as "tab#term".
  EXPECT_EQ(VocabularyFile::read(path, loaded), 0);
  const TermTrie asRead = VocabularyFile::asRead(trie);

  // The lexicon file holds every field of every record and the number
  // index: the same bytes mean the same vocabulary.
  LexiconSource source;
  // The same sample goes into both images, so a difference can come from the vocabularies alone.
  source.vocabulary = FileSample::of(path).value();
  EXPECT_EQ(written.sample().bytes, source.vocabulary.bytes);
  EXPECT_EQ(written.sample().sample, source.vocabulary.sample);
  EXPECT_EQ(buildLexiconImage(asRead, source), buildLexiconImage(loaded, source));
  // Made from the terms in memory before the file is written, the image
  // takes its sample afterwards.
  std::string early = buildLexiconImageAsRead(trie, LexiconSource{});
  stampVocabularySample(early, written.sample());
  EXPECT_EQ(early, buildLexiconImage(loaded, source));

  // A record of the empty text has no line: the numbers after it move.
  TermTrie withEmpty;
  for (const char* token : {"", "b", "a", "c d"}) withEmpty.addOccurrence(token, 0, false);
  withEmpty.numberTerms();
  // Makes sure the empty text really has a record; without one, the comparison below would not
  // exercise the left-out line.
  ASSERT_NE(withEmpty.findTerm(""), nullptr);
  const std::string emptyPath = dir.file("with-empty");
  VocabularyFile::write(withEmpty, emptyPath);
  TermTrie emptyLoaded;
  VocabularyFile::read(emptyPath, emptyLoaded);
  // The sample is taken from the file, so this has to follow the write.
  source.vocabulary = FileSample::of(emptyPath).value();
  EXPECT_EQ(buildLexiconImageAsRead(withEmpty, source), buildLexiconImage(emptyLoaded, source));
  EXPECT_EQ(asRead.recordCount(), loaded.recordCount());
  EXPECT_EQ(asRead.termCount(), 0);
  // The vocabulary it was made from is left as it was.
  EXPECT_TRUE(trie.numbered());
  EXPECT_NE(trie.findTerm("a b"), nullptr);
}

// Each case prepares a fresh trie, then checks that numbered() and the writers agree on whether it
// can be written.
TEST(VocabularyFileTest, WritersTakeOnlyANumberedVocabulary) {
  ScratchDir dir;
  struct NumberingCase {
    const char* name;
    void (*prepare)(TermTrie&);
    bool numbered;
  };
  static const NumberingCase kCases[] = {
      {"empty", [](TermTrie&) {}, true},
      {"never numbered", [](TermTrie& t) { t.insertTerm("a"); }, false},
      {"numbered",
       [](TermTrie& t) {
         t.insertTerm("a");
         t.numberTerms();
       },
       true},
      {"a term after numbering",
       [](TermTrie& t) {
         t.insertTerm("a");
         t.numberTerms();
         t.insertTerm("b");
       },
       false},
      {"counted again after numbering",
       [](TermTrie& t) {
         t.insertTerm("a");
         t.numberTerms();
         // Inserting a known term again adds no record, so the numbers stay complete, unlike the
         // new term b in the case before.
         t.insertTerm("a");
       },
       true},
      {"numbers a file gave",
       [](TermTrie& t) {
         // Even a given number that matches what numberTerms would assign does not count as
         // numbering.
         t.recordFor("a").termId = 0;
         t.indexGivenNumbers();
       },
       false},
  };
  for (const NumberingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TermTrie trie;
    c.prepare(trie);
    EXPECT_EQ(trie.numbered(), c.numbered);
    if (c.numbered) {
      EXPECT_NO_THROW(VocabularyFile::write(trie, dir.file("vocabulary")));
    } else {
      // The check comes before the output file is created, so a refused write leaves an earlier
      // file at that path as it was.
      EXPECT_THROW(VocabularyFile::write(trie, dir.file("vocabulary")), std::logic_error);
      EXPECT_THROW(VocabularyFile::writeTermWeights(trie, dir.file("weights")), std::logic_error);
    }
  }
}

}  // namespace

}  // namespace toolchain
