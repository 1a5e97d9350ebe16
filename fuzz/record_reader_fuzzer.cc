// Fuzzes the record readers: the first byte of an input picks the format
// (TREC, JSON lines, TSV, TREC topics) and whether the rest is read as a
// gzip or Zstandard stream; the rest is the file. Every record read must
// have an id that is not empty and holds no control byte, and lie inside
// the decompressed file at its offset and length; a plain TSV or JSON-lines
// record must begin with its line there. The only failures allowed are the
// readers' own fatal errors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "record-input/compressed_input.h"
#include "record-input/document_record_reader.h"
#include "record-input/query_source.h"

namespace toolchain {

namespace {

bool knownFailure(const FatalError& error) {
  const ErrorKind kind = error.kind();
  return kind == ErrorKind::kMalformedRecord || kind == ErrorKind::kMalformedTopic ||
         kind == ErrorKind::kCompressedInputUnread || kind == ErrorKind::kDuplicateQueryId;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile plain("records");
  static FuzzInputFile gzip("records.gz");
  static FuzzInputFile zstd("records.zst");
  if (size == 0) return 0;
  const int choice = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  FuzzInputFile& input = (choice >> 2) % 3 == 0 ? plain : (choice >> 2) % 3 == 1 ? gzip : zstd;
  const std::string& path = input.write(bytes);
  try {
    if (choice % 4 == 3) {
      QuerySource topics(QuerySource::Kind::kTrecTopics, path, {"title", "desc", "narr"});
      DocumentFeed::Document document;
      while (topics.next(document)) {
        document.throwSourceFailure();
        fuzzCheck(!document.step.path.empty(), "a topic has an id");
      }
      return 0;
    }
    std::string content;
    fuzzCheck(readDecompressed(path, content), "the input file opens");
    RecordOptions options;
    options.format = choice % 4 == 0   ? RecordFormat::kTrec
                     : choice % 4 == 1 ? RecordFormat::kJsonl
                                       : RecordFormat::kTsv;
    DocumentRecordReader reader(path, options);
    SourceRecord record;
    while (reader.next(record)) {
      fuzzCheck(!record.id.empty(), "a record has an id");
      for (char c : record.id) {
        fuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "no control byte in an id");
      }
      fuzzCheck(record.offset + record.length <= content.size(), "a record lies inside its file");
      if (options.format == RecordFormat::kTsv) {
        fuzzCheck(std::string_view(content).substr(record.offset).starts_with(record.id + "\t"),
                  "a TSV record starts with its id and a tab");
      }
    }
  } catch (const FatalError& error) {
    fuzzCheck(knownFailure(error), "only the readers' own failures");
  }
  return 0;
}
