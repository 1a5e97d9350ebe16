// Fuzzes the document index loader. The first two input bytes choose the
// slot at which the rest of the input is placed in an otherwise zero image
// (up to two slots past the end, so images longer than the table are tried
// too); the file then holds that image up to the input's end. Loading must
// never fail for a readable file; every loaded path must be found again by
// lookupDocument or be reported absent; inserting a loaded path must give a
// slot holding it; and the table written back must be the slot image of the
// file (each slot's bytes up to its first zero, zeros after). A path of 101 bytes without a
// terminator may only be refused by the writer with its message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-model/document_index.h"
#include "test-support/test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("docindex");
  static const std::string writtenPath = input.sibling("docindex.written");
  if (size < 2) return 0;
  const size_t firstSlot = (size_t{data[0]} << 8 | data[1]) % (DocumentIndex::kDocumentSlots + 2);
  // The large buffers are kept from input to input: fresh ones of 3 MB each
  // time would make page faults most of the work.
  static std::string image;
  static std::string expected;
  image.assign(firstSlot * DocumentIndex::kSlotBytes, '\0');
  image.append(reinterpret_cast<const char*>(data + 2), size - 2);

  DocumentIndex index;
  try {
    index.loadDocumentIndex(input.write(image));
  } catch (const FatalError&) {
    fuzzCheck(false, "loadDocumentIndex failed on a readable file");
  }

  expected.assign(DocumentIndex::kImageBytes, '\0');
  bool overlong = false;
  std::vector<std::string> paths;
  for (int slot = 0; slot < DocumentIndex::kDocumentSlots; ++slot) {
    size_t begin = static_cast<size_t>(slot) * DocumentIndex::kSlotBytes;
    std::string_view fromFile;
    if (begin < image.size()) {
      fromFile = std::string_view(image).substr(begin, DocumentIndex::kSlotBytes);
      fromFile = fromFile.substr(0, fromFile.find('\0'));
    }
    fuzzCheck(index.slotPath(slot) == fromFile, "a slot holds its file bytes up to a zero");
    if (fromFile.empty()) continue;
    overlong = overlong || fromFile.size() == DocumentIndex::kSlotBytes;
    expected.replace(begin, fromFile.size(), fromFile);
    paths.emplace_back(fromFile);
  }

  for (const std::string& path : paths) {
    int found = -1;
    try {
      found = index.lookupDocument(path);
    } catch (const FatalError&) {
      fuzzCheck(false, "a lookup in a sparse table cannot run out of probes");
    }
    fuzzCheck(found == -1 || index.slotPath(found) == path, "a lookup finds the path it asked for");
  }

  try {
    index.writeDocumentIndex(writtenPath);
    fuzzCheck(!overlong, "a path of 101 bytes is refused by the writer");
    fuzzCheck(readFile(writtenPath) == expected, "the written image is the loaded slots");
  } catch (const FatalError& error) {
    fuzzCheck(overlong && error.kind() == ErrorKind::kDocumentPathTooLong,
              "the writer fails only for a path of 101 bytes");
  }

  for (const std::string& path : paths) {
    int slot = index.insertDocument(path);
    fuzzCheck(index.slotPath(slot) == path, "an inserted path lands in a slot that holds it");
    fuzzCheck(index.lookupDocument(path) >= 0, "an inserted path is found");
  }
  return 0;
}
