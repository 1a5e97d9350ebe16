// Malformed index files given to marlet: the vocabulary, the document index
// and the model of a trace directory. Each case starts from the index that
// tarnix wrote for the standard collection, damages one file and runs marlet
// on the standard queries under several weighting methods, with ranking.
// Whatever the damage, marlet must end with status 0, write finite numbers
// only and act exactly like it does on the clean file given with the case
// (the documented reading: skipped lines, numbers read by the leading-digits
// rule and saturated, slots read up to their first zero byte). Files that
// cannot be opened end the run with their documented message and status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "index-model/document_index.h"
#include "test-support/output_checks.h"
#include "test-support/pipeline_sandbox.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

using namespace std::string_literals;

// Paths below the sandbox root, the form that read, write and path take. The error messages show
// the same files as '../trace/...', the trace argument that marlet is given.
constexpr char kVocabulary[] = "trace/docs/vocabulary";
constexpr char kDocumentIndex[] = "trace/docs/docindex";
constexpr char kModel[] = "trace/docs/model";

using Edit = std::string (*)(const std::string& standard);

// Both edits are given the standard file's text, so a case spells out just its own change. They
// are plain function pointers: a lambda used here must capture nothing.
struct IndexFileCase {
  const char* name;
  Edit malformed;
  // The clean file the malformed one must act like; nullptr when there is
  // none (only the general checks apply).
  Edit clean;
  // Weight methods under which the two must agree (all three when empty).
  const char* methods;
  // Standard error of the malformed run.
  const char* err;
};

// One marlet command line of a case.
struct MarletRun {
  std::vector<std::string> options;
  const char* irMethod;
  const char* weightMethod;
};

// A case whose methods field is "2" is compared with its clean file on the second of these runs
// alone; the other three still get the general checks.
const MarletRun kRankedRuns[] = {{{"--rank", "3"}, "1", "1"},
                                 {{"--rank", "3"}, "1", "2"},
                                 {{"--rank", "3"}, "1", "3"},
                                 {{"--rank", "3"}, "4", "1"}};

// These hold four options where the ranked runs hold two, and checkCases tells the two kinds apart
// by that count when it labels a failure.
const MarletRun kBm25Runs[] = {{{"--rank", "3", "--score", "bm25"}, "1", "1"},
                               {{"--rank", "3", "--score", "bm25"}, "1", "2"},
                               {{"--rank", "3", "--score", "bm25"}, "1", "3"}};

// Each line of `text` passed through `change`.
template <typename Change>
std::string eachLine(const std::string& text, Change change) {
  // Keeps the line ends as they were: "a\nb" gives change(a), a newline and change(b), with no
  // newline added at the end. A final newline does not start another, empty line.
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += change(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    // After a last line without a newline this is one past the size, which the loop test still
    // ends on.
    start = end + 1;
  }
  return out;
}

// `text` with the line that starts with `key` and a blank replaced by
// `line`.
std::string replaceLine(const std::string& text, const std::string& key, const std::string& line) {
  // rfind from position 0 can match only at the start of the line, so this is a prefix test. The
  // added blank keeps the key "word" from taking a longer term that begins with it. A key that no
  // line starts with leaves the text unchanged without a sign, so a case must name a term of the
  // standard vocabulary.
  return eachLine(
      text, [&](const std::string& old) { return old.rfind(key + " ", 0) == 0 ? line : old; });
}

std::string withCrLf(const std::string& text) {
  return eachLine(text, [](const std::string& line) { return line + "\r"; });
}

// As a clean edit this says that the damage must make no difference at all to the standard run.
// That is a stronger claim than nullptr, which drops the comparison.
std::string unchanged(const std::string& text) { return text; }

// The groups of five entry fields of a model line, after its label.
std::vector<std::string> entryGroups(const std::string& line, std::string& label) {
  const std::vector<std::string_view> fields = fieldsOf(line);
  label = fields.empty() ? "" : std::string(fields[0]);
  std::vector<std::string> groups;
  // Starts behind the label and takes whole groups only. A label with seven fields has size 8: the
  // group at 1 fits (6 <= 8), the one at 6 does not (11 > 8), so one group comes back and two
  // fields are dropped.
  for (size_t i = 1; i + 5 <= fields.size(); i += 5) {
    std::string group(fields[i]);
    for (size_t k = 1; k < 5; ++k) group.append(" ").append(fields[i + k]);
    groups.push_back(group);
  }
  return groups;
}

