// The index reads words of ASCII letters and digits only, so a query word
// with other letters ("naïve") is cut into pieces ("na", "ve") before it is
// looked up. asciiWordsNote says so, once per query, on the console and the
// page alike.
#ifndef SEARCH_ASCII_WORDS_NOTE_H_
#define SEARCH_ASCII_WORDS_NOTE_H_

#include <string>
#include <string_view>

namespace toolchain {

// Empty when every word of `query` is read whole; otherwise a sentence that
// names the words cut and how they are read, such as "words with letters
// outside ASCII are cut: 'naïve café' is read as 'na ve caf'".
std::string asciiWordsNote(std::string_view query);

}  // namespace toolchain

#endif  // SEARCH_ASCII_WORDS_NOTE_H_
