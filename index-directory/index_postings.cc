/*
 * Builds postings files from an index's text files, ties each to its source by a build id and a
 * sample of the model, and opens one for ranking only when that tie holds. Rows come from memory
 * or from the model on disk; both ways pass through docnosOf for document names and
 * buildPostingsImage for the bytes. writeIndexPostings drives a whole index: it measures the text
 * files, checks them against the build record, writes postings and lexicon under the resulting id,
 * and only then rewrites the record. An id of 0 means that no build is known.
 */
#include "index-directory/index_postings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "index-binary/binary_file_layout.h"
#include "index-binary/checked_file.h"
#include "index-binary/postings_image.h"
#include "index-directory/build_identity.h"
#include "index-directory/index_analysis.h"
#include "index-directory/index_directory.h"
#include "index-directory/index_lexicon.h"
#include "index-directory/long_path_file.h"
#include "index-directory/shard_manifest.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "index-model/document_name.h"
#include "index-text/file_sample.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

// The sample (file_sample.h) of the model file at `path`; false when it
// cannot be read.
bool modelIdentity(const std::string& path, PostingsIdentity& identity) {
  const std::optional<FileSample> model = FileSample::of(path);
  // A failed read leaves `identity` as it came in: both sample fields are set together or not at
  // all.
  if (!model.has_value()) return false;
  identity.modelBytes = model->bytes;
  identity.modelSample = model->sample;
  return true;
}

// The docnos of the rows of `documents`, a row's long path in `longPaths`
// taking the place of its slot.
std::vector<std::string> docnosOf(const DocumentIndex& documents,
                                  const std::unordered_map<int32_t, std::string>& longPaths) {
  std::vector<std::string> docnos;
  docnos.reserve(DocTermMatrix::kMatrixRows);
  for (int32_t row = 0; row < DocTermMatrix::kMatrixRows; ++row) {
    // A slot holds only the start of a long path, while the base name sits at its end, so a row
    // found in `longPaths` must take its name from there and not from the cut path.
    auto full = longPaths.find(row);
    std::string name = documentName(full != longPaths.end() ? std::string_view(full->second)
                                                            : documents.slotPath(row));
    // An empty name gives way to the row number, so row 12 without a path gets the docno "12".
    docnos.push_back(name.empty() ? std::to_string(row) : std::move(name));
  }
  return docnos;
}

PostingsIdentity identityOf(const std::string& modelPath, uint64_t buildIdentity) {
  PostingsIdentity identity;
  identity.buildIdentity = buildIdentity;
  modelIdentity(modelPath, identity);
  return identity;
}

}  // namespace

uint64_t indexBuildIdentity(const std::string& indexRoot) {
  const std::optional<BuildIdentity> build = BuildIdentity::read(indexRoot);
  return build.has_value() ? build->idValue() : 0;
}

std::vector<std::string> indexContentFiles(const std::string& indexRoot) {
  std::vector<std::string> files{IndexDirectory::join(kDocsFolder, kVocabularyFile)};
  auto addDocs = [&](const std::string& docs) {
    for (const char* name : {kDocumentIndexFile, kModelFile, kLongPathFileName}) {
      files.push_back(IndexDirectory::join(docs, name));
    }
  };
  const IndexDirectory directory(indexRoot);
  // The manifest's presence decides the layout. Two shards give 1 + 2 * 3 = 7 paths with the
  // vocabulary, a single index 1 + 3 = 4. These are names only: a folder without long paths has
  // its long-path file listed all the same.
  if (pathExists(directory.shardManifest())) {
    for (const ShardManifest::Shard& shard :
         ShardManifest::read(directory.shardManifest()).shards) {
      addDocs(ShardManifest::relativeDocsOf(shard));
    }
  } else {
    addDocs(kDocsFolder);
  }
  return files;
}

