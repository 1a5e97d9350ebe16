// findTitle picks the title a search hit shows above its path: the text of
// the document's HTML <title> element when its start holds one, else its
// first non-blank line. Only the first kTitleReadBytes of the document are
// read; the title is cut to kTitleCharacters characters (never inside a
// UTF-8 sequence; an ellipsis follows a cut), runs of blanks and control bytes become one blank,
// and the entities &amp; &lt; &gt; &quot; &#39; of an HTML title are decoded.
#ifndef SEARCH_TITLE_FINDER_H_
#define SEARCH_TITLE_FINDER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace toolchain {

inline constexpr size_t kTitleReadBytes = 1 << 14;
inline constexpr size_t kTitleCharacters = 100;

// The title of the document at `path`; empty when it cannot be read or is
// blank.
std::string findTitle(const std::string& path);

// The same for the start of a document.
std::string titleOf(std::string_view start);

}  // namespace toolchain

#endif  // SEARCH_TITLE_FINDER_H_
