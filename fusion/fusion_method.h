// FusionMethod names the ways runFusion() combines runs, and their names on
// command lines ("rrf", "combsum", "combmnz").
#ifndef FUSION_FUSION_METHOD_H_
#define FUSION_FUSION_METHOD_H_

#include <optional>
#include <string_view>

namespace toolchain {

enum class FusionMethod {
  kRrf,      // reciprocal rank fusion: the sum over the runs of 1 / (k + rank)
  kCombSum,  // the sum of the runs' min-max normalised scores
  kCombMnz,  // that sum times the number of runs that hold the document
};

// "rrf", "combsum" or "combmnz".
std::string_view fusionMethodName(FusionMethod method);

// The method named `name` (as fusionMethodName gives it); nothing for any
// other text.
std::optional<FusionMethod> fusionMethodNamed(std::string_view name);

}  // namespace toolchain

#endif  // FUSION_FUSION_METHOD_H_
