#include "retrieval/thesaurus.h"

#include <cerrno>
#include <utility>

#include "base/detail_line.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "base/number_parse.h"

namespace toolchain {

Thesaurus::Thesaurus(VocabularyView vocabulary)
    : vocabulary_(std::move(vocabulary)), slots_(static_cast<size_t>(kThesaurusSlots)) {}

void Thesaurus::loadThesaurus(const std::string& path) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) {
    // A thesaurus that cannot be opened means none; one that is not a file
    // (a FIFO would never end) is named, so the user knows it was left out.
    if (errno == kNotRegularFileCode) {
      printDetailLine(failureDetail("cannot read thesaurus", path, errno) + "; none is used");
    }
    return;
  }
  LineReader reader(file.get());
  std::string_view line;
  // The reader takes the newline off; a carriage return at the end belongs
  // to the line end as well (CR LF files read like LF files).
  while (reader.next(line)) parseThesaurusLine(dropCarriageReturn(line));
}

void Thesaurus::parseThesaurusLine(std::string_view line) {
  size_t start = line.find_first_not_of('(');
  if (start == std::string_view::npos) return;
  size_t open = line.find('(', start);
  if (open == std::string_view::npos) return;
  // The head part ends with one separating character that is not part of
  // the head word.
  std::string_view headPart = line.substr(start, open - start);
  if (headPart.size() < 2) return;
  std::string_view headWord = headPart.substr(0, headPart.size() - 1);

  size_t pieceStart = line.find_first_not_of(' ', open + 1);
  if (pieceStart == std::string_view::npos) return;
  size_t pieceEnd = line.find(' ', pieceStart);
  if (pieceEnd == std::string_view::npos) return;
  float weight = parseLeadingFloat(line.substr(pieceStart, pieceEnd - pieceStart));

  std::string_view synonym = line.substr(pieceEnd + 1);
  if (synonym.empty()) return;

  addSynonym(headWord, synonym, weight);
  if (synonym != headWord) addSynonym(synonym, headWord, weight);
}

void Thesaurus::addSynonym(std::string_view headWord, std::string_view synonym, float weight) {
  int32_t id = vocabulary_.getTermId(headWord);
  if (!inRange(id)) return;
  ThesaurusSlot& target = slots_[static_cast<size_t>(id)];
  if (target.entries.empty()) {
    target.headWord = std::string(headWord);
    target.headTermId = id;
  }
  target.entries.push_back(
      SynonymEntry{std::string(synonym), weight, vocabulary_.getTermId(synonym)});
}

bool Thesaurus::hasSynonyms(int32_t termId) const {
  return inRange(termId) && !slots_[static_cast<size_t>(termId)].entries.empty();
}

const ThesaurusSlot* Thesaurus::slot(int32_t termId) const {
  return inRange(termId) ? &slots_[static_cast<size_t>(termId)] : nullptr;
}

}  // namespace toolchain
