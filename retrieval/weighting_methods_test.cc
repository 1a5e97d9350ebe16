#include <cstdint>
#include <limits>

#include "gtest/gtest.h"
#include "retrieval/ir_method.h"
#include "retrieval/weight_method.h"

namespace toolchain {
namespace {

// The command lines pass any number through; the comparisons are signed, so
// 0 and negative numbers weigh every term and name no formula.
TEST(WeightingMethodsTest, NumbersSelectTermsAndFormulas) {
  struct Case {
    int32_t number;
    bool selectedOnly;
    bool formula;
  };
  const Case cases[] = {
      {std::numeric_limits<int32_t>::min(), false, false},
      {-4, false, false},
      {0, false, false},
      {1, false, true},
      {3, false, true},
      {4, true, false},
      {5, true, false},
      {std::numeric_limits<int32_t>::max(), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weighsSelectedTermsOnly(static_cast<IrMethod>(c.number)), c.selectedOnly) << c.number;
    EXPECT_EQ(isWeightMethod(c.number), c.formula) << c.number;
  }
}

}  // namespace
}  // namespace toolchain
