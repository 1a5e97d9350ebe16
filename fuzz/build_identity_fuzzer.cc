// Fuzzes the reader of an index's build record (DIR/docs/build) with files
// of any bytes, the way marlet and search use it: read the record, then
// check the index's files against it. The index directory holds two small
// files that the seeds list with their true sizes and hashes, so a valid
// record passes the check. A record that reads has an id of 16 characters,
// and each file line a path, a size of at most 18 digits and a hash of 16
// characters; the only failure allowed is the refusal of a mixed index
// (standard error, status 1).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-directory/build_identity.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

bool isRefusal(const FatalError& error) {
  return error.kind() == ErrorKind::kIndexIncomplete && !error.errorStatus().path.empty() &&
         !error.errorStatus().value.empty();
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("docs/build");
  // The files the seed records list (fuzz/corpus/build_identity_fuzzer).
  static const bool indexFilesWritten = [] {
    writeFile(input.sibling("docs/vocabulary"), "1 galaxy 3 4\n2 star 1 1\n");
    writeFile(input.sibling("docs/model"), "1 2 0.5 1 0\n");
    return true;
  }();
  fuzzCheck(indexFilesWritten, "the index files are written");
  input.write(data, size);
  try {
    const std::optional<BuildIdentity> identity = BuildIdentity::read(input.directory());
    fuzzCheck(identity.has_value(), "a build record that is there is read");
    fuzzCheck(identity->id.size() == 16, "the build id has 16 characters");
    for (const BuildIdentity::Entry& entry : identity->files) {
      fuzzCheck(!entry.path.empty(), "a file line names a path");
      fuzzCheck(entry.size >= 0 && entry.size < 1000000000000000000, "a size has 18 digits");
      fuzzCheck(entry.hash.size() == 16, "a hash has 16 characters");
    }
    identity->check(input.directory());
  } catch (const FatalError& error) {
    fuzzCheck(isRefusal(error), "the only failure is the refusal of a mixed index");
  }
  return 0;
}