// The document index image with slot `slot` holding `bytes` (which may run
// into the following slots).
std::string withSlotBytes(const std::string& image, int slot, const std::string& bytes) {
  // Replaces as many bytes as it writes, so the following slots keep their offsets. The image
  // grows only if the bytes run past its end.
  std::string out = image;
  out.replace(static_cast<size_t>(slot) * DocumentIndex::kSlotBytes, bytes.size(), bytes);
  return out;
}

// The slot that the standard index gives "../docs/<name>".
int slotOf(const std::string& name) { return DocumentIndex::hashPath("../docs/" + name); }

// Fills the slot to its full width with zero bytes, so nothing of the former path stays behind the
// new one. The path must not be longer than a slot: the subtraction is unsigned and would wrap.
std::string slotField(const std::string& path) {
  return path + std::string(DocumentIndex::kSlotBytes - path.size(), '\0');
}

// A line is a term and eight numbers; the edits below use the second field as the term number, the
// fifth as the document frequency and the ninth as the weight. BlankAndBinaryLines adds several
// blank lines, yet its warning counts one skipped line, so blank lines are passed over without
// being counted.
const IndexFileCase kVocabularyCases[] = {
    {"TruncatedLastLine", [](const std::string& s) { return s + "retriev 3 4"; }, unchanged, "",
     "Warning: skipped 1 vocabulary lines with fewer than nine fields\n"},
    {"BlankAndBinaryLines", [](const std::string& s) { return "\n" + s + "\n\0\xff\x01\n \t \n"s; },
     unchanged, "", "Warning: skipped 1 vocabulary lines with fewer than nine fields\n"},
    {"CrLfLineEnds", withCrLf, unchanged, "", ""},
    {"TabsAndRunsOfBlanks",
     [](const std::string& s) {
       // Turns each single blank into four characters, a tab among them, so the reader must take
       // any such run as one separator.
       std::string out;
       for (char c : s) out += c == ' ' ? std::string(" \t  ") : std::string(1, c);
       return out;
     },
     unchanged, "", ""},
    {"ExtraFields",
     [](const std::string& s) {
       // Nine fields become twelve, one of them not a number. The surplus must be neither read nor
       // warned about.
       return eachLine(s, [](const std::string& line) { return line + " 1 x 3"; });
     },
     unchanged, "", ""},
    {"NonNumericFields",
     [](const std::string& s) { return replaceLine(s, "retriev", "retriev a b c d e f g h"); },
     [](const std::string& s) { return replaceLine(s, "retriev", "retriev 0 0 0 0 0 0 0 0"); }, "",
     ""},
    {"NumbersBeyondTheirRange",
     [](const std::string& s) {
       // 99999999999 does not fit a 32-bit int, so the term number, the third field, the document
       // frequency and the negative eighth field must each stop at the nearest limit.
       return replaceLine(s, "thesauru",
                          "thesauru 99999999999 99999999999 1 99999999999 0 0 -99999999999 1e99");
     },
     [](const std::string& s) {
       // The same line with the limits written out. The weight 1e99 stands in both files, so the
       // pair does not settle how it is read; the finite number check covers it.
       return replaceLine(s, "thesauru",
                          "thesauru 2147483647 2147483647 1 2147483647 0 0 -2147483648 1e99");
     },
     "", ""},
    {"TermNumberMinusOneIsNoTerm",
     [](const std::string& s) { return replaceLine(s, "retriev", "retriev -1 4 16 3 0 1 30 1"); },
     [](const std::string& s) { return replaceLine(s, "retriev", "unrelat 99 4 16 3 0 1 30 1"); },
     "", ""},
    {"NegativeTermNumber",
     [](const std::string& s) { return replaceLine(s, "retriev", "retriev -5 4 16 3 0 1 30 1"); },
     nullptr, "", ""},
    {"ZeroDocumentFrequencyCountsAsOne",
     [](const std::string& s) { return replaceLine(s, "docum", "docum 0 4 0 0 0 0 30 1"); },
     [](const std::string& s) { return replaceLine(s, "docum", "docum 0 4 0 1 0 0 30 1"); }, "",
     ""},
    {"NegativeDocumentFrequency",
     [](const std::string& s) { return replaceLine(s, "docum", "docum 0 4 0 -3 0 0 30 1"); },
     nullptr, "", ""},
    {"DocumentFrequencyAboveTheCollection",
     [](const std::string& s) {
       // The clean line has 3 here, and the two are compared under weight method 2 only. Under the
       // other methods just the general checks apply.
       return replaceLine(s, "docum", "docum 0 4 0 2147483647 0 0 30 1");
     },
     [](const std::string& s) { return replaceLine(s, "docum", "docum 0 4 0 3 0 0 30 1"); }, "2",
     ""},
    {"NonFiniteWeights",
     [](const std::string& s) {
       // The inner call changes the line of "docum" and the outer one that of "word", so one run
       // meets both a NaN and an infinity. Each must count as weight 0.
       return replaceLine(replaceLine(s, "docum", "docum 0 4 0 3 0 0 30 nan"), "word",
                          "word 18 1 29 1 0 0 10 -inf");
     },
     [](const std::string& s) {
       return replaceLine(replaceLine(s, "docum", "docum 0 4 0 3 0 0 30 0"), "word",
                          "word 18 1 29 1 0 0 10 0");
     },
     "", ""},
    {"HugeLine",
     [](const std::string& s) { return s + std::string(1 << 20, 'z') + " 99 1 0 1 0 0 1 0\n"; },
     [](const std::string& s) { return s + "unrelat 99 1 0 1 0 0 1 0\n"; }, "", ""},
    {"DuplicateTermTakesItsLastLine",
     [](const std::string& s) { return s + "word 18 5 29 1 0 1 10 2\n"; },
     [](const std::string& s) { return replaceLine(s, "word", "word 18 5 29 1 0 1 10 2"); }, "",
     ""},
    {"Empty", [](const std::string&) { return std::string(); }, nullptr, "",
     "marlet: warning: the index in '../trace' has no terms; no query finds anything\n"},
};

