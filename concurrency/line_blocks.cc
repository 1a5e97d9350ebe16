#include "concurrency/line_blocks.h"

#include <string>
#include <vector>

#include "concurrency/parallel_for.h"

namespace toolchain {

size_t readLineBlocks(LineReader& reader, int jobs, const LineBlockStages& stages) {
  size_t total = 0;
  std::string block;
  std::vector<size_t> ends;  // end of each line in `block`
  auto flush = [&] {
    stages.begin(ends.size());
    // A few pieces per thread even out lines of different lengths.
    const size_t pieces = static_cast<size_t>(jobs > 1 ? jobs : 1) * 4;
    parallelFor(jobs, pieces, [&](size_t piece) {
      const size_t first = ends.size() * piece / pieces;
      const size_t last = ends.size() * (piece + 1) / pieces;
      for (size_t i = first; i < last; ++i) {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        stages.parse(i, std::string_view(block.data() + begin, ends[i] - begin));
      }
    });
    stages.end(ends.size());
    block.clear();
    ends.clear();
  };
  std::string_view line;
  while (reader.next(line)) {
    ++total;
    block.append(dropCarriageReturn(line));
    ends.push_back(block.size());
    if (block.size() >= kLineBlockBytes) flush();
  }
  if (!ends.empty()) flush();
  return total;
}

}  // namespace toolchain
