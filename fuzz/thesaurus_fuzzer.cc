// Fuzzes the thesaurus loader with files of any bytes against a fixed
// vocabulary whose term numbers include the edges of the table (0, 30010,
// 30011, negative and huge numbers). Loading must never fail; every filed
// entry sits in the slot of its head word's number, inside the table, with
// the synonym's own number and a finite weight; hasSynonyms agrees with the
// slots; loading the file a second time appends the same entries again in the
// same order; and CR LF line ends load like LF line ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input_file.h"
#include "index-binary/lexicon_file.h"
#include "index-binary/lexicon_image.h"
#include "index-binary/vocabulary_view.h"
#include "index-model/term_trie.h"
#include "index-model/vocabulary_file.h"
#include "retrieval/synonym_entry.h"
#include "retrieval/thesaurus.h"
#include "retrieval/thesaurus_slot.h"

namespace toolchain {

namespace {

// Nine-field vocabulary lines: text, termId, then statistics that do not
// matter here.
constexpr char kVocabulary[] =
    "cat 0 1 0 1 0 0 1 0\n"
    "dog 1 1 0 1 0 0 1 0\n"
    "new/york 2 1 0 1 0 0 1 0\n"
    "big/appl 3 1 0 1 0 0 1 0\n"
    "a 4 1 0 1 0 0 1 0\n"
    "(x 5 1 0 1 0 0 1 0\n"
    "last 30010 1 0 1 0 0 1 0\n"
    "beyond 30011 1 0 1 0 0 1 0\n"
    "negative -7 1 0 1 0 0 1 0\n"
    "huge 2147483647 1 0 1 0 0 1 0\n";

// The vocabulary as the query programs read it: a lexicon made from the
// text file.
VocabularyView vocabulary() {
  static const std::unique_ptr<LexiconFile> lexicon = [] {
    static FuzzInputFile file("vocabulary");
    TermTrie loaded;
    VocabularyFile::read(file.write(kVocabulary), loaded);
    return LexiconFile::fromImage(buildLexiconImage(loaded, LexiconSource{}), "vocabulary");
  }();
  return VocabularyView(*lexicon);
}

// The in-table numbers of the vocabulary: the only slots that can fill.
constexpr int32_t kTermSlots[] = {0, 1, 2, 3, 4, 5, 30010};

bool sameEntry(const SynonymEntry& a, const SynonymEntry& b) {
  return a.synonym == b.synonym && a.synonymTermId == b.synonymTermId && a.weight == b.weight;
}

// Checks the slot `id` of `thesaurus` and returns its number of entries.
size_t checkSlot(const Thesaurus& thesaurus, int32_t id) {
  const ThesaurusSlot* slot = thesaurus.slot(id);
  fuzzCheck(slot != nullptr, "every number in 0 to 30010 has a slot");
  fuzzCheck(thesaurus.hasSynonyms(id) == !slot->entries.empty(),
            "hasSynonyms tells whether the slot holds an entry");
  if (slot->entries.empty()) {
    fuzzCheck(slot->headWord.empty(), "a slot without entries has no head word");
    return 0;
  }
  fuzzCheck(slot->headTermId == id, "a slot's head term number is its own number");
  fuzzCheck(vocabulary().getTermId(slot->headWord) == id, "the head word has the slot's number");
  for (const SynonymEntry& entry : slot->entries) {
    fuzzCheck(entry.synonymTermId == vocabulary().getTermId(entry.synonym),
              "an entry carries its synonym's number");
    fuzzCheck(std::isfinite(entry.weight), "a weight read from the file is finite");
  }
  return slot->entries.size();
}

// Checks every slot of `thesaurus` and returns the number of entries.
size_t checkAllSlots(const Thesaurus& thesaurus) {
  fuzzCheck(thesaurus.slot(-1) == nullptr && thesaurus.slot(Thesaurus::kThesaurusSlots) == nullptr,
            "there is no slot outside 0 to 30010");
  fuzzCheck(!thesaurus.hasSynonyms(-7) && !thesaurus.hasSynonyms(30011) &&
                !thesaurus.hasSynonyms(2147483647),
            "numbers outside the table have no synonyms");
  size_t entries = 0;
  for (int32_t id = 0; id < Thesaurus::kThesaurusSlots; ++id) entries += checkSlot(thesaurus, id);
  return entries;
}

std::vector<std::vector<SynonymEntry>> termSlotEntries(const Thesaurus& thesaurus) {
  std::vector<std::vector<SynonymEntry>> entries;
  for (int32_t id : kTermSlots) entries.push_back(thesaurus.slot(id)->entries);
  return entries;
}

}  // namespace

}  // namespace toolchain

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  static FuzzInputFile input("thesaurus");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Thesaurus thesaurus(vocabulary());
  thesaurus.loadThesaurus(input.write(bytes));
  size_t entries = checkAllSlots(thesaurus);
  std::vector<std::vector<SynonymEntry>> loaded = termSlotEntries(thesaurus);

  thesaurus.loadThesaurus(input.path());
  size_t doubled = 0;
  for (size_t k = 0; k < std::size(kTermSlots); ++k) {
    doubled += checkSlot(thesaurus, kTermSlots[k]);
    const std::vector<SynonymEntry>& before = loaded[k];
    const std::vector<SynonymEntry>& after = thesaurus.slot(kTermSlots[k])->entries;
    for (size_t i = 0; i < before.size(); ++i) {
      fuzzCheck(sameEntry(before[i], after[i]) && sameEntry(before[i], after[before.size() + i]),
                "a second load appends the same entries in the same order");
    }
  }
  fuzzCheck(doubled == 2 * entries, "a second load adds every entry again");

  if (bytes.find('\r') == std::string_view::npos && bytes.find('\n') != std::string_view::npos) {
    std::string crlf;
    for (char c : bytes) {
      if (c == '\n') crlf.push_back('\r');
      crlf.push_back(c);
    }
    Thesaurus fromCrlf(vocabulary());
    fromCrlf.loadThesaurus(input.write(crlf));
    std::vector<std::vector<SynonymEntry>> crlfEntries = termSlotEntries(fromCrlf);
    for (size_t k = 0; k < std::size(kTermSlots); ++k) {
      checkSlot(fromCrlf, kTermSlots[k]);
      fuzzCheck(crlfEntries[k].size() == loaded[k].size(), "CR LF line ends give the same entries");
      for (size_t i = 0; i < loaded[k].size(); ++i) {
        fuzzCheck(sameEntry(loaded[k][i], crlfEntries[k][i]),
                  "CR LF line ends give the same entries");
      }
    }
  }
  return 0;
}
