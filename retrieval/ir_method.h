// IrMethod selects which of a query's terms get a weight, by the number
// marlet's IrMethod argument gives. Every 32-bit number is an IrMethod (the
// argument is read, not checked) and the enumeration holds it unchanged: up
// to 3, 0 and negative numbers included, every term is weighted; from
// kSelectedTerms on only the terms the vocabulary flags as selected, each
// echoed on the console when it is weighted.
#ifndef RETRIEVAL_IR_METHOD_H_
#define RETRIEVAL_IR_METHOD_H_

#include <cstdint>

namespace toolchain {

enum class IrMethod : int32_t {
  kEveryTerm = 1,      // the usual runs of marlet, and search
  kSelectedTerms = 4,  // the first number that weighs the selected terms only
};

// True when `method` weighs only the selected terms (its number is 4 or more).
constexpr bool weighsSelectedTermsOnly(IrMethod method) {
  return static_cast<int32_t>(method) >= static_cast<int32_t>(IrMethod::kSelectedTerms);
}

}  // namespace toolchain

#endif  // RETRIEVAL_IR_METHOD_H_
