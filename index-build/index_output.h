// The writes the single build and the shard build share when they make an
// index directory: its folders, the copy of a scratch file, and the
// stopword table the collection was indexed with. Failures end the run with
// the messages every tarnix output has.
#ifndef INDEX_BUILDER_INDEX_OUTPUT_H_
#define INDEX_BUILDER_INDEX_OUTPUT_H_

#include <cstdint>
#include <string>

namespace toolchain {

class WrittenBytes;

// Creates `directory` and its missing parents. Failure: "Error: unable to
// create directory '<directory>'\n" on standard error, status 1.
void makeDirectoryOrFail(const std::string& directory);

// Copies the file at `from` to `to` byte for byte, through a temporary
// renamed over `to` when complete. A source that cannot be read fails with
// "Error opening file\n" on standard error, status 1; a target that cannot
// be written with "Error opening file: <to>\n" on standard output,
// status -1. With `written`, the bytes are measured as they are copied.
void copyFileOrFail(const std::string& from, const std::string& to,
                    WrittenBytes* written = nullptr);

// Writes the stopword table a run indexed with ("hashed.dat" of the working
// directory, or an empty table when `skipStopwords`) into `docsDirectory`
// as "hashed.dat". Failures as for every trace file ("Error opening file:
// <path>\n", standard output, status -1). With `written`, the bytes are
// measured as they are written.
void writeStopwordTable(bool skipStopwords, const std::string& docsDirectory,
                        WrittenBytes* written = nullptr);

// Writes the origin file of `origins` into `docsDirectory` as "records", or
// removes one that an earlier build left when `origins` is empty. Failures
// as for every trace file. With `written`, the bytes of a file written are
// measured.
class DocumentOrigins;
void writeDocumentOrigins(const DocumentOrigins& origins, const std::string& docsDirectory,
                          WrittenBytes* written = nullptr);

// Removes every shard folder of `indexDirectory` (DIR/shard-NNNN[-gG] and
// the scratch folder DIR/shard-rows) that `keep` does not name, with the
// files of its docs folder: the shards of the index a build replaced, and
// what killed builds left. Failures are ignored.
struct ShardManifest;
void removeShardFoldersOutside(const std::string& indexDirectory, const ShardManifest& keep);

// With --skip-duplicates: "tarnix: <count> records with a repeated id left
// out (--skip-duplicates)\n" ("record" for one) on standard error when
// `count` is not 0.
void reportSkippedDuplicates(int64_t count);

}  // namespace toolchain

#endif  // INDEX_BUILDER_INDEX_OUTPUT_H_
