// Fuzzes the reader of DIR/shards, the manifest every reader of an index in
// shards starts from, with files of any bytes. A manifest is either refused
// or names only shard folders (each once), which written again read back as
// the same shards.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-directory/shard_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile again("shards");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<ShardManifest> manifest;
  try {
    manifest = ShardManifest::parse("shards", text);
  } catch (const FatalError&) {
    return 0;  // refused: a bad line or a folder that is no shard's
  }
  std::set<std::string> folders;
  for (const ShardManifest::Shard& shard : manifest->shards) {
    fuzzCheck(ShardManifest::isShardFolderName(shard.folder), "every folder is a shard folder");
    fuzzCheck(folders.insert(shard.folder).second, "no folder is named twice");
    fuzzCheck(shard.documents >= 0, "no shard holds a negative count");
  }
  try {
    manifest->write(again.path());
    const ShardManifest read = ShardManifest::read(again.path());
    fuzzCheck(read.shards.size() == manifest->shards.size(), "the same number of shards");
    for (size_t i = 0; i < read.shards.size(); ++i) {
      fuzzCheck(read.shards[i].folder == manifest->shards[i].folder &&
                    read.shards[i].documents == manifest->shards[i].documents,
                "each shard reads back as written");
    }
  } catch (const FatalError&) {
    fuzzCheck(false, "a manifest that was read is written and read again");
  }
  return 0;
}
