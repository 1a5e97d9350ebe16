// WeightMethod names the formulas that weigh a query's terms
// (query_weighting.h) by the numbers marlet's weightMethod argument and
// search's --weight option give them. The numbers are the command-line forms
// and stay as they are; a number outside them names no formula, and the
// command lines refuse it.
#ifndef RETRIEVAL_WEIGHT_METHOD_H_
#define RETRIEVAL_WEIGHT_METHOD_H_

#include <cstdint>

namespace toolchain {

enum class WeightMethod : int32_t {
  kTfIdf = 1,            // (tf / largest count) * (ln N - ln df)
  kBm25 = 2,             // BM25's term weight, with the query's length
  kLogCountPivoted = 3,  // (1 + ln tf) * (ln N - ln df) over a pivoted length
};

// True when `number` is the number of one of the formulas.
constexpr bool isWeightMethod(int32_t number) {
  return number >= static_cast<int32_t>(WeightMethod::kTfIdf) &&
         number <= static_cast<int32_t>(WeightMethod::kLogCountPivoted);
}

}  // namespace toolchain

#endif  // RETRIEVAL_WEIGHT_METHOD_H_