// Reads the header and section table into memory, changes them there and writes the same number of
// bytes back at offset 0, so the sections behind them keep their place. Each step runs only while
// `ok` holds.
void stampPostingsFile(const std::string& path, uint64_t buildIdentity) {
  using binary_file_layout::kHeaderBytes;
  using binary_file_layout::kSectionCountOffset;
  File file = File::adopt(std::fopen(path.c_str(), "r+b"));
  int errorCode = file.isOpen() ? 0 : errno;
  if (file.isOpen()) {
    // The header and the section table: all that the header's checksum
    // covers.
    std::string head(kHeaderBytes, '\0');
    bool ok = std::fread(head.data(), 1, head.size(), file.get()) == head.size();
    uint32_t sections = 0;
    if (ok) {
      std::memcpy(&sections, head.data() + kSectionCountOffset, sizeof sections);
      // The count comes from the file and sets how much is allocated and read next, so it is
      // bounded first: a damaged count fails here in place of asking for a huge buffer.
      ok = sections <= postings_layout::kSectionCount * 64;
    }
    if (ok) {
      head.resize(kHeaderBytes + size_t{sections} * sizeof(binary_file_layout::Section));
      // The checksum covers the whole table, so the head must be complete before it is stamped,
      // and C requires a repositioning call such as fseek between reading and writing an update
      // stream. A false stops the chain, so nothing is written unless the stamp succeeded.
      ok = std::fread(head.data() + kHeaderBytes, 1, head.size() - kHeaderBytes, file.get()) ==
               head.size() - kHeaderBytes &&
           CheckedFile::stampBuildIdentity(head, buildIdentity) &&
           std::fseek(file.get(), 0, SEEK_SET) == 0 && file.write(head);
    }
    // A file that ends too early or a refused stamp sets no stream error and so has no errno to
    // report; EIO stands in for it.
    if (!ok) errorCode = std::ferror(file.get()) ? errno : EIO;
    // close comes first in the condition so that it runs even after a failure. Buffered bytes may
    // be written out only now, so a failed close counts as a failed write, but it does not replace
    // an earlier error code.
    if (!file.close() && ok) {
      ok = false;
      errorCode = errno;
    }
    if (ok) return;
  }
  // Ends with status 255 even on a full disk: no errno decides the status.
  failWith({.kind = ErrorKind::kOutputFileNotCreated,
            .path = path,
            .detail = failureDetail("cannot write", path, errorCode)});
}

namespace {

// The identity a postings file of the model file of sample `model` carries.
PostingsIdentity identityOfSample(const FileSample& model, uint64_t buildIdentity) {
  PostingsIdentity identity;
  identity.buildIdentity = buildIdentity;
  identity.modelBytes = model.bytes;
  identity.modelSample = model.sample;
  return identity;
}

}  // namespace

// The empty long-path map makes docnosOf take the names from the slots as written, just as
// writePostingsFile does for a single index, whose long-path file it does not read.
std::string postingsImageOfRows(DocTermMatrix&& rows, int64_t modelLines,
                                const DocumentIndex& documents, const FileSample& model,
                                uint64_t buildIdentity, int jobs) {
  return buildPostingsImage(std::move(rows), modelLines, docnosOf(documents.asWritten(), {}),
                            identityOfSample(model, buildIdentity), jobs);
}

std::string postingsImageOfRows(const DocTermMatrix& rows, int64_t modelLines,
                                const DocumentIndex& documents, const FileSample& model,
                                uint64_t buildIdentity, int jobs) {
  return buildPostingsImage(rows, modelLines, docnosOf(documents.asWritten(), {}),
                            identityOfSample(model, buildIdentity), jobs);
}

// Docnos of a shard come from full paths, so the long ones are gathered from `documents` and laid
// over its slots as written. The id covers every docs folder and may not be known yet; 0 goes in,
// and stampPostingsFile can set it later.
std::string shardPostingsImageOfRows(const DocTermMatrix& rows, int64_t modelLines,
                                     const DocumentIndex& documents, const FileSample& model,
                                     int jobs) {
  return buildPostingsImage(rows, modelLines,
                            docnosOf(documents.asWritten(), longPathsOf(documents)),
                            identityOfSample(model, 0), jobs);
}

void writePostingsImage(const std::string& docsDirectory, const std::string& image) {
  const std::string path = IndexDirectory::join(docsDirectory, kPostingsFile);
  int errorCode = 0;
  if (!writeFileAtomically(path, image, &errorCode)) {
    failWith({.kind = ErrorKind::kOutputFileNotCreated,
              .path = path,
              .errorNumber = errorCode,
              .detail = failureDetail("cannot write", path, errorCode)});
  }
}

void writePostingsFile(const std::string& docsDirectory, bool withLongPaths, uint64_t buildIdentity,
                       int jobs) {
  const std::string model = IndexDirectory::join(docsDirectory, kModelFile);
  const PostingsIdentity identity = identityOf(model, buildIdentity);
  DocumentIndex documents;
  documents.loadDocumentIndex(IndexDirectory::join(docsDirectory, kDocumentIndexFile));
  std::unordered_map<int32_t, std::string> longPaths;
  if (withLongPaths)
    longPaths = readLongPathFile(IndexDirectory::join(docsDirectory, kLongPathFileName));
  const std::vector<std::string> docnos = docnosOf(documents, longPaths);
  // The matrix lives only inside the lambda, so its memory is given back before the image is
  // written, and moving it lets the rows be emptied as postings are gathered.
  const std::string image = [&] {
    DocTermMatrix rows;
    const int32_t lines = rows.readMatrix(model, jobs);
    return buildPostingsImage(std::move(rows), lines, docnos, identity, jobs);
  }();
  writePostingsImage(docsDirectory, image);
}

