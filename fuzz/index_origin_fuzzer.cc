// Fuzzes the reader of the folder tarnix ran in (DIR/docs/origin), which
// search reads to find an index's documents, with files of any bytes. It
// never fails: the result is the first line (without one carriage return
// at its end) when that is an absolute path, that line below DIR when it is
// a relative one, and empty when there is no line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-directory/index_origin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("docs/origin");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  input.write(bytes);
  std::string folder;
  try {
    folder = IndexOrigin::read(input.directory());
  } catch (const FatalError&) {
    fuzzCheck(false, "reading the origin never fails");
  }
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) {
    fuzzCheck(folder.empty(), "an empty first line gives no folder");
  } else if (line.front() == '/') {
    fuzzCheck(folder == line, "an absolute folder is kept as it is");
  } else {
    fuzzCheck(folder == input.directory() + "/" + std::string(line),
              "a relative folder is taken below the index directory");
  }
  return 0;
}
