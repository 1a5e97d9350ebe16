/*
 * Builds the lexicon file from the vocabulary file of the same folder and maps it again for
 * reading. The vocabulary's size and sample go into the image; opening compares them with the
 * vocabulary now on disk, so the lexicon has to be written again whenever the vocabulary changes.
 */
#include "index-store/index_lexicon.h"

#include <cerrno>
#include <optional>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "index-store/file_sample.h"
#include "index-store/index_directory.h"
#include "index-store/lexicon_image.h"
#include "index-store/term_trie.h"
#include "index-store/vocabulary_file.h"

namespace toolchain {

void writeLexiconFile(const std::string& docsDirectory, int jobs) {
  const std::string vocabularyPath = docsDirectory + "/" + kVocabularyFile;
  const std::string path = docsDirectory + "/" + kLexiconFile;
  std::string image;
  {
    LexiconSource source;
    // Taken before the vocabulary is read: if the file is replaced in between, the image holds the
    // older sample and openIndexLexicon can see the difference.
    source.vocabulary = FileSample::of(vocabularyPath).value_or(FileSample{});
    // The trie lives only in this block, so its memory is released before the image is written.
    TermTrie vocabulary;
    source.skippedLines = VocabularyFile::read(vocabularyPath, vocabulary, jobs);
    image = buildLexiconImage(vocabulary, source);
  }
  int errorCode = 0;
  if (!writeFileAtomically(path, image, &errorCode)) {
    failOnStdout("Error creating file: " + path + "\n", writeFailureStatus(errorCode),
                 failureDetail("cannot write", path, errorCode));
  }
}

std::unique_ptr<LexiconFile> openIndexLexicon(const std::string& docsDirectory,
                                              std::string& whyNot) {
  const std::string path = docsDirectory + "/" + kLexiconFile;
  int errorCode = 0;
  std::unique_ptr<LexiconFile> file = LexiconFile::map(path, errorCode);
  if (file == nullptr) {
    whyNot = errorCode == ENOENT ? "no lexicon file " + path
                                 : failureDetail("cannot map", path, errorCode);
    return nullptr;
  }
  const std::optional<FileSample> vocabulary =
      FileSample::of(docsDirectory + "/" + kVocabularyFile);
  // A vocabulary file that cannot be sampled counts as a different one.
  if (!vocabulary.has_value() || vocabulary->bytes != file->header().vocabularyBytes ||
      vocabulary->sample != file->header().vocabularySample) {
    whyNot = "the lexicon file " + path + " was made from another vocabulary file";
    return nullptr;
  }
  return file;
}

}  // namespace toolchain
