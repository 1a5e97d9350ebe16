#include "text-analysis/token_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "base/file.h"
#include "test-support/fatal_capture.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

using namespace std::string_view_literals;

// The tokens of `list` as "type:text" separated by blanks.
std::string describe(TokenList& list) {
  std::string out;
  if (list.isEmpty()) return out;
  list.rewind();
  do {
    if (!out.empty()) out += ' ';
    out += std::to_string(list.currentType()) + ':' + *list.currentText();
    EXPECT_EQ(list.currentWeight(), 1.0f);
  } while (list.next());
  return out;
}

// The tokens of a file holding `content`, scanned with `settings`.
std::string scanText(std::string_view content, const AnalysisSettings& settings = {}) {
  ScratchDir dir;
  writeFile(dir.file("doc"), std::string(content));
  TokenList list;
  scanFile(dir.file("doc"), settings, list);
  return describe(list);
}

struct ScanCase {
  std::string_view input;
  const char* tokens;
};

const ScanCase kScanCases[] = {
    // Words: letters, digits, "_" and "/"; A to Z lower-cased.
    {"The U.S. economy grew 3.5% in 1999.", "2:the 2:us 2:economy 2:grew 2:35 2:in 2:1999"},
    {"and/or Q++ __x__ / _", "2:and/or 2:q 2:__x__ 2:/ 2:_"},
    // Points and commas.
    {"1,000,000 U.S.A. end, end... .5 a.b,c", "2:1000000 2:usa 2:end 2:end 2:5 2:abc"},
    // Apostrophes.
    {"Don't students' b2's it's. ''x", "10:dont 10:students 2:b2 2:s 10:its 2:x"},
    {"O'Brien's rock'n'roll", "10:obriens 10:rocknroll"},
    // Hyphens.
    {"re-enter e-mail x-ray 2-3 1-2-3 state-of-the-art",
     "4:re-enter 4:e-mail 4:x-ray 4:2-3 4:1-2-3 4:state-of-the-art"},
    {"a_b-c co-op. a--b trail- -lead 1.2-3", "2:a_b 2:c 4:co-op 2:a 2:b 2:trail 2:lead 2:12 2:3"},
    {"Don't re-enter O'Brien's e-mail.", "10:dont 4:re-enter 10:obriens 4:e-mail"},
    // Tags.
    {"<HTML><body bgcolor=red>Hello</body>", "2:hello"},
    {"<br/>a<!DOCTYPE html>b<!-- note -->c<p\nclass=x>d", "2:a 2:b 2:c 2:d"},
    {"<!-- x > y -->z", "2:y 2:z"},
    {"< p> <1> </> x>y", "2:p 2:1 2:/ 2:x 2:y"},
    {"a <b c", "2:a 2:b 2:c"},
    // Bytes outside the word classes.
    {"caf\xe9 na\xefve \x80\xff", "2:caf 2:na 2:ve"},
    {"ab\0cd\0"sv, "2:ab 2:cd"},
    {"one\r\ntwo\r\n\tthree\x0b", "2:one 2:two 2:three"},
    {"", ""},
    {" \n\t!?;: <p></p> -- ''", ""},
};

TEST(TokenScannerTest, ProducesTokensByTheWordRules) {
  for (const ScanCase& c : kScanCases) {
    EXPECT_EQ(scanText(c.input), c.tokens) << "input: " << c.input;
  }
}

TEST(TokenScannerTest, HyphenSplittingMakesAHyphenASeparator) {
  struct SplitCase {
    std::string_view input;
    const char* tokens;
  };
  // The word after a hyphen is scanned as if the hyphen were a blank, so the
  // rules for points and apostrophes apply to it.
  static const SplitCase kCases[] = {
      {"re-enter state-of-the-art 1-2-3", "2:re 2:enter 2:state 2:of 2:the 2:art 2:1 2:2 2:3"},
      {"a-b.c x-y's Co-Op. a--b", "2:a 2:bc 2:x 10:ys 2:co 2:op 2:a 2:b"},
  };
  const AnalysisSettings split{true};
  for (const SplitCase& c : kCases) EXPECT_EQ(scanText(c.input, split), c.tokens) << c.input;
  // Every case of the word rules scans like its text with blanks for hyphens.
  for (const ScanCase& c : kScanCases) {
    std::string blanked(c.input);
    for (char& byte : blanked) byte = byte == '-' ? ' ' : byte;
    const std::string expected = scanText(blanked);
    EXPECT_EQ(scanText(c.input, split), expected) << "input: " << c.input;
  }
  // The setting is the scan's own: the next scan without it keeps compounds.
  EXPECT_EQ(scanText("e-mail"), "4:e-mail");
}

TEST(TokenScannerTest, ScansATextAsAFileOfTheSameBytes) {
  // Text scans take turns with file scans: nothing of one carries over.
  ScratchDir dir;
  writeFile(dir.file("doc"), "file words <b unclosed");
  for (const ScanCase& c : kScanCases) {
    TokenList fromFile;
    scanFile(dir.file("doc"), AnalysisSettings(), fromFile);
    EXPECT_EQ(describe(fromFile), "2:file 2:words 2:b 2:unclosed");
    TokenList fromText;
    toolchain::scanText(c.input, AnalysisSettings(), fromText);
    EXPECT_EQ(describe(fromText), c.tokens) << "input: " << c.input;
  }
}

