// Fuzzes the reader of DIR/docs/recordformat, which search reads to know how
// an index's records were read, with files of any bytes. A file is either
// refused with the record format error or read as options that, written
// again and read back, are the same options.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "record-input/index_record_format.h"

namespace {

using toolchain::RecordOptions;

bool sameOptions(const RecordOptions& one, const RecordOptions& other) {
  return one.format == other.format && one.fields == other.fields && one.idField == other.idField &&
         one.titleField == other.titleField;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("docs/recordformat");
  static const std::string again = input.sibling("again");
  std::optional<RecordOptions> options;
  try {
    options = IndexRecordFormat::read(input.write(data, size));
  } catch (const FatalError&) {
    return 0;  // refused as a bad record format file
  }
  try {
    IndexRecordFormat::write(again, *options);
    fuzzCheck(sameOptions(IndexRecordFormat::read(again), *options),
              "options read back from their own file are the same options");
  } catch (const FatalError&) {
    fuzzCheck(false, "the options of a file read are written and read again");
  }
  return 0;
}