// The empty file is paired with an image of zero bytes only: an index that ends early must read as
// if the rest were zeros.
const IndexFileCase kDocumentIndexCases[] = {
    {"Empty", [](const std::string&) { return std::string(); },
     [](const std::string&) { return std::string(DocumentIndex::kImageBytes, '\0'); }, "", ""},
    {"TruncatedInsideAPath",
     [](const std::string& s) {
       // Cuts five bytes into the slot of d2, so of "../docs/d2" only "../do" is left.
       return s.substr(0, static_cast<size_t>(slotOf("d2")) * DocumentIndex::kSlotBytes + 5);
     },
     [](const std::string& s) {
       // Starts from zeros and lays the same leading bytes over them, which gives the cut file at
       // full length with a terminated path in the slot of d2.
       std::string image(DocumentIndex::kImageBytes, '\0');
       size_t cut = static_cast<size_t>(slotOf("d2")) * DocumentIndex::kSlotBytes + 5;
       return image.replace(0, cut, s.substr(0, cut));
     },
     "", ""},
    {"LongerThanTheTable", [](const std::string& s) { return s + std::string(5000, 'x'); },
     unchanged, "", ""},
    {"BinaryBytesInAPath",
     [](const std::string& s) {
       // Only the part behind the last slash should reach the output, with its blank and tab as
       // underscores: "a b\tc" becomes "a_b_c". The control bytes before the slash must leave no
       // trace.
       return withSlotBytes(s, slotOf("d2"), slotField("x\ty\nz\r\xff/a b\tc"));
     },
     [](const std::string& s) {
       return withSlotBytes(s, slotOf("d2"), slotField("../docs/a_b_c"));
     },
     "", ""},
    {"PathEndingInASeparator",
     [](const std::string& s) { return withSlotBytes(s, slotOf("d2"), slotField("../docs/")); },
     [](const std::string& s) { return withSlotBytes(s, slotOf("d2"), slotField("")); }, "", ""},
    {"SlotWithoutTerminator",
     [](const std::string& s) {
       // Fills the slot without a zero byte, and the "w" lands in the first byte of the next slot.
       // A reader that looks for a zero byte beyond its slot would run on into it.
       return withSlotBytes(s, slotOf("d3"), std::string(DocumentIndex::kSlotBytes, 'z') + "w");
     },
     nullptr, "", ""},
};

