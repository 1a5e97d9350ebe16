// SynonymEntry is one weighted synonym of a thesaurus slot: the other word of
// a thesaurus pair as the file wrote it, the pair's weight and the
// vocabulary's number for that word. Entries are owned by their
// ThesaurusSlot and kept in file order.
#ifndef RETRIEVAL_SYNONYM_ENTRY_H_
#define RETRIEVAL_SYNONYM_ENTRY_H_

#include <cstdint>
#include <string>

namespace toolchain {

struct SynonymEntry {
  std::string synonym;         // the other word, exactly as written in the file
  float weight = 0.0f;         // the pair's weight
  int32_t synonymTermId = -1;  // vocabulary number of `synonym`, -1 when it is no term
};

}  // namespace toolchain

#endif  // RETRIEVAL_SYNONYM_ENTRY_H_
