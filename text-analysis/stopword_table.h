// StopwordTable holds the stopwords of a run, sorted into kStopwordBuckets
// buckets by stopwordHash, and answers whether a token text is a stopword.
// The `stopword` program sorts a plain stopword list into the buckets and
// writes them as the hashed stopword file "hashed.dat"; stopword removal
// loads that file and deletes the word-like tokens it finds in the table.
//
// The hashed stopword file is text, one line per bucket: the bucket number in
// decimal, then one blank and one word for every word of the bucket. When it
// is read, a line is split into fields at runs of blanks (tabs belong to
// words), a carriage return before the newline is dropped, the first field
// names the bucket and every further field is appended to it. Lines may come
// in any order, a bucket may be named on several lines and lines may have any
// length. A line without fields, or whose first field is not a decimal number
// with an integer part from 0 to 396 ("12" and "12.0" name bucket 12; "abc",
// "-1", "397" name none), is skipped.
//
// The table trusts the file: a word stays in the bucket its line names. A
// lookup of a text searches only bucket stopwordHash(text), so a word filed
// under another bucket never matches.
#ifndef TEXT_ANALYSIS_STOPWORD_TABLE_H_
#define TEXT_ANALYSIS_STOPWORD_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/file.h"
#include "base/text_hash.h"
#include "text-analysis/token_list.h"

namespace toolchain {

inline constexpr int kStopwordBuckets = 397;

// The bucket of `text`: the sum of its bytes read as signed 8-bit numbers,
// in 32-bit wrap-around arithmetic, read as an unsigned number modulo
// `bucketCount` (which must be positive). With the default count this is the
// bucket of the hashed stopword file.
int stopwordHash(std::string_view text, int bucketCount = kStopwordBuckets);

class StopwordTable {
 public:
  // A table of kStopwordBuckets empty buckets.
  StopwordTable();
  StopwordTable(const StopwordTable&) = delete;
  StopwordTable& operator=(const StopwordTable&) = delete;
  StopwordTable(StopwordTable&&) = default;
  StopwordTable& operator=(StopwordTable&&) = default;

  // Appends `word` as a token of type 1 and weight 1.0 to bucket `bucket`,
  // which must lie in 0 .. kStopwordBuckets - 1. Duplicates stay.
  void addEntry(int bucket, std::string_view word);

  // True when bucket stopwordHash(text) holds `text` (exact byte comparison).
  bool contains(std::string_view text) const;

  // Bucket `index` (0 .. kStopwordBuckets - 1), for walking its entries.
  // Callers may move its cursor but must not change its tokens.
  TokenList& bucket(int index) { return buckets_[static_cast<size_t>(index)]; }

 private:
  std::vector<TokenList> buckets_;
  // The entries that a lookup can find (those filed under their own hash),
  // so a lookup costs one hash probe however long a bucket grows.
  std::unordered_set<std::string, TextHash, std::equal_to<>> findable_;
};

// Reads the hashed stopword file at `path` into a new table owned by the
// caller. A path that cannot be opened, or names a directory, is fatal:
// "error open file:" + path + "\n" on standard output, status 1.
StopwordTable loadStopwordTable(const std::string& path);

// Reads the hashed stopword file open in `file` from its current position
// to its end into a new table.
StopwordTable readStopwordTable(File& file);

// The same table as a shared handle, which stays valid however often the
// file is loaded again: other threads may go on reading it while the next
// call loads a newer version. Must be called from one thread at a time.
std::shared_ptr<const StopwordTable> sharedHashedStopwordTable(uint32_t* version = nullptr);

// True for the token types that stopword removal looks up: words (2), the
// reserved word type (5) and words whose apostrophes were deleted (10).
// Compounds and phrases are never removed.
bool isRemovableTokenType(int32_t type);

// Removes from `list` every token of type 2, 5 or 10 whose text is in
// `table`; all other tokens stay, in their order. The cursor ends on the last
// token.
void removeStopwords(TokenList& list, const StopwordTable& table);

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_STOPWORD_TABLE_H_
