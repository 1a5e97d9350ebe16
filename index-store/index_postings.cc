/*
 * Builds the postings file of a docs folder from its model file and document index, and maps it
 * again for reading. writeIndexPostings does this for a whole index, while postingsImageOfRows and
 * writePostingsImage serve callers that already hold the rows in memory. An image is built with a
 * build identity and the size and sample of its model file. openIndexPostings compares these with
 * the caller's build identity and the model now on disk, and gives a reason when they differ.
 */
#include "index-store/index_postings.h"

#include <cerrno>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "index-store/doc_term_matrix.h"
#include "index-store/document_index.h"
#include "index-store/document_name.h"
#include "index-store/file_sample.h"
#include "index-store/index_directory.h"
#include "index-store/index_lexicon.h"
#include "index-store/long_path_file.h"
#include "index-store/postings_image.h"
#include "index-store/shard_manifest.h"
#include "platform/file_system.h"

namespace toolchain {

namespace {

std::string inFolder(const std::string& folder, const char* name) { return folder + "/" + name; }

// The sample (file_sample.h) of the model file at `path`; false when it
// cannot be read.
bool modelIdentity(const std::string& path, PostingsIdentity& identity) {
  const std::optional<FileSample> model = FileSample::of(path);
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
  // Goes over all row numbers, used or not, so that a docno's position in the result is its row
  // number.
  for (int32_t row = 0; row < DocTermMatrix::kMatrixRows; ++row) {
    auto full = longPaths.find(row);
    std::string name = documentName(full != longPaths.end() ? std::string_view(full->second)
                                                            : documents.slotPath(row));
    // A row without a name is called by its number, so row 7 becomes "7" and no docno is empty.
    docnos.push_back(name.empty() ? std::to_string(row) : std::move(name));
  }
  return docnos;
}

PostingsIdentity identityOf(const std::string& modelPath, uint64_t buildIdentity) {
  PostingsIdentity identity;
  identity.buildIdentity = buildIdentity;
  // The result is not looked at: when the model cannot be read, its size and sample keep their
  // initial values.
  modelIdentity(modelPath, identity);
  return identity;
}

}  // namespace

uint64_t indexBuildIdentity(const std::string& indexRoot) {
  // Indexes carry no build identity yet: every postings file records 0.
  (void)indexRoot;
  return 0;
}

// Uses up `rows`. The model file must already stand at `modelPath`, because its size and sample
// are taken here and compared when the postings are opened.
std::string postingsImageOfRows(DocTermMatrix&& rows, int64_t modelLines,
                                const DocumentIndex& documents, const std::string& modelPath,
                                uint64_t buildIdentity, int jobs) {
  return buildPostingsImage(std::move(rows), modelLines, docnosOf(documents.asWritten(), {}),
                            identityOf(modelPath, buildIdentity), jobs);
}

void writePostingsImage(const std::string& docsDirectory, const std::string& image) {
  const std::string path = inFolder(docsDirectory, kPostingsFile);
  int errorCode = 0;
  if (!writeFileAtomically(path, image, &errorCode)) {
    failOnStdout("Error creating file: " + path + "\n", writeFailureStatus(errorCode),
                 failureDetail("cannot write", path, errorCode));
  }
}

void writePostingsFile(const std::string& docsDirectory, bool withLongPaths, uint64_t buildIdentity,
                       int jobs) {
  const std::string model = inFolder(docsDirectory, kModelFile);
  // Taken before the model is read, so that a model replaced in between does not pass for the one
  // the rows came from.
  const PostingsIdentity identity = identityOf(model, buildIdentity);
  DocumentIndex documents;
  documents.loadDocumentIndex(inFolder(docsDirectory, kDocumentIndexFile));
  std::unordered_map<int32_t, std::string> longPaths;
  if (withLongPaths) longPaths = readLongPathFile(inFolder(docsDirectory, kLongPathFileName));
  const std::vector<std::string> docnos = docnosOf(documents, longPaths);
  // The matrix lives only inside the lambda, so its memory is released before the image is
  // written.
  const std::string image = [&] {
    DocTermMatrix rows;
    // Counts the lines of the model file, which may be more than the rows filled.
    const int32_t lines = rows.readMatrix(model, jobs);
    return buildPostingsImage(std::move(rows), lines, docnos, identity, jobs);
  }();
  writePostingsImage(docsDirectory, image);
}

void writeIndexPostings(const std::string& indexRoot, int jobs) {
  const IndexDirectory directory(indexRoot);
  const uint64_t identity = indexBuildIdentity(indexRoot);
  // The manifest's presence decides the layout: with it, each listed shard gets its own postings
  // file and its long paths are read; without it, the single docs folder is handled and no long
  // path file is read.
  if (pathExists(directory.shardManifest())) {
    const ShardManifest manifest = ShardManifest::read(directory.shardManifest());
    for (const ShardManifest::Shard& shard : manifest.shards) {
      writePostingsFile(ShardManifest::docsOf(indexRoot, shard), true, identity, jobs);
    }
  } else {
    writePostingsFile(indexRoot + "/" + kDocsFolder, false, identity, jobs);
  }
  // Both layouts get one lexicon, made from the vocabulary in the docs folder of the index root.
  writeLexiconFile(indexRoot + "/" + kDocsFolder, jobs);
}

std::unique_ptr<PostingsFile> openIndexPostings(const std::string& docsDirectory,
                                                uint64_t buildIdentity, std::string& whyNot) {
  const std::string path = inFolder(docsDirectory, kPostingsFile);
  int errorCode = 0;
  std::unique_ptr<PostingsFile> file = PostingsFile::map(path, errorCode);
  if (file == nullptr) {
    whyNot = errorCode == ENOENT ? "no postings file " + path
                                 : failureDetail("cannot map", path, errorCode);
    return nullptr;
  }
  PostingsIdentity model;
  // The build identity is compared first because it needs no further file; the model is sampled
  // only when it matches.
  if (file->header().buildIdentity != buildIdentity) {
    whyNot = "the postings file " + path + " belongs to another build of the index";
  } else if (!modelIdentity(inFolder(docsDirectory, kModelFile), model) ||
             model.modelBytes != file->header().modelBytes ||
             model.modelSample != file->header().modelSample) {
    whyNot = "the postings file " + path + " was made from another model file";
  } else {
    return file;
  }
  return nullptr;
}

}  // namespace toolchain
