// The names of the files and folders of an index directory (the directory
// tarnix --trace writes and marlet and search read), so that the programs
// that write it and those that read it spell each path in one place. Two
// names live with their types: the build record's (BuildIdentity::kFileName,
// build_identity.h) and the staging folder's (tarnix's
// StagedDocsFolder).
//
// An index directory DIR of one document index holds
//   DIR/docs/vocabulary      the terms of the collection
//   DIR/docs/lexicon         the same terms, binary, for the query programs
//   DIR/docs/postings        the inverted file the query programs rank from
//   DIR/docs/docindex        the document index
//   DIR/docs/model           the document-term matrix
//   DIR/docs/longpaths       paths longer than a docindex slot (when any)
//   DIR/docs/records         where each record or decompressed document is
//                            (document_origin_file.h; when any)
//   DIR/docs/analysis        the analysis settings (when not the defaults)
//   DIR/docs/recordformat    how records were read (a record format only)
//   DIR/docs/origin          the folder tarnix ran in (index_origin.h)
//   DIR/docs/hashed.dat      the stopword table the collection was indexed with
//   DIR/docs/build           the build record: the identity of the files
//                            (build_identity.h)
//   DIR/queryvectors/        marlet's query vectors: vector.001 and
//                            query_matrix_count.txt
//   DIR/queryname.txt        marlet's query names
//   DIR/writer.lock          held by the tarnix run that writes DIR (while
//                            it runs; no part of the index)
//   DIR/queryvectors/writer.lock  held by the marlet run that writes the
//                            query vectors and names (while it runs)
//   DIR/docs-build.<pid>/docs  the new DIR/docs while a build writes it,
//                            swapped in by one rename when complete (no
//                            part of the index)
// An index of shards adds the manifest DIR/shards and keeps each shard's
// docindex, model, postings, longpaths and records in DIR/shard-NNNN/docs
// (DIR/docs keeps the vocabulary and lexicon of the whole collection; a
// rebuild writes its shards into DIR/shard-NNNN-gG, the next generation, and
// removes the old ones once the new manifest is in place); the staged shard
// build keeps its files between steps in DIR/shard-plan.
#ifndef INDEX_DIRECTORY_INDEX_DIRECTORY_H_
#define INDEX_DIRECTORY_INDEX_DIRECTORY_H_

#include <string>
#include <string_view>
#include <utility>

namespace toolchain {

// Folders directly below DIR.
inline constexpr char kDocsFolder[] = "docs";
inline constexpr char kQueryVectorsFolder[] = "queryvectors";
inline constexpr char kShardPlanFolder[] = "shard-plan";
// Where a shard build of one shard writes that shard's files until they join
// the new DIR/docs.
inline constexpr char kShardRowsFolder[] = "shard-rows";
// Prefix of a shard's folder name ("shard-" and at least four digits).
inline constexpr char kShardFolderPrefix[] = "shard-";

// Files in a docs folder (DIR/docs or a shard's).
inline constexpr char kVocabularyFile[] = "vocabulary";
inline constexpr char kDocumentIndexFile[] = "docindex";
inline constexpr char kModelFile[] = "model";
inline constexpr char kLongPathFileName[] = "longpaths";
// Where records and decompressed documents are (document_origin_file.h).
inline constexpr char kDocumentOriginFile[] = "records";
inline constexpr char kAnalysisFile[] = "analysis";
// How the records of a record collection were read (in DIR/docs only).
inline constexpr char kRecordFormatFile[] = "recordformat";
inline constexpr char kOriginFile[] = "origin";
// The binary inverted file marlet and search map (index_postings.h).
inline constexpr char kPostingsFile[] = "postings";
// The vocabulary in the binary form marlet and search map (index_lexicon.h).
inline constexpr char kLexiconFile[] = "lexicon";
// The hashed stopword table: the name the stopword program writes in the
// working directory, and the copy of it in DIR/docs.
inline constexpr char kHashedStopwordFile[] = "hashed.dat";

// Files directly below DIR.
inline constexpr char kShardManifestFile[] = "shards";
inline constexpr char kQueryNameFile[] = "queryname.txt";
// The lock file of the run that writes a folder of the index: DIR for
// tarnix, DIR/queryvectors for marlet (platform/folder_lock.h).
inline constexpr char kWriterLockFile[] = "writer.lock";
// Files in DIR/queryvectors.
inline constexpr char kQueryVectorFile[] = "vector.001";
inline constexpr char kQueryMatrixCountFile[] = "query_matrix_count.txt";

// Files in DIR/shard-plan.
inline constexpr char kPlanManifestFile[] = "manifest";
inline constexpr char kPlanVocabularyFile[] = "vocabulary";
// The stopword table the cut step made, which the later steps remove
// stopwords with (the working folder's "hashed.dat" stays the user's).
inline constexpr char kPlanStopwordFile[] = "hashed.dat";

// The paths of one index directory as the reading programs spell them: the
// directory as the user gave it, then "/" and the path inside it (a trailing
// "/" of the directory is kept, so messages show the path as it was opened).
// join() is the one joiner of the paths of an index: every path inside an
// index folder, of the reading and of the writing programs, is made by it.
class IndexDirectory {
 public:
  explicit IndexDirectory(std::string root) : root_(std::move(root)) {}

  // `folder`, "/" and `name`; a trailing "/" of `folder` is not repeated.
  static std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
  }

  const std::string& root() const { return root_; }

  // DIR/<relative>, for a path relative to the directory (as the build
  // record lists its files): the directory as given, then "/" (after a
  // trailing "/" of its own too), then `relative`.
  std::string file(std::string_view relative) const { return join(root_ + '/', relative); }
  // DIR/docs, the docs folder of the index (of its first document index).
  std::string docsFolder() const { return file(kDocsFolder); }
  // Paths inside an index directory, relative to it, as the build record
  // names its files: docs/<name>; <folder>/docs, the docs folder of a
  // shard's folder; <folder>/<name>. All of them are made by join().
  static std::string docsEntry(std::string_view name) { return join(kDocsFolder, name); }
  static std::string docsFolderOf(std::string_view folder) { return join(folder, kDocsFolder); }
  static std::string entryIn(std::string_view folder, std::string_view name) {
    return join(folder, name);
  }
  // The same path as file(`relative`), under the name the builds use.
  std::string path(std::string_view relative) const { return file(relative); }
  // DIR/docs/<name>, for one of the docs folder's file names above.
  std::string docsFile(std::string_view name) const { return join(docsFolder(), name); }
  // DIR/shards.
  std::string shardManifest() const { return file(kShardManifestFile); }
  // DIR/queryvectors/vector.001.
  std::string queryVectorFile() const { return join(queryVectorsFolder(), kQueryVectorFile); }
  // DIR/queryvectors/query_matrix_count.txt.
  std::string queryMatrixCountFile() const {
    return join(queryVectorsFolder(), kQueryMatrixCountFile);
  }
  // DIR/queryname.txt.
  std::string queryNameFile() const { return file(kQueryNameFile); }
  // DIR/queryvectors, and the lock of the marlet run that writes it.
  std::string queryVectorsFolder() const { return file(kQueryVectorsFolder); }
  std::string queryVectorsLockFile() const { return join(queryVectorsFolder(), kWriterLockFile); }

 private:
  std::string root_;
};

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_INDEX_DIRECTORY_H_
