/*
 * Makes the binary lexicon from the vocabulary file in the same docs folder, and later decides
 * whether an existing lexicon still belongs to that vocabulary. Writing stores two marks in the
 * image, the build identity and a sample of the vocabulary file; opening checks one of them,
 * depending on whether the caller has a build identity. An identity of 0 means there is none.
 */
#include "index-directory/index_lexicon.h"

#include <cerrno>
#include <optional>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "index-binary/lexicon_image.h"
#include "index-directory/index_directory.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "index-text/file_sample.h"

namespace toolchain {

std::string lexiconImageOf(const std::string& docsDirectory, uint64_t buildIdentity, int jobs) {
  const std::string vocabularyPath = IndexDirectory::join(docsDirectory, kVocabularyFile);
  LexiconSource source;
  // Stored even when there is a build identity, because openIndexLexicon compares the size and the
  // sample when it is called with identity 0.
  source.vocabulary = FileSample::of(vocabularyPath).value_or(FileSample{});
  source.buildIdentity = buildIdentity;
  TermTrie vocabulary;
  source.skippedLines = VocabularyFile::read(vocabularyPath, vocabulary, jobs);
  return buildLexiconImage(vocabulary, source);
}

void writeLexiconImage(const std::string& docsDirectory, const std::string& image) {
  const std::string path = IndexDirectory::join(docsDirectory, kLexiconFile);
  int errorCode = 0;
  if (!writeFileAtomically(path, image, &errorCode)) {
    failWith({.kind = ErrorKind::kOutputFileNotCreated,
              .path = path,
              .errorNumber = errorCode,
              .detail = failureDetail("cannot write", path, errorCode)});
  }
}

void writeLexiconFile(const std::string& docsDirectory, uint64_t buildIdentity, int jobs) {
  writeLexiconImage(docsDirectory, lexiconImageOf(docsDirectory, buildIdentity, jobs));
}

std::unique_ptr<LexiconFile> openIndexLexicon(const std::string& docsDirectory,
                                              uint64_t buildIdentity, std::string& whyNot) {
  const std::string path = IndexDirectory::join(docsDirectory, kLexiconFile);
  int errorCode = 0;
  std::unique_ptr<LexiconFile> file = LexiconFile::map(path, errorCode);
  if (file == nullptr) {
    // An absent file gets its own wording; other mapping errors are reported with their error
    // code. In both cases the caller gets null and a reason instead of a fatal error.
    whyNot = errorCode == ENOENT ? "no lexicon file " + path
                                 : failureDetail("cannot map", path, errorCode);
    return nullptr;
  }
  // The identity of the index's build ties the file to the vocabulary it
  // was made from; without one, a sample of the vocabulary file does.
  if (buildIdentity != 0) {
    // A mismatch here is fatal and does not come back as null, so `whyNot` is not set on this
    // path.
    file->checkBuildIdentity(buildIdentity);
    return file;
  }
  const std::optional<FileSample> vocabulary =
      FileSample::of(IndexDirectory::join(docsDirectory, kVocabularyFile));
  // The has_value test must come first, as the others dereference the sample. A vocabulary that
  // cannot be sampled therefore counts as a mismatch, with the same reason text.
  if (!vocabulary.has_value() || vocabulary->bytes != file->header().vocabularyBytes ||
      vocabulary->sample != file->header().vocabularySample) {
    whyNot = "the lexicon file " + path + " was made from another vocabulary file";
    return nullptr;
  }
  return file;
}

}  // namespace toolchain
