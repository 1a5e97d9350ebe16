// MarkupStripper turns the bytes of a marked-up text (HTML, XML, a TREC
// record) into the text a reader sees, fed in pieces of any size: a tag as
// the scanner skips one ("<", an optional "/", "!" or a letter, anything up
// to the next ">"), or an XML processing instruction ("<?xml ...?>"),
// becomes one blank (none after a blank or a line end, or
// at the start), and the entities &amp; &lt; &gt; &quot; &apos; &#39; &nbsp;
// and numeric references (&#233; &#xE9;) are decoded; the rest passes as it
// is. A "<" whose tag does not close within kMaxTagBytes, or before the end,
// is text, so that memory stays bounded whatever the input.
#ifndef SEARCH_MARKUP_STRIPPER_H_
#define SEARCH_MARKUP_STRIPPER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace toolchain {

class MarkupStripper {
 public:
  static constexpr size_t kMaxTagBytes = 1 << 12;

  // Appends to `out` the text of `bytes`, the next piece of the input; a
  // tag or an entity cut by the piece's end is held until the next piece.
  void feed(std::string_view bytes, std::string& out);

  // Appends what is held at the end of the input (an unclosed "<" or "&" is
  // text).
  void finish(std::string& out);

  // The text of the whole of `bytes`.
  static std::string strip(std::string_view bytes);

 private:
  // Appends the held bytes as text and forgets them; returns the count.
  void releaseHeld(std::string& out);
  void appendBlank(std::string& out);

  std::string held_;        // a tag or an entity begun, not yet ended
  bool in_tag_ = false;     // held_ is a tag ("<" and more)
  bool in_entity_ = false;  // held_ is an entity ("&" and more)
  char last_ = '\n';        // the last byte appended (a line end at the start)
};

}  // namespace toolchain

#endif  // SEARCH_MARKUP_STRIPPER_H_
