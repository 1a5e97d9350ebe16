// readLineBlocks reads a text file's lines a block at a time and parses the
// lines of each block on several threads, for readers of large files whose
// lines can be parsed independently but must take effect in line order.
#ifndef BASE_LINE_BLOCKS_H_
#define BASE_LINE_BLOCKS_H_

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "base/line_reader.h"

namespace toolchain {

// What a reader does with each block of lines.
struct LineBlockStages {
  // Called first, with the number of lines of the block.
  std::function<void(size_t lines)> begin;
  // Parses line `index` (0 for the block's first line) without its newline
  // and its carriage return; called on up to `jobs` threads at once, each
  // index once. The text is valid until `end` returns.
  std::function<void(size_t index, std::string_view line)> parse;
  // Called on the calling thread after every line of the block is parsed:
  // the place to apply the lines in order.
  std::function<void(size_t lines)> end;
};

// Reads every line of `reader` (lines as LineReader gives them, one
// carriage return before the newline dropped) in blocks of about
// kLineBlockBytes and runs `stages` on each. Returns the number of lines.
// Exceptions of the stages pass through.
inline constexpr size_t kLineBlockBytes = size_t{8} << 20;
size_t readLineBlocks(LineReader& reader, int jobs, const LineBlockStages& stages);

// readLineBlocks for the common reader: each line of a block is parsed on
// its own into a fresh `Parsed` value, `parse(line, parsed)` (up to `jobs`
// threads at once), and then `apply(parsed)` takes the block's values in
// line order on the calling thread. A value may refer to its line's text:
// the values go before the next block is read. Returns the number of lines.
template <typename Parsed, typename Parse, typename Apply>
size_t readParsedLineBlocks(LineReader& reader, int jobs, Parse parse, Apply apply) {
  std::vector<Parsed> parsed;
  LineBlockStages stages;
  stages.begin = [&](size_t lines) {
    parsed.clear();
    parsed.resize(lines);
  };
  stages.parse = [&](size_t index, std::string_view line) { parse(line, parsed[index]); };
  stages.end = [&](size_t) {
    for (Parsed& line : parsed) apply(line);
    parsed.clear();
  };
  return readLineBlocks(reader, jobs, stages);
}

}  // namespace toolchain

#endif  // BASE_LINE_BLOCKS_H_
