// The postings files of an index directory: writing them from the text
// files (tarnix, after the model; tarnix --postings-only for an index made
// before postings files existed) and opening the one of a docs folder for
// ranking when it belongs to the text files beside it.
//
// A docs folder's postings file belongs to its index when its build identity
// is the index's (build_identity.h; a file of another build is refused),
// compared in the header without reading the model; for an index without a
// build record, when its model file has the size and the first and last
// 64 KiB the postings file was made from (a sample that costs two reads, not
// a pass over the model); otherwise the readers rank from the text files.
#ifndef INDEX_DIRECTORY_INDEX_POSTINGS_H_
#define INDEX_DIRECTORY_INDEX_POSTINGS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index-binary/postings_file.h"
#include "index-directory/index_directory.h"
#include "index-model/doc_term_matrix.h"
#include "index-model/document_index.h"
#include "index-text/file_sample.h"

namespace toolchain {

// The build identity of the index directory `indexRoot` (the id of its
// build record, BuildIdentity::read's fatal conditions); 0 for an index
// without a record.
uint64_t indexBuildIdentity(const std::string& indexRoot);

// The files of `indexRoot` (relative to it, in the order of a build record)
// that the build identity covers: DIR/docs/vocabulary and every docs
// folder's docindex, model and longpaths (BuildIdentity::isContentFile).
// Fatal conditions those of the shard manifest's reader.
std::vector<std::string> indexContentFiles(const std::string& indexRoot);

// Sets the build identity of the postings file at `path` in place (its
// header and header checksum, nothing else), for a file written before the
// identity was known and not yet seen by readers. Failure: "Error creating
// file: <path>\n" on standard output, status -1, with the detail.
void stampPostingsFile(const std::string& path, uint64_t buildIdentity);

// Writes `docsDirectory`/postings from the model, the docindex and, with
// `withLongPaths` (a shard's folder), the long-path file beside it, in one
// step (a failed write leaves no file). Docnos are the base names of the
// documents' paths, or the row number for a row without one. Fatal
// conditions: those of the model, docindex and long-path readers, and
// "Error creating file: <path>\n" on standard output, status -1, when the
// file cannot be written.
void writePostingsFile(const std::string& docsDirectory, bool withLongPaths, uint64_t buildIdentity,
                       int jobs = 1);

// The bytes writePostingsFile writes for a single index's docs folder whose
// model file, of the sample `model` (file_sample.h), gives back `rows`
// (`modelLines` lines; see DocTermMatrix::writeMatrixAsRead) and whose
// document index is the image of `documents`. The rows are emptied as their
// postings are gathered.
std::string postingsImageOfRows(DocTermMatrix&& rows, int64_t modelLines,
                                const DocumentIndex& documents, const FileSample& model,
                                uint64_t buildIdentity, int jobs = 1);
// The same bytes from rows that are only read: other readers may read them
// at the same time, and the caller frees them.
std::string postingsImageOfRows(const DocTermMatrix& rows, int64_t modelLines,
                                const DocumentIndex& documents, const FileSample& model,
                                uint64_t buildIdentity, int jobs = 1);

// The bytes writePostingsFile(docsDirectory, true, 0, jobs) writes for a
// shard's docs folder whose model file, of the sample `model`, gives back
// `rows` (`modelLines` lines) and whose docindex and long-path files are
// those of `documents`.
std::string shardPostingsImageOfRows(const DocTermMatrix& rows, int64_t modelLines,
                                     const DocumentIndex& documents, const FileSample& model,
                                     int jobs = 1);

// Writes `image` as `docsDirectory`/postings in one step; failure as for
// writePostingsFile.
void writePostingsImage(const std::string& docsDirectory, const std::string& image);

// Writes the postings file of every docs folder of the index directory
// `indexRoot` that has a model (DIR/docs, or each shard's), then the lexicon
// file of DIR/docs (index_lexicon.h), under the build identity of the text
// files as they are (the one the build that wrote them gave its binary
// files). An index with a build record must hold the text files it lists
// (else BuildIdentity::refuseMixed); the record is then written again with
// the binary files as written. Fatal conditions those of
// writePostingsFile, writeLexiconFile and of the shard manifest.
void writeIndexPostings(const std::string& indexRoot, int jobs = 1);

// The postings file of `docsDirectory` when there is one that belongs to
// the index `buildIdentity` names (its header's identity; with 0, an index
// without a build record, the model's sample); otherwise null, with `whyNot` saying why
// ("no postings file", "the postings file is older than the model", ...).
// A file that is there but damaged, of another major version or, when
// `buildIdentity` is not 0, of another build is refused (PostingsFile's
// fatal conditions).
std::unique_ptr<PostingsFile> openIndexPostings(const std::string& docsDirectory,
                                                uint64_t buildIdentity, std::string& whyNot);

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_INDEX_POSTINGS_H_
