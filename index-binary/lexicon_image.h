// Writes the bytes of a lexicon file (lexicon_layout.h) from a vocabulary
// as reading its vocabulary file gave it.
#ifndef INDEX_BINARY_LEXICON_IMAGE_H_
#define INDEX_BINARY_LEXICON_IMAGE_H_

#include <cstdint>
#include <string>

#include "index-model/term_trie.h"
#include "index-text/file_sample.h"

namespace toolchain {

// Where the lexicon's vocabulary came from.
struct LexiconSource {
  // The vocabulary file's sample (file_sample.h).
  FileSample vocabulary;
  // Lines the reader of the vocabulary file skipped.
  int64_t skippedLines = 0;
  // The build identity of the index (build_identity.h).
  uint64_t buildIdentity = 0;
};

// The lexicon file of `vocabulary`: every record in key order with every
// field, and for each number from 0 to recordCount() - 1 the record
// vocabulary.recordById finds. The file then answers every lookup as
// `vocabulary` does. Throws std::length_error for a vocabulary of more than
// 2^31 - 1 records.
std::string buildLexiconImage(const TermTrie& vocabulary, const LexiconSource& source);

// The bytes buildLexiconImage(VocabularyFile::asRead(vocabulary), source)
// gives, made without a second trie when `vocabulary` is numbered (and
// holds no record of the empty text): the lexicon of the vocabulary file
// VocabularyFile::write makes of it, made without that file.
std::string buildLexiconImageAsRead(const TermTrie& vocabulary, const LexiconSource& source);

// Sets the vocabulary file's sample in `image`, bytes buildLexiconImage
// made, and its header checksum: the image is then the one made with
// `vocabulary` as its source's sample. Lets the image be made before the
// vocabulary file is written. Requires a whole header in `image`
// (std::invalid_argument otherwise).
void stampVocabularySample(std::string& image, const FileSample& vocabulary);

}  // namespace toolchain

#endif  // INDEX_BINARY_LEXICON_IMAGE_H_
