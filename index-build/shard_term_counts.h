// Term counts are what the count step of a shard hands to the merge: for
// every term of the shard's vocabulary its text, occurrences and document
// frequency. Added together in shard order they give the collection's
// vocabulary: a document lies in one shard only, so the collection's
// document frequency of a term is the sum of its shards' frequencies, and
// the first shard that holds a key gives the record its text (the spelling
// first met in walk order, as one vocabulary filled in walk order keeps it).
//
// Term count file: one record (base/record_file.h) per term in term-number
// order: occurrences, document frequency, then the text.
#ifndef INDEX_BUILDER_SHARD_TERM_COUNTS_H_
#define INDEX_BUILDER_SHARD_TERM_COUNTS_H_

#include <string>

#include "index-model/term_trie.h"

namespace toolchain {

// Adds the occurrences and document frequency of every numbered term of
// `shard` to the record of its key in `collection`, creating the record
// with the shard's text when the key is new. Sums are held to the 32-bit
// range. `collection` is left unnumbered.
void addTermCounts(const TermTrie& shard, TermTrie& collection);

// Writes the counts of every numbered term of `trie` to `path`. A file
// that cannot be opened or written fails with "Error opening file: <path>\n"
// on standard output, status -1.
void writeTermCounts(const TermTrie& trie, const std::string& path);

// Adds the counts of the term count file at `path` to `collection`, as
// addTermCounts does. A file that cannot be read fails with "Error opening
// file\n" on standard error, status 1; one of another form with "Error: bad
// term count file '<path>'\n" on standard error, status 1.
void readTermCounts(const std::string& path, TermTrie& collection);

}  // namespace toolchain

#endif  // INDEX_BUILDER_SHARD_TERM_COUNTS_H_
