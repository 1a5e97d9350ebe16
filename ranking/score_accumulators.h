// ScoreAccumulators are the per-row sums of one query's ranking at a time:
// single-precision ones for the dot product, double-precision ones for the
// probabilistic scores, and the rows touched so far (each once, in the order
// first touched). A ranking leaves every sum at 0 and no row touched.
#ifndef RETRIEVAL_SCORE_ACCUMULATORS_H_
#define RETRIEVAL_SCORE_ACCUMULATORS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolchain {

struct ScoreAccumulators {
  std::vector<float> dotScores;
  std::vector<double> scores;
  std::vector<char> touchedFlags;
  std::vector<int32_t> touched;

  // Sizes the sums for every row of a document index, when they are new.
  void prepare();

  // Marks `row` as touched by the current query.
  void touch(int32_t row) {
    char& flag = touchedFlags[static_cast<size_t>(row)];
    if (flag == 0) {
      flag = 1;
      touched.push_back(row);
    }
  }
};

}  // namespace toolchain

#endif  // RETRIEVAL_SCORE_ACCUMULATORS_H_
