/*
 * Maps term texts to records through a trie that branches on byte classes rather than bytes, so
 * texts that differ only within a class share one record. Calls that add terms create nodes and
 * append to records_; lookups walk the same nodes and create nothing. numberTerms gives ids and
 * posting offsets in trie order, while loadVocabulary takes them from a file. Both fill id_index_,
 * which the calls taking a term id depend on, so one of them has to run first. Writing a file
 * always numbers the terms anew.
 */
#include "index-store/term_trie.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/file.h"
#include "base/line_blocks.h"
#include "base/line_reader.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "index-store/chunk_writer.h"
#include "index-store/weight_format.h"

namespace {

// Gives each byte value its branch in the trie. Bytes not named below, capital letters among them,
// all share kOtherSlot, so the trie cannot tell them apart.
constexpr std::array<uint8_t, 256> makeSlotTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int slot = TermTrie::kOtherSlot;
    if (b >= '0' && b <= '9') {
      slot = b - '0';
    } else if (b >= 'a' && b <= 'z') {
      // 'a' is 97, so the letters take slots 10 to 35, right after the digits.
      slot = b - 87;
    } else if (b == '-') {
      slot = 36;
    } else if (b == '.') {
      slot = 37;
    } else if (b == '_') {
      slot = 38;
    } else if (b == ' ' || b == '/') {
      // Blank and slash are one key: "new york" and "new/york" reach the same record.
      slot = 39;
    }
    table[b] = static_cast<uint8_t>(slot);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kSlotOfByte = makeSlotTable();

bool isFieldSeparator(char c) { return c == ' ' || c == '\t'; }

// Splits `line` at runs of blanks and tabs into at most `fields.size()`
// fields; returns how many it found (further fields are not looked at).
template <size_t N>
size_t splitFields(std::string_view line, std::array<std::string_view, N>& fields) {
  size_t count = 0;
  size_t i = 0;
  while (count < N) {
    while (i < line.size() && isFieldSeparator(line[i])) ++i;
    // Only blanks were left, so trailing separators do not produce an empty field.
    if (i == line.size()) break;
    size_t start = i;
    while (i < line.size() && !isFieldSeparator(line[i])) ++i;
    fields[count++] = line.substr(start, i - start);
  }
  return count;
}

// Appends `text` with the bytes the vocabulary file form cannot hold replaced
// by bytes of the same key.
void appendVocabularyText(std::string& out, const std::string& text) {
  for (char c : text) {
    // A blank would split the text into two fields when the file is read; a slash has the same
    // slot, so the term is found again.
    if (c == ' ') {
      // Tabs and line ends would break the line apart; '#' falls into kOtherSlot just as they do.
      out.push_back('/');
    } else if (c == '\t' || c == '\n' || c == '\r') {
      out.push_back('#');
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

int TermTrie::childIndex(unsigned char byte) { return kSlotOfByte[byte]; }

uint32_t TermTrie::newNode() {
  // The last chunk is full, or there is none yet. Adding a chunk leaves the earlier ones where
  // they are, so references to nodes stay valid while the trie grows.
  if ((node_count_ & kChunkMask) == 0) {
    node_chunks_.push_back(std::make_unique<Node[]>(size_t{kChunkMask} + 1));
  }
  uint32_t index = node_count_++;
  Node& fresh = node(index);
  fresh.record = -1;
  fresh.child = 0;
  fresh.childSlot = kNoChild;
  return index;
}

// A node holds no child, one child in itself, or a table in wide_ for several. The slot must still
// be free, which descendCreating checks before it calls.
void TermTrie::setChild(uint32_t parent, uint8_t slot, uint32_t child) {
  Node& n = node(parent);
  if (n.childSlot == kNoChild) {
    n.childSlot = slot;
    n.child = child;
  } else if (n.childSlot == kWide) {
    wide_[n.child][slot] = child;
  } else {
    // A second child: the node gets a table of all its slots.
    std::array<uint32_t, kChildSlots> table{};
    table[n.childSlot] = n.child;
    table[slot] = child;
    wide_.push_back(table);
    // From here on `child` is an index into wide_ and no longer a node number, so it must be read
    // together with childSlot.
    n.child = static_cast<uint32_t>(wide_.size() - 1);
    n.childSlot = kWide;
  }
}

// Returns the node for `text`, creating the missing part of the path; an empty text gives the
// root.
uint32_t TermTrie::descendCreating(std::string_view text) {
  // The root has to be node 0. It is never a child, which lets 0 stand for "no child" everywhere
  // else.
  if (node_count_ == 0) newNode();
  uint32_t current = 0;
  for (unsigned char c : text) {
    const uint8_t slot = static_cast<uint8_t>(kSlotOfByte[c]);
    uint32_t next = childOf(current, slot);
    if (next == 0) {
      next = newNode();
      setChild(current, slot, next);
    }
    current = next;
  }
  return current;
}

// Gives -1 when the path breaks off and also when it ends at a node without a record: with only
// "cat" stored, "ca" has a node but no record.
int32_t TermTrie::findRecordIndex(std::string_view text) const {
  if (node_count_ == 0) return -1;
  uint32_t current = 0;
  for (unsigned char c : text) {
    current = childOf(current, static_cast<uint8_t>(kSlotOfByte[c]));
    if (current == 0) return -1;
  }
  return node(current).record;
}

// Allows a text to be looked up in pieces: from position 0, the root, "ca" and then "t" lead to
// the node of "cat". A failed position stays failed through later pieces, so callers can check
// once at the end.
uint32_t TermTrie::descend(uint32_t position, std::string_view piece) const {
  if (position == kNoPosition) return kNoPosition;
  for (unsigned char c : piece) {
    position = childOf(position, static_cast<uint8_t>(kSlotOfByte[c]));
    if (position == 0) return kNoPosition;
  }
  return position;
}

const TermRecord* TermTrie::recordAt(uint32_t position) const {
  if (position == kNoPosition) return nullptr;
  int32_t index = node(position).record;
  return index < 0 ? nullptr : &records_[index];
}

bool TermTrie::insertTerm(std::string_view text) {
  Node& reached = node(descendCreating(text));
  if (reached.record >= 0) {
    countOccurrence(records_[reached.record]);
    return false;
  }
  reached.record = static_cast<int32_t>(records_.size());
  TermRecord& record = records_.emplace_back();
  // The first spelling is kept; later texts with the same key do not change it.
  record.text = std::string(text);
  record.occurrences = 1;
  return true;
}

// Returns true only when the term is new. The document count looks just at the last document seen,
// so a document's occurrences must come together: counted occurrences in documents 1, 1, 2 give a
// frequency of 2, but 1, 2, 1 would give 3.
bool TermTrie::addOccurrence(std::string_view text, int32_t document, bool uncounted) {
  Node& reached = node(descendCreating(text));
  if (reached.record < 0) {
    reached.record = static_cast<int32_t>(records_.size());
    TermRecord& record = records_.emplace_back();
    record.text = std::string(text);
    // A new term that is uncounted starts with no occurrences but still has a document frequency
    // of 1.
    record.occurrences = uncounted ? 0 : 1;
    record.documentFrequency = 1;
    record.lastDocument = document;
    record.uncounted = uncounted;
    return true;
  }
  TermRecord& record = records_[reached.record];
  // For a known term this only sets the flag; the counts and the last document stay as they were.
  if (uncounted) {
    record.uncounted = true;
    return false;
  }
  countOccurrence(record);
  if (record.lastDocument != document) {
    record.documentFrequency += 1;
    record.lastDocument = document;
    // Only a counted occurrence in a different document clears the flag; one in the same document
    // leaves it set.
    record.uncounted = false;
  }
  return false;
}

// Creates the record if needed but counts nothing, unlike insertTerm and addOccurrence.
TermRecord& TermTrie::recordFor(std::string_view text) {
  Node& reached = node(descendCreating(text));
  if (reached.record < 0) {
    reached.record = static_cast<int32_t>(records_.size());
    records_.emplace_back().text = std::string(text);
  }
  return records_[reached.record];
}

TermRecord* TermTrie::findTerm(std::string_view text) {
  int32_t index = findRecordIndex(text);
  return index < 0 ? nullptr : &records_[index];
}

const TermRecord* TermTrie::findTerm(std::string_view text) const {
  int32_t index = findRecordIndex(text);
  return index < 0 ? nullptr : &records_[index];
}

int32_t TermTrie::getTermId(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->termId;
}

// Answers -1 for a term without a record, which keeps it apart from a term recorded with zero
// occurrences.
int32_t TermTrie::getOccurrences(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->occurrences;
}

int32_t TermTrie::getDocumentFrequency(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->documentFrequency;
}

int32_t TermTrie::getContextLength(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record == nullptr ? -1 : record->contextLength;
}

// False both for a term that is not selected and for one that has no record.
bool TermTrie::isSelected(std::string_view text) const {
  const TermRecord* record = findTerm(text);
  return record != nullptr && record->selected;
}

// A node comes before its children, and these come in slot order, so "a" is visited before "a1"
// and "a1" before "ab".
template <typename Visit>
void TermTrie::visitPreorder(Visit visit) const {
  if (node_count_ == 0) return;
  // Children are pushed in reverse slot order so that they leave the stack in
  // slot order; the explicit stack bounds the depth only by memory.
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    const Node& visited = node(stack.back());
    stack.pop_back();
    if (visited.record >= 0) visit(visited.record);
    if (visited.childSlot == kWide) {
      const std::array<uint32_t, kChildSlots>& table = wide_[visited.child];
      for (int slot = kChildSlots - 1; slot >= 0; --slot) {
        if (table[slot] != 0) stack.push_back(table[slot]);
      }
    } else if (visited.childSlot != kNoChild) {
      stack.push_back(visited.child);
    }
  }
}

// Ids run from 0 without gaps, and each offset is the sum of the occurrences before it:
// occurrences of 3, 2 and 5 give offsets 0, 3 and 5.
void TermTrie::numberTerms() {
  // The preorder changes only when a record is created (records are never
  // removed), so the order of the last numbering is reused until then
  // instead of walking the whole trie again.
  if (!preorder_indexed_ || id_index_.size() != records_.size()) {
    id_index_.assign(records_.size(), -1);
    size_t rank = 0;
    visitPreorder([&](int32_t index) { id_index_[rank++] = index; });
    preorder_indexed_ = true;
  }
  int32_t count = 0;
  int32_t runningTotal = 0;
  for (int32_t index : id_index_) {
    TermRecord& record = records_[index];
    record.termId = count;
    record.postingOffset = runningTotal;
    count += 1;
    // Wraps like the 32-bit total it is; computed unsigned to stay defined.
    runningTotal = static_cast<int32_t>(static_cast<uint32_t>(runningTotal) +
                                        static_cast<uint32_t>(record.occurrences));
  }
  term_count_ = count;
}

// Ids are those of the last numbering or load, so a record added since then is not found by id
// until the terms are numbered again.
TermRecord* TermTrie::recordById(int32_t termId) {
  if (termId < 0 || static_cast<size_t>(termId) >= id_index_.size()) return nullptr;
  int32_t index = id_index_[termId];
  // After loadVocabulary an entry can be -1, when no record holds that number.
  return index < 0 ? nullptr : &records_[index];
}

const TermRecord* TermTrie::recordById(int32_t termId) const {
  if (termId < 0 || static_cast<size_t>(termId) >= id_index_.size()) return nullptr;
  int32_t index = id_index_[termId];
  return index < 0 ? nullptr : &records_[index];
}

std::optional<std::string> TermTrie::termText(int32_t termId) const {
  const TermRecord* record = recordById(termId);
  if (record == nullptr) return std::nullopt;
  return record->text;
}

bool TermTrie::setContextLength(int32_t termId, int32_t contextLength) {
  TermRecord* record = recordById(termId);
  if (record == nullptr) return false;
  record->contextLength = contextLength;
  return true;
}

bool TermTrie::setTermWeight(int32_t termId, float weight) {
  TermRecord* record = recordById(termId);
  if (record == nullptr) return false;
  record->weight = weight;
  return true;
}

bool TermTrie::setSelected(int32_t termId, bool selected) {
  TermRecord* record = recordById(termId);
  if (record == nullptr) return false;
  record->selected = selected;
  return true;
}

// Gives the terms new ids and offsets before writing, so ids taken earlier may no longer hold
// afterwards.
void TermTrie::writeNumbered(const std::string& path, bool nineFields, int jobs) {
  AtomicFile file = AtomicFile::create(path);
  if (!file.isOpen()) failOnStdout("Error opening file: " + path + "\n", -1, file.errorDetail());
  numberTerms();
  ChunkWriter writer(file);
  // Terms are formatted kTermsPerPiece at a time.
  constexpr size_t kTermsPerPiece = 4096;
  // Rounded up so that a partly filled last piece is not lost: 4097 terms make 2 pieces.
  const size_t pieces = (id_index_.size() + kTermsPerPiece - 1) / kTermsPerPiece;
  writer.appendPieces(jobs, pieces, [&](size_t piece, std::string& out) {
    const size_t first = piece * kTermsPerPiece;
    const size_t last = std::min(id_index_.size(), first + kTermsPerPiece);
    // Formatting only reads the trie, which must not change until all pieces are done.
    for (size_t rank = first; rank < last; ++rank) appendNumbered(out, rank, nineFields);
  });
  if (!writer.finish()) failOnStdout("Error opening file: " + path + "\n", -1, file.errorDetail());
}

void TermTrie::appendNumbered(std::string& out, size_t rank, bool nineFields) const {
  const TermRecord& record = records_[id_index_[rank]];
  if (!nineFields) {
    // Written as stored, without the replacements made for the vocabulary form.
    out += record.text;
    out.push_back(' ');
    appendWeight(out, record.weight);
    // An empty text gets a line in this form but none in the vocabulary form, where only eight
    // fields would be left and loadVocabulary would skip the line.
    out.push_back('\n');
  } else if (!record.text.empty()) {
    appendVocabularyText(out, record.text);
    // The order must match the field numbers that loadVocabulary parses.
    for (int64_t number :
         {int64_t{record.termId}, int64_t{record.occurrences}, int64_t{record.postingOffset},
          int64_t{record.documentFrequency}, int64_t{record.uncounted}, int64_t{record.selected},
          int64_t{record.contextLength}}) {
      out.push_back(' ');
      appendInteger(out, number);
    }
    out.push_back(' ');
    appendWeight(out, record.weight);
    out.push_back('\n');
  }
}

void TermTrie::writeTermWeights(const std::string& path, int jobs) {
  writeNumbered(path, false, jobs);
}

void TermTrie::writeVocabulary(const std::string& path, int jobs) {
  writeNumbered(path, true, jobs);
}

namespace {

// One vocabulary line, parsed on its own.
struct VocabularyLine {
  size_t fieldCount = 0;  // fields found, at most nine
  // Points into the line's own bytes, so the line must stay in memory until the end stage has used
  // it.
  std::string_view key;
  TermRecord numbers;  // the eight numbers (text left empty)
};

}  // namespace

// Adds to the terms already held and overwrites the numbers of those the file names. Lines are
// parsed into `parsed` first and enter the trie only in the end stage, so parsing never touches
// shared nodes or records.
void TermTrie::loadVocabulary(const std::string& path, int jobs) {
  File file = File::openRegularForReading(path);
  if (!file.isOpen()) failOnStderr("Error in opening file\n", 1, failureDetail("cannot open", path, errno));
  LineReader reader(file.get());
  int64_t skipped = 0;
  std::vector<VocabularyLine> parsed;
  LineBlockStages stages;
  stages.begin = [&](size_t lines) {
    parsed.clear();
    // Cleared first, so that each line starts from a fresh entry and not from one of the block
    // before.
    parsed.resize(lines);
  };
  stages.parse = [&](size_t index, std::string_view line) {
    std::array<std::string_view, 9> fields;
    // Each call writes only the entry of its own line.
    VocabularyLine& out = parsed[index];
    out.fieldCount = splitFields(line, fields);
    // The end stage sees the low count and leaves the line out. Fields after the ninth are
    // ignored.
    if (out.fieldCount < fields.size()) return;
    out.key = fields[0];
    TermRecord& record = out.numbers;
    record.termId = parseLeadingInt(fields[1]);
    record.occurrences = parseLeadingInt(fields[2]);
    record.postingOffset = parseLeadingInt(fields[3]);
    record.documentFrequency = parseLeadingInt(fields[4]);
    record.uncounted = parseLeadingInt(fields[5]) != 0;
    record.selected = parseLeadingInt(fields[6]) != 0;
    record.contextLength = parseLeadingInt(fields[7]);
    record.weight = parseLeadingFloat(fields[8]);
  };
  // The lines take effect in file order: a later line for a key wins.
  stages.end = [&](size_t) {
    for (const VocabularyLine& line : parsed) {
      if (line.fieldCount < 9) {
        // Lines without any field are passed over and not counted in the warning.
        if (line.fieldCount > 0) ++skipped;
        continue;
      }
      Node& reached = node(descendCreating(line.key));
      if (reached.record < 0) {
        reached.record = static_cast<int32_t>(records_.size());
        records_.emplace_back().text = std::string(line.key);
      }
      TermRecord& record = records_[reached.record];
      record.termId = line.numbers.termId;
      record.occurrences = line.numbers.occurrences;
      record.postingOffset = line.numbers.postingOffset;
      record.documentFrequency = line.numbers.documentFrequency;
      record.uncounted = line.numbers.uncounted;
      record.selected = line.numbers.selected;
      record.contextLength = line.numbers.contextLength;
      record.weight = line.numbers.weight;
      record.postingCursor = 0;
    }
    parsed.clear();
  };
  readLineBlocks(reader, jobs, stages);
  file.close();
  if (skipped > 0) {
    std::fprintf(stderr, "Warning: skipped %lld vocabulary lines with fewer than nine fields\n",
                 static_cast<long long>(skipped));
  }
  // Index the numbers the file gave: the first record in preorder holding a
  // number from 0 to records-1 is the one found by that number.
  preorder_indexed_ = false;
  id_index_.assign(records_.size(), -1);
  visitPreorder([&](int32_t index) {
    int32_t id = records_[index].termId;
    // With three records numbered 0, 2 and 2, number 1 finds nothing and 2 finds the first of the
    // pair. Numbers outside the range stay in their records but cannot be looked up.
    if (id >= 0 && static_cast<size_t>(id) < id_index_.size() && id_index_[id] < 0) {
      id_index_[id] = index;
    }
  });
}