void writeIndexPostings(const std::string& indexRoot, int jobs) {
  const IndexDirectory directory(indexRoot);
  // The id is that of the text files as they are now; an index with a
  // build record must still hold the text files its build wrote.
  std::optional<BuildIdentity> record = BuildIdentity::read(indexRoot);
  const bool splitHyphens =
      record.has_value() ? record->splitHyphens : IndexAnalysis::read(indexRoot).splitHyphens;
  const bool sharded = record.has_value() ? record->sharded : pathExists(directory.shardManifest());
  const BuildIdentity text =
      BuildIdentity::measure(indexRoot, indexContentFiles(indexRoot), splitHyphens, sharded, jobs);
  if (record.has_value()) {
    // A measured file that the record does not list is refused like one whose size or hash
    // differs; the end() test comes first so that `listed` is read only when it points to an
    // entry. This runs before the first write, so a refused index keeps its binary files as they
    // were.
    for (const BuildIdentity::Entry& entry : text.files) {
      auto listed =
          std::find_if(record->files.begin(), record->files.end(),
                       [&](const BuildIdentity::Entry& e) { return e.path == entry.path; });
      if (listed == record->files.end() || listed->size != entry.size ||
          listed->hash != entry.hash) {
        BuildIdentity::refuseMixed(indexRoot,
                                   entry.path + " is not the file build " + record->id + " wrote");
      }
    }
  }
  const uint64_t identity = text.idValue();
  if (pathExists(directory.shardManifest())) {
    const ShardManifest manifest = ShardManifest::read(directory.shardManifest());
    for (const ShardManifest::Shard& shard : manifest.shards) {
      writePostingsFile(ShardManifest::docsOf(indexRoot, shard), true, identity, jobs);
    }
  } else {
    writePostingsFile(directory.docsFolder(), false, identity, jobs);
  }
  writeLexiconFile(directory.docsFolder(), identity, jobs);
  if (!record.has_value()) return;
  // The record now lists the binary files as written, under the id they
  // carry.
  std::vector<std::string> paths;
  std::vector<BuildIdentity::Entry> known;
  for (const BuildIdentity::Entry& entry : record->files) {
    paths.push_back(entry.path);
    // "shard-0000/docs/postings" gives "postings". Without a slash rfind returns npos, and npos +
    // 1 wraps to 0, which keeps the whole path.
    const std::string_view name = std::string_view(entry.path).substr(entry.path.rfind('/') + 1);
    // Postings and lexicon were just rewritten, so their recorded sizes and hashes no longer hold
    // and they are measured anew. Their paths stay in `paths` all the same.
    if (name != kPostingsFile && name != kLexiconFile) known.push_back(entry);
  }
  auto addBinary = [&](const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end() &&
        pathExists(IndexDirectory::join(indexRoot, path))) {
      paths.push_back(path);
    }
  };
  addBinary(IndexDirectory::join(kDocsFolder, kLexiconFile));
  if (pathExists(directory.shardManifest())) {
    for (const ShardManifest::Shard& shard :
         ShardManifest::read(directory.shardManifest()).shards) {
      addBinary(IndexDirectory::join(ShardManifest::relativeDocsOf(shard), kPostingsFile));
    }
  } else {
    addBinary(IndexDirectory::join(kDocsFolder, kPostingsFile));
  }
  BuildIdentity::measure(indexRoot, paths, splitHyphens, sharded, jobs, known)
      .write(directory.docsFile(BuildIdentity::kFileName));
}

std::unique_ptr<PostingsFile> openIndexPostings(const std::string& docsDirectory,
                                                uint64_t buildIdentity, std::string& whyNot) {
  const std::string path = IndexDirectory::join(docsDirectory, kPostingsFile);
  int errorCode = 0;
  std::unique_ptr<PostingsFile> file = PostingsFile::map(path, errorCode);
  if (file == nullptr) {
    whyNot = errorCode == ENOENT ? "no postings file " + path
                                 : failureDetail("cannot map", path, errorCode);
    return nullptr;
  }
  // A file of another build is refused; one of this build belongs to the
  // model by its identity, and the model is not read. One older than the
  // text files of an index without a build record is passed over for them.
  if (buildIdentity != 0) {
    file->checkBuildIdentity(buildIdentity);
    return file;
  }
  PostingsIdentity model;
  // An unreadable model counts as another model, and the order of the tests keeps its unset fields
  // out of the comparison.
  if (!modelIdentity(IndexDirectory::join(docsDirectory, kModelFile), model) ||
      model.modelBytes != file->header().modelBytes ||
      model.modelSample != file->header().modelSample) {
    whyNot = "the postings file " + path + " was made from another model file";
  } else {
    return file;
  }
  return nullptr;
}

}  // namespace toolchain
