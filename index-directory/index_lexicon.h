// The lexicon file of an index's docs folder: writing it from the
// vocabulary file beside it (tarnix, after the vocabulary; tarnix
// --postings-only for an index made before lexicon files existed) and
// opening it for the query programs when it belongs to that vocabulary
// file: its header carries the build identity of the index's record, or,
// for an index without a record, it was made from a file of the
// vocabulary's size whose first and last 64 KiB it has (file_sample.h).
// Otherwise the readers read the text vocabulary.
#ifndef INDEX_DIRECTORY_INDEX_LEXICON_H_
#define INDEX_DIRECTORY_INDEX_LEXICON_H_

#include <cstdint>
#include <memory>
#include <string>

#include "index-binary/lexicon_file.h"

namespace toolchain {

// Writes `docsDirectory`/lexicon from `docsDirectory`/vocabulary, read as
// VocabularyFile::read reads it (on `jobs` threads), in one step (a failed
// write leaves no file). Fatal conditions: those of the vocabulary reader,
// and "Error creating file: <path>\n" on standard output, status -1, when
// the file cannot be written. The file carries `buildIdentity`.
void writeLexiconFile(const std::string& docsDirectory, uint64_t buildIdentity, int jobs = 1);

// The bytes writeLexiconFile writes, in two steps: the image, and writing
// it (with failures as above).
std::string lexiconImageOf(const std::string& docsDirectory, uint64_t buildIdentity, int jobs = 1);
void writeLexiconImage(const std::string& docsDirectory, const std::string& image);

// The lexicon file of `docsDirectory` when there is one that belongs to its
// vocabulary file; otherwise null, with `whyNot` saying why. A file that is
// there but damaged, of another major version or, when `buildIdentity` is
// not 0 (an index with a build record), of another build is refused
// (LexiconFile's fatal conditions).
std::unique_ptr<LexiconFile> openIndexLexicon(const std::string& docsDirectory,
                                              uint64_t buildIdentity, std::string& whyNot);

}  // namespace toolchain

#endif  // INDEX_DIRECTORY_INDEX_LEXICON_H_