// In RepeatedTermAfterASaturatedCount one row gives term 0 twice, first with 99999999999 and then
// with 2, and must act like a row with the second entry alone. Binary cases need the s suffix on
// their literals, since a plain literal would end at its first zero byte.
const IndexFileCase kModelCases[] = {
    {"CrLfLineEnds", withCrLf, unchanged, "", ""},
    {"TruncatedInsideAnEntry", [](const std::string& s) { return s.substr(0, s.size() - 9); },
     [](const std::string& s) {
       // The malformed file loses its last nine characters, the newline and eight more. Five
       // fields with four blanks take at least nine, so a piece of the last entry always remains;
       // this edit builds the file with that entry left out whole.
       std::string body = s.substr(0, s.size() - 1);
       // With a single line rfind returns npos, and adding 1 wraps it to 0, the start of that
       // line.
       size_t lastLine = body.rfind('\n') + 1;
       std::string label;
       std::vector<std::string> groups = entryGroups(body.substr(lastLine), label);
       std::string line = label;
       // Written as i + 1 < size, not i < size - 1, which would wrap for a line without entries.
       for (size_t i = 0; i + 1 < groups.size(); ++i) line += " " + groups[i];
       return body.substr(0, lastLine) + line;
     },
     "", ""},
    {"RowNumbersOutOfRangeAddNothing",
     [](const std::string& s) {
       // The clean file has three bare labels in place of these lines: a row number out of range
       // loses its entries, but the line still stands as a row.
       return s + "30011 0 1 1 1 0\n-7 0 1 1 1 0\n99999999999 0 1 1 1 0\n";
     },
     [](const std::string& s) { return s + "7\n8\n9\n"; }, "", ""},
    {"BlankLinesCountAsEmptyRows", [](const std::string& s) { return "\n" + s + "\n   \n"; },
     [](const std::string& s) { return "7\n" + s + "8\n9\n"; }, "", ""},
    {"NonNumericTokensReadAsZero", [](const std::string& s) { return s + "x y z w v u\n"; },
     [](const std::string& s) { return s + "0 0 0 0 0 0\n"; }, "", ""},
    {"DescendingTermNumbers",
     [](const std::string& s) {
       return eachLine(s, [](const std::string& line) {
         std::string label;
         std::vector<std::string> groups = entryGroups(line, label);
         std::string out = label;
         // Tests i before lowering it, so the unsigned index visits the last group down to 0 and
         // stops without wrapping.
         for (size_t i = groups.size(); i-- > 0;) out += "  " + groups[i];
         return out;
       });
     },
     unchanged, "", ""},
    {"HugeAndNegativeTermNumbers",
     [](const std::string& s) {
       // The third term number saturates to 2147483647, the number of the second entry, so the
       // clean file holds one entry for both.
       return s + "5 -5 1 0.5 1 0 2147483647 2 0.5 1 0 99999999999 2 0.5 1 1\n";
     },
     [](const std::string& s) { return s + "5 -5 1 0.5 1 0 2147483647 2 0.5 1 1\n"; }, "", ""},
    {"RepeatedTermAfterASaturatedCount",
     [](const std::string& s) { return s + "6 0 99999999999 1 1 0 0 2 1 1 0\n"; },
     [](const std::string& s) { return s + "6 0 2 1 1 0\n"; }, "", ""},
    {"HugeWeights",
     [](const std::string& s) {
       // 1e300 is far beyond the range of a float, 3e38 is close to its top and 1e-300 is below
       // its smallest value. No clean file states the result; the output just has to stay finite.
       return s + "6 0 1 1e300 1 0 11 2 3e38 -1e300 0 17 1 1e-300 1 0\n";
     },
     nullptr, "", ""},
    {"HugeLine",
     [](const std::string& s) {
       std::string line = "7";
       // Adds 100000 entries, terms 100 to 100099, to a single row.
       for (int t = 100; t < 100100; ++t) line += " " + std::to_string(t) + " 1 0.5 1 0";
       return s + line + "\n";
     },
     nullptr, "", ""},
    {"BinaryBytes", [](const std::string& s) { return s + "\0\xff\x01\x80 \x7f\n"s; }, nullptr, "",
     ""},
    {"Empty", [](const std::string&) { return std::string(); }, nullptr, "",
     "marlet: warning: the index in '../trace' has no documents; no query finds anything\n"},
};

