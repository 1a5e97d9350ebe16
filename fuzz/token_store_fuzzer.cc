// Fuzzes the token store's read-back of its scratch file (the records of
// pass 1 that did not fit in memory, read by pass 2) with files of any
// bytes: a store that has spilled finds the input in place of its scratch
// file. Pass 2 asks for the path of each complete record of the input in
// turn (after a path that is not the next one, which must take nothing)
// and reads every record taken as it does, into DocumentTokens. Each
// complete record must either be taken or refused with the store's read
// failure, the only failure allowed; a record taken must decode within its
// bytes, every token naming one of its texts.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-passes/document_record.h"
#include "index-passes/document_tokens.h"
#include "index-passes/token_store.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

// The paths of the complete records at the start of `bytes` (each a varint
// path length, the path, a varint record length and the record).
std::vector<std::string> completePaths(std::string_view bytes) {
  std::vector<std::string> paths;
  size_t at = 0;
  uint64_t pathLength = 0;
  uint64_t recordLength = 0;
  while (DocumentRecord::readVarint(bytes, at, pathLength) && pathLength <= bytes.size() - at) {
    const std::string_view path = bytes.substr(at, pathLength);
    at += pathLength;
    if (!DocumentRecord::readVarint(bytes, at, recordLength) || recordLength > bytes.size() - at)
      break;
    at += recordLength;
    paths.emplace_back(path);
  }
  return paths;
}

// Decodes `record` as pass 2 does, from a copy of exactly its size so that
// a read past its end is a sanitizer report.
void decodeAsPassTwo(const std::string& record, DocumentTokens& tokens) {
  const std::unique_ptr<char[]> copy(new char[record.size()]);
  std::copy(record.begin(), record.end(), copy.get());
  DocumentRecord::Reader reader(std::string_view(copy.get(), record.size()));
  tokens.clear();
  const uint64_t textCount = reader.varint();
  for (uint64_t t = 0; t < textCount; ++t) tokens.addKeptText(reader.text());
  const uint64_t tokenCount = reader.varint();
  for (uint64_t t = 0; t < tokenCount; ++t) {
    const uint64_t number = reader.varint();
    fuzzCheck(number < textCount, "every token names one of its record's texts");
    tokens.appendNumber(static_cast<uint32_t>(number));
  }
  fuzzCheck(reader.left() == 0, "a record ends with its last token");
  for (size_t i = 0; i < tokens.size(); ++i) tokens.text(i);
}

bool isReadFailure(const FatalError& error, const std::string& path) {
  return error.kind() == ErrorKind::kScratchFileUnread && error.errorStatus().path == path;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("temptokens.bin");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> paths = completePaths(bytes);
  std::atomic<int64_t> memory{0};
  TokenStore store(memory, input.path());
  // Without memory the first record spills: the store opens its scratch
  // file, which is then replaced by the input (the store still writes to
  // the file it opened).
  store.append("first", "");
  removeFile(input.path());
  input.write(bytes);
  DocumentTokens tokens;
  std::string record;
  try {
    for (const std::string& path : paths) {
      fuzzCheck(!store.takeIfNext(path + "/elsewhere", record), "another path takes nothing");
      fuzzCheck(store.takeIfNext(path, record), "a complete record is taken");
      decodeAsPassTwo(record, tokens);
    }
    fuzzCheck(!store.takeIfNext("", record), "nothing is taken after the last complete record");
  } catch (const FatalError& error) {
    fuzzCheck(isReadFailure(error, input.path()), "the only failure is the scratch read failure");
  }
  return 0;
}
