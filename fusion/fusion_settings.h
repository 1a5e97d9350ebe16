// FusionSettings says how runFusion() combines runs: the method, the k of
// reciprocal rank fusion and the depth, how many documents of each run's
// ranking of a query take part and how many the fused ranking keeps.
#ifndef FUSION_FUSION_SETTINGS_H_
#define FUSION_FUSION_SETTINGS_H_

#include <cstddef>

#include "fusion/fusion_method.h"

namespace toolchain {

struct FusionSettings {
  FusionMethod method = FusionMethod::kRrf;
  // Reciprocal rank fusion's constant: a document at rank r (from 1) of a run
  // adds 1 / (rrfK + r). At least 0; unused by the other methods.
  double rrfK = 60;
  // At least 1: the first `depth` documents of every run's ranking of a
  // query are fused, and the fused ranking of a query keeps its first
  // `depth`, as TREC runs keep their first 1000.
  size_t depth = 1000;
};

}  // namespace toolchain

#endif  // FUSION_FUSION_SETTINGS_H_