// Runs every case of `cases` on `file` under every run of `runs`.
template <size_t kCases, size_t kRuns>
void checkCases(const char* file, const IndexFileCase (&cases)[kCases],
                const MarletRun (&runs)[kRuns]) {
  // Shared by all cases and only read from; each run works on its own copy.
  const PipelineSandbox& standard = PipelineSandbox::standardIndex();
  for (const IndexFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const MarletRun& marlet : runs) {
      SCOPED_TRACE(std::string("IrMethod ") + marlet.irMethod + ", weightMethod " +
                   marlet.weightMethod + (marlet.options.size() > 2 ? ", bm25" : ""));
      // A new sandbox for each run, so no output of an earlier run can pass for this one's.
      PipelineSandbox malformed;
      malformed.copyIndexFrom(standard);
      malformed.writeStandardQueries();
      // Goes in after the copy, over the standard file of that name. The edit works on the shared
      // standard text, so damage never adds up from case to case.
      malformed.write(file, c.malformed(standard.read(file)));
      MarletOutcome outcome =
          malformed.runMarlet(marlet.options, marlet.irMethod, marlet.weightMethod);
      EXPECT_EQ(outcome.run.status, 0) << outcome.run.out << outcome.run.err;
      EXPECT_EQ(outcome.run.err, c.err);
      EXPECT_EQ(outcome.names, "../queries/q1\n../queries/q2\n");
      expectFiniteNumbers(outcome.vectors, 0, "vector.001");
      expectRunLines(outcome.results);

      std::string_view methods = c.methods;
      // An empty list compares under every method. With "2", a run of method 3 finds nothing and
      // stops at the general checks above.
      bool compared = methods.empty() || methods.find(marlet.weightMethod) != std::string::npos;
      if (c.clean == nullptr || !compared) continue;
      PipelineSandbox clean;
      clean.copyIndexFrom(standard);
      clean.writeStandardQueries();
      clean.write(file, c.clean(standard.read(file)));
      MarletOutcome expected =
          clean.runMarlet(marlet.options, marlet.irMethod, marlet.weightMethod);
      // Standard error is checked apart from the outcome, because the damaged run may warn where
      // the clean one must not. A clean edit that causes a warning itself fails here.
      EXPECT_EQ(expected.run.err, "");
      expectSameOutcome(outcome, expected);
    }
  }
}

TEST(IndexFileInputTest, MalformedVocabulariesReadAsDocumented) {
  checkCases(kVocabulary, kVocabularyCases, kRankedRuns);
}

TEST(IndexFileInputTest, MalformedDocumentIndexesReadAsDocumented) {
  checkCases(kDocumentIndex, kDocumentIndexCases, kRankedRuns);
}

TEST(IndexFileInputTest, MalformedModelsReadAsDocumented) {
  checkCases(kModel, kModelCases, kRankedRuns);
  // No model case limits its weight methods, so each one with a clean file is compared on seven
  // runs, four ranked and three with bm25.
  checkCases(kModel, kModelCases, kBm25Runs);
}

// The table has no clean file for an empty vocabulary, so the exact outputs are pinned here. The
// model is still the standard one: without terms to look up, both queries leave no vector and no
// result.
TEST(IndexFileInputTest, EmptyVocabularyGivesNoVectors) {
  PipelineSandbox sandbox;
  sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
  sandbox.writeStandardQueries();
  sandbox.write(kVocabulary, "");
  MarletOutcome outcome = sandbox.runMarlet({"--rank", "3"});
  EXPECT_EQ(outcome.run.status, 0);
  EXPECT_EQ(outcome.run.err,
            "marlet: warning: the index in '../trace' has no terms; no query finds anything\n");
  EXPECT_EQ(outcome.vectors, "");
  EXPECT_EQ(outcome.results, "");
  EXPECT_EQ(outcome.counts, "2 0");
}

