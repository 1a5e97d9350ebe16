#include "collection-splitters/test_collection.h"

#include <string_view>

#include "base/atomic_file.h"
#include "base/fatal_error.h"
#include "base/number_format.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

void writeOutput(const std::string& path, std::string_view content) {
  std::string detail;
  if (!writeFileAtomically(path, content, detail)) {
    failWith({.kind = ErrorKind::kSplitOutputUnwritten, .path = path, .detail = std::move(detail)});
  }
}

void makeDirectory(const std::string& path) {
  if (!makeDirectories(path)) {
    failWith({.kind = ErrorKind::kSplitFolderNotCreated, .path = path, .errorNumber = errno});
  }
}

// The length of the UTF-8 sequence that starts `text` at `at`, 0 when the
// bytes there are no well-formed sequence (overlong forms, surrogates and
// code points above U+10FFFF included).
size_t utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  }
  return length;
}

// Appends `text` as the inside of a JSON string.
void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escapeByte = [&](unsigned char c) {
    out += "\\u00";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xf]);
  };
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      escapeByte(byte);
    } else if (byte >= 0x80) {
      const size_t length = utf8SequenceLength(text, at);
      if (length == 0) {
        escapeByte(byte);
      } else {
        out.append(text.substr(at, length));
        at += length;
        continue;
      }
    } else {
      out.push_back(c);
    }
    ++at;
  }
}

}  // namespace

std::string TestCollection::fileText(const Document& document) {
  std::string text = document.title.empty() ? "\n" : document.title;
  text += document.text;
  return text;
}

std::string TestCollection::recordFile(Export format) const {
  std::string records;
  for (const Document& document : documents) {
    const std::string text = fileText(document);
    const std::string id = std::to_string(document.number);
    if (format == Export::kTrec) {
      for (const char* marker : {"<DOC>", "</DOC>"}) {
        if (text.find(marker) != std::string::npos) {
          failOnStderr("Error: document " + id + " holds '" + marker +
                           "', which would end or split its TREC record\n",
                       1);
        }
      }
      records += "<DOC>\n<DOCNO>" + id + "</DOCNO>\n";
      records += text;
      records += "</DOC>\n";
    } else if (format == Export::kJsonl) {
      records += "{\"id\": \"" + id + "\", \"contents\": \"";
      appendJsonString(records, text);
      records += "\"}\n";
    }
  }
  return records;
}

void TestCollection::write(const std::string& directory, Export format) const {
  // The record file is made (and checked) before anything is written.
  const std::string records = format == Export::kFilesOnly ? "" : recordFile(format);
  const std::string documentDirectory = directory + "/docs";
  const std::string queryDirectory = directory + "/queries";
  makeDirectory(directory);
  makeDirectory(documentDirectory);
  makeDirectory(queryDirectory);

  for (const Document& document : documents) {
    writeOutput(documentDirectory + "/" + std::to_string(document.number), fileText(document));
  }
  for (const Query& query : queries) {
    writeOutput(queryDirectory + "/" + std::to_string(query.number), query.text);
  }
  std::string content;
  for (const Judgment& judgment : judgments) {
    appendInteger(content, judgment.query);
    content += " 0 ";
    appendInteger(content, judgment.document);
    content += ' ';
    appendInteger(content, judgment.grade);
    content += '\n';
  }
  writeOutput(directory + "/qrels", content);
  if (format == Export::kTrec) writeOutput(directory + "/docs.trec", records);
  if (format == Export::kJsonl) writeOutput(directory + "/docs.jsonl", records);
}

}  // namespace toolchain