// A stream handed out in blocks of any size (one byte, a few, large ones)
// scans as a file of the same bytes, tokens cut by block ends included, and
// the scan reports the bytes it read.
TEST(TokenScannerTest, ScansAStreamAsAFileOfTheSameBytes) {
  std::string content;
  for (const ScanCase& c : kScanCases) content += std::string(c.input) + "\n";
  content += std::string(3000, 'q') + " tail-word <tag never closed";
  const std::string expected = scanText(content);
  for (const size_t block : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
    size_t at = 0;
    size_t reads = 0;
    const ByteReader reader = [&](char* out, size_t capacity) {
      const size_t n = std::min({block, capacity, content.size() - at});
      content.copy(out, n, at);
      at += n;
      ++reads;
      return n;
    };
    TokenList list;
    scanStream(reader, AnalysisSettings(),
               [&](int32_t type, std::string_view text) { list.append(type, text, 1.0f); });
    EXPECT_EQ(describe(list), expected) << "blocks of " << block;
    EXPECT_EQ(lastScanBytes(), content.size());
    EXPECT_GE(reads, content.size() / block) << "blocks of " << block;
  }
  // What the reader throws passes through, and the next scan starts clean.
  const ByteReader failing = [](char*, size_t) -> size_t {
    failOnStderr("Error: cannot read 'x': the compressed stream is corrupt\n", 1);
  };
  expectFatal([&] { scanStream(failing, AnalysisSettings(), [](int32_t, std::string_view) {}); },
              ConsoleStream::kStderr, "Error: cannot read 'x': the compressed stream is corrupt\n",
              1);
  EXPECT_EQ(scanText("still works"), "2:still 2:works");
}

TEST(TokenScannerTest, AppendsAfterExistingTokensAndRestartsPerFile) {
  ScratchDir dir;
  // The first file ends inside a word and inside an unclosed tag; neither
  // may carry over into the next file.
  writeFile(dir.file("one"), "first <b unclosed wor");
  writeFile(dir.file("two"), "d> second");
  TokenList list;
  list.append(kDocumentPhraseToken, "kept", 1.0f);
  scanFile(dir.file("one"), AnalysisSettings(), list);
  scanFile(dir.file("two"), AnalysisSettings(), list);
  EXPECT_EQ(describe(list), "11:kept 2:first 2:b 2:unclosed 2:wor 2:d 2:second");
}

TEST(TokenScannerTest, UnopenableFileIsFatalAndAppendsNothing) {
  ScratchDir dir;
  for (const std::string& path : {dir.file("missing"), dir.path()}) {
    SCOPED_TRACE(path);
    TokenList list;
    expectFatal([&] { scanFile(path, AnalysisSettings(), list); }, ConsoleStream::kStdout,
                "Error in lexical analysis: Unable to open file '" + path + "'\n", 1);
    EXPECT_TRUE(list.isEmpty());
  }
}

TEST(TokenScannerTest, ReadFailureIsFatalAndScannerRecovers) {
  // Reading this process's memory image from offset 0 fails with an I/O
  // error, which the scanner meets in the middle of its first refill.
  const std::string failing = "/proc/self/mem";
  if (!File::openForReading(failing).isOpen()) GTEST_SKIP() << failing << " cannot be opened";
  TokenList list;
  expectFatal([&] { scanFile(failing, AnalysisSettings(), list); }, ConsoleStream::kStderr,
              "input in flex scanner failed\n", 2);
  EXPECT_EQ(scanText("still works"), "2:still 2:works");
}

TEST(TokenScannerTest, HugeTokensAndUnclosedTagsStayWhole) {
  // A word far longer than the scanner's buffer is one token.
  std::string word(5 << 20, 'A');
  word[12345] = '.';
  std::string expectedWord(5 << 20, 'a');
  expectedWord.erase(12345, 1);
  EXPECT_EQ(scanText("x " + word + " y"), "2:x 2:" + expectedWord + " 2:y");

  // A "<" that never closes makes the scanner look to the end of a large
  // file, then skip the "<" alone.
  std::string text = "<a";
  std::string expected = "2:a";
  for (int i = 0; i < 200000; ++i) {
    text += " word";
    expected += " 2:word";
  }
  EXPECT_EQ(scanText(text), expected);

  // After the huge matches the scanner still handles small files.
  EXPECT_EQ(scanText("small"), "2:small");
}

TEST(TokenScannerTest, EveryByteValueIsHandled) {
  std::string bytes;
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  }
  // Of each run through 0..255 only "/" and the digits, the letters of both
  // cases and a lone "_" form words: every other byte, NUL and 128..255
  // included, is skipped, and no "<" there starts a tag.
  std::string pass = "2:/0123456789 2:abcdefghijklmnopqrstuvwxyz 2:_ 2:abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(scanText(bytes), pass + " " + pass + " " + pass);
}

}  // namespace

}  // namespace toolchain
