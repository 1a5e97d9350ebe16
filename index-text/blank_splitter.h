// BlankSplitter takes the tokens of a line one at a time, where a run of
// blanks separates two tokens (the form of vector lines and model rows). It
// views the caller's text and copies nothing.
#ifndef INDEX_TEXT_BLANK_SPLITTER_H_
#define INDEX_TEXT_BLANK_SPLITTER_H_

#include <cstddef>
#include <string_view>

namespace toolchain {

class BlankSplitter {
 public:
  // `text` must stay alive while the splitter is used.
  explicit BlankSplitter(std::string_view text) : text_(text) {}

  // Sets `token` to the next token and returns true, or returns false when
  // only blanks remain.
  bool next(std::string_view& token) {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    if (position_ == text_.size()) return false;
    size_t start = position_;
    while (position_ < text_.size() && text_[position_] != ' ') ++position_;
    token = text_.substr(start, position_ - start);
    return true;
  }

  // The text after the last token taken.
  std::string_view remainder() const { return text_.substr(position_); }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

}  // namespace toolchain

#endif  // INDEX_TEXT_BLANK_SPLITTER_H_
