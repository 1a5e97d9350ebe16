/*
 * Turns methods into names and back; the search by name compares with fusionMethodName(), so each
 * spelling is written once.
 */
#include "fusion/fusion_method.h"

namespace toolchain {

std::string_view fusionMethodName(FusionMethod method) {
  switch (method) {
    case FusionMethod::kRrf:
      return "rrf";
    case FusionMethod::kCombSum:
      return "combsum";
    case FusionMethod::kCombMnz:
      break;
  }
  return "combmnz";
}

std::optional<FusionMethod> fusionMethodNamed(std::string_view name) {
  // A new method has to join this list too, or its name is not found.
  for (FusionMethod method : {FusionMethod::kRrf, FusionMethod::kCombSum, FusionMethod::kCombMnz}) {
    if (fusionMethodName(method) == name) return method;
  }
  return std::nullopt;
}

}  // namespace toolchain
