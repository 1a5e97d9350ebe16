// ShardManifest lists the shards of an index directory that holds more
// documents than one document index can: the file DIR/shards, one line per
// shard in collection order, its folder (relative to DIR) and its number of
// documents separated by one blank. A shard's document index, model and
// long-path file lie in FOLDER/docs below DIR; the folder "." stands for DIR
// itself (the one shard of a collection that fits one document index), so
// its files are those of an unsharded index directory.
//
// A rebuild writes its shards into folders of a new generation beside those
// of the index it replaces (shard-NNNN for the first, shard-NNNN-gG after),
// so that readers keep the old index complete until the new manifest
// replaces the old one in one rename.
#ifndef INDEX_DIRECTORY_SHARD_MANIFEST_H_
#define INDEX_DIRECTORY_SHARD_MANIFEST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index-directory/index_directory.h"
#include "index-text/written_bytes.h"

namespace toolchain {

struct ShardManifest {
  struct Shard {
    std::string folder;
    int64_t documents = 0;
  };
  std::vector<Shard> shards;

  // File name of the manifest inside an index directory.
  static constexpr const char* kFileName = kShardManifestFile;
  // Folder of the one shard that the index directory itself holds.
  static constexpr const char* kWholeDirectory = ".";

  // The folder name of shard `index` (0, 1, ...) of a collection with more
  // than one shard: "shard-" and the number in at least four digits, then
  // for a `generation` above 0 "-g" and the generation.
  static std::string folderName(int64_t index, int64_t generation = 0);

  // The generation of the shard folder `folder` (a name folderName gives):
  // 0 for shard-NNNN and for ".", else the number after "-g".
  static int64_t generationOf(const std::string& folder);

  // IndexDirectory::join(`directory`, `name`), which paths inside an index
  // are made with: `directory`, "/" and `name`, without doubling a trailing
  // "/".
  static std::string join(const std::string& directory, const std::string& name);

  // True when `folder` is a name folderName gives, or kWholeDirectory.
  static bool isShardFolderName(const std::string& folder);

  // The docs folder of `shard` below the index directory `directory`.
  static std::string docsOf(const std::string& directory, const Shard& shard);
  // The same folder relative to the index directory (as the build record
  // lists the files in it).
  static std::string relativeDocsOf(const Shard& shard);

  // Writes the manifest to `path`. A file that cannot be opened or written
  // fails with "Error opening file: <path>\n" on standard output, status -1.
  // With `written`, its bytes are measured.
  void write(const std::string& path, WrittenBytes* written = nullptr) const;

  // Reads the manifest at `path`. A file that cannot be opened fails with
  // "Error: Unable to open shard manifest '<path>'\n" on standard error,
  // status 1; a line that is not a folder name (no "/" and not "..") and a
  // decimal count fails with "Error: bad shard manifest line '<line>'\n" on
  // standard error, status 1; so does a line whose folder is no name
  // folderName gives (nor ".") or is named by an earlier line, with a detail
  // line that says so.
  static ShardManifest read(const std::string& path);
  // The manifest whose bytes `text` are, read from `path` (named in the
  // messages); fatal conditions those of read() for its lines.
  static ShardManifest parse(const std::string& path, std::string_view text);
};

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_SHARD_MANIFEST_H_
