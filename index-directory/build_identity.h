// BuildIdentity is what one tarnix build of an index directory wrote: a
// 64-bit id, the analysis settings, whether the index is cut into shards,
// and the size and hash of every file of the index. tarnix writes it last,
// as DIR/docs/build; marlet and search read it first and check every file
// against it, so an index that a killed or failed build left half replaced,
// or one that is replaced while it is read, is refused instead of being
// ranked as a mix. An index directory without the file (one made before
// builds recorded it) is read as it always was; one of layout "unfinished"
// (what shard builds that rewrote their files in place wrote first) is
// refused.
//
// The id is a hash of the analysis setting and of the text files the binary files
// are made from (the vocabulary, and every docs folder's docindex, model and
// longpaths): it is known before the binary files are written, every binary
// file carries it in its header, and a reader compares the two in one step
// at open, so that a binary file of another build is refused whatever its
// size. The same text gives the same id, for every thread count and whether
// the binary files come from a build or from tarnix --postings-only.
//
// The file is text, one item per line:
//   build <16 hex digits>
//   analysis <default|split-hyphens>
//   layout <single|shards|unfinished>
//   file <size in bytes> <16 hex digits> <path relative to DIR>
// with one file line per file: its size and a 64-bit hash of its bytes.
#ifndef INDEX_DIRECTORY_BUILD_IDENTITY_H_
#define INDEX_DIRECTORY_BUILD_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

class WrittenBytes;

struct BuildIdentity {
  struct Entry {
    std::string path;  // relative to the index directory
    int64_t size = 0;
    std::string hash;  // 16 hex digits
  };

  std::string id;
  bool splitHyphens = false;
  bool sharded = false;
  std::vector<Entry> files;

  // The name of the file in DIR/docs.
  static constexpr const char* kFileName = "build";

  // The identity of the files `entries` (in the order of the record), with
  // the id contentIdOf gives.
  static BuildIdentity ofEntries(std::vector<Entry> entries, bool splitHyphens, bool sharded);

  // The entry of the file `path` (relative to `directory`) as it is now: its
  // size and the hash of its bytes; none when it cannot be read.
  static std::optional<Entry> measureFile(const std::string& directory, const std::string& path);

  // The entry of the file `path` (relative to the index directory) whose
  // bytes `written` measured as they were written: what measureFile would
  // give for it, without reading it.
  static Entry entryOf(std::string path, const WrittenBytes& written);

  // True when the file `path` (relative to DIR) is one the id covers: a
  // docs folder's vocabulary, docindex, model or longpaths.
  static bool isContentFile(const std::string& path);

  // The id of a build with `splitHyphens` whose files are `entries` (in the
  // order of the index's files: DIR/docs, then each shard's): a hash of the
  // setting and of the hashes of the entries isContentFile covers, in their
  // order, named by their base names. The same for the same text, in any
  // folders.
  static uint64_t contentIdOf(const std::vector<Entry>& entries, bool splitHyphens);

  // `id` as a number (0 when it is not 16 hex digits).
  uint64_t idValue() const;

  // True when `other` records the same id, settings and files.
  bool sameAs(const BuildIdentity& other) const;

  // The identity of the files `paths` (relative to `directory`) as they are
  // now: their sizes and hashes, and the id contentIdOf gives. Each file is read once, up to `jobs`
  // files at a time; a file with an entry in `known` (measured by measureFile since it was last
  // written) is taken from there and not read again. Files that do not exist are left out. The
  // identity is the same for any `jobs`.
  static BuildIdentity measure(const std::string& directory, const std::vector<std::string>& paths,
                               bool splitHyphens, bool sharded, int jobs = 1,
                               const std::vector<Entry>& known = {});

  // Writes the identity to `path` through a temporary. Failure: "Error
  // opening file: <path>\n" on standard output, status -1, with the detail.
  void write(const std::string& path) const;

  // The identity of the index directory `directory`; none when it has no
  // DIR/docs/build. A file that cannot be read or parsed counts as a mixed
  // index (see refuseMixed).
  static std::optional<BuildIdentity> read(const std::string& directory);
  // The identity whose record `text` holds, the bytes of the build record
  // `path` of the index directory `directory`; fatal conditions as read's.
  static BuildIdentity parse(const std::string& directory, const std::string& path,
                             std::string_view text);

  // Files up to this size are checked by their bytes, larger ones by their
  // size (they are read in full by the loaders, which a second reading
  // would make twice as slow).
  static constexpr int64_t kHashCheckedBytes = int64_t{1} << 20;

  // Ends the run unless every file listed exists below `directory` with its
  // size, and, up to kHashCheckedBytes, its hash (see refuseMixed).
  void check(const std::string& directory) const;
  // As check(directory), but the files of `sizeOnly` (paths as listed) are
  // checked by their size alone, without opening them: those a reader does
  // not read (a text file its binary file stands in for), or whose bytes it
  // checks as it reads them (checkBytes).
  void check(const std::string& directory, const std::vector<std::string>& sizeOnly) const;
  // Ends the run as check() does unless `bytes`, the content a reader read of
  // the listed file `path`, are those of the record (their size and, up to
  // kHashCheckedBytes, their hash). Nothing to check for a file not listed.
  void checkBytes(const std::string& directory, const std::string& path,
                  std::string_view bytes) const;

  // Ends the run: "<program>: the index in '<directory>' is incomplete or
  // mixed (<why>); run tarnix again\n" on standard error, status 1.
  [[noreturn]] static void refuseMixed(const std::string& directory, const std::string& why);
};

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_BUILD_IDENTITY_H_
