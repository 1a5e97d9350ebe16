// ThesaurusSlot holds the synonyms filed under one term number of the
// thesaurus: the head word under which the first entry arrived and every
// entry in the order the pairs were read. A slot without entries has an empty
// head word.
#ifndef RETRIEVAL_THESAURUS_SLOT_H_
#define RETRIEVAL_THESAURUS_SLOT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "retrieval/synonym_entry.h"

namespace toolchain {

struct ThesaurusSlot {
  std::string headWord;               // empty while the slot has no entry
  int32_t headTermId = -1;            // the slot's own term number once it has an entry
  std::vector<SynonymEntry> entries;  // in insertion order
};

}  // namespace toolchain

#endif  // RETRIEVAL_THESAURUS_SLOT_H_