TEST(IndexFileInputTest, EmptyModelWeighsEveryTermZero) {
  PipelineSandbox sandbox;
  sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
  sandbox.writeStandardQueries();
  sandbox.write(kModel, "");
  MarletOutcome outcome = sandbox.runMarlet({"--rank", "3"});
  EXPECT_EQ(outcome.run.status, 0);
  EXPECT_EQ(outcome.run.err,
            "marlet: warning: the index in '../trace' has no documents; no query finds "
            "anything\n");
  // Behind the leading 1, each line holds groups of five fields like a model line: the first has
  // terms 0, 11 and 17, the second 12 and 18. The terms still come from the intact vocabulary; the
  // third field of each group, the weight, is 0.
  EXPECT_EQ(outcome.vectors,
            " 1 0  1  0  1  0  11  1  0  1  0  17  1  0  1  0  \n"
            " 1 12  1  0  1  0  18  1  0  1  0  \n");
  EXPECT_EQ(outcome.results, "");
}

TEST(IndexFileInputTest, SlotWithoutTerminatorNamesItsDocumentByAllItsBytes) {
  PipelineSandbox sandbox;
  sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
  sandbox.writeStandardQueries();
  std::string image = sandbox.read(kDocumentIndex);
  sandbox.write(kDocumentIndex,
                withSlotBytes(image, slotOf("d3"), std::string(DocumentIndex::kSlotBytes, 'z')));
  MarletOutcome outcome = sandbox.runMarlet({"--rank", "3"});
  EXPECT_EQ(outcome.run.status, 0);
  // The blanks on both sides matter: they show that the name is exactly one slot long, neither cut
  // short nor continued into the next slot.
  EXPECT_NE(outcome.results.find(" Q0 " + std::string(DocumentIndex::kSlotBytes, 'z') + " "),
            std::string::npos)
      << outcome.results;
}

struct UnopenableCase {
  const char* file;
  bool directory;  // the path names a directory; else it is missing
  int status;
  const char* out;
  const char* err;
};

// The model differs from the other two files: its first message goes to standard output and the
// status is 255, not 1.
const UnopenableCase kUnopenableCases[] = {
    {kVocabulary, true, 1, "",
     "Error in opening file\nmarlet: cannot open '../trace/docs/vocabulary': Is a directory\n"},
    {kVocabulary, false, 1, "",
     "Error in opening file\n"
     "marlet: cannot open '../trace/docs/vocabulary': No such file or directory\n"},
    {kDocumentIndex, true, 1, "",
     "Error: Unable to open document index file.\n"
     "marlet: cannot open '../trace/docs/docindex': Is a directory\n"},
    {kDocumentIndex, false, 1, "",
     "Error: Unable to open document index file.\n"
     "marlet: cannot open '../trace/docs/docindex': No such file or directory\n"},
    {kModel, true, 255, "Error openingfile: ../trace/docs/model\n",
     "marlet: cannot open '../trace/docs/model': Is a directory\n"},
    {kModel, false, 255, "Error openingfile: ../trace/docs/model\n",
     "marlet: cannot open '../trace/docs/model': No such file or directory\n"},
};

TEST(IndexFileInputTest, UnopenableIndexFilesEndTheRunBeforeAnyOutput) {
  for (const UnopenableCase& c : kUnopenableCases) {
    SCOPED_TRACE(std::string(c.file) + (c.directory ? " is a directory" : " is missing"));
    PipelineSandbox sandbox;
    sandbox.copyIndexFrom(PipelineSandbox::standardIndex());
    sandbox.writeStandardQueries();
    // Removes the copied file in both kinds of case, since a directory cannot be made while a file
    // holds its name.
    std::remove(sandbox.path(c.file).c_str());
    if (c.directory) makeDir(sandbox.path(c.file));
    MarletOutcome outcome = sandbox.runMarlet({"--rank", "3"});
    EXPECT_EQ(outcome.run.status, c.status);
    EXPECT_EQ(outcome.run.out, c.out);
    EXPECT_EQ(outcome.run.err, c.err);
    // The vectors, the query names and the results must all be absent, so marlet has to find the
    // unusable index file before it creates any of them.
    EXPECT_FALSE(fileExists(sandbox.path("trace/queryvectors/vector.001")));
    EXPECT_FALSE(fileExists(sandbox.path("trace/queryname.txt")));
    EXPECT_FALSE(fileExists(sandbox.path("tovrin/trel-results.txt")));
  }
}

}  // namespace

}  // namespace toolchain
