// fuzzCheck states a property a harness expects of the code under test. A
// broken property is a finding like a crash: the message goes to standard
// error and the run aborts, so libFuzzer keeps the input that caused it.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace toolchain {

inline void fuzzCheck(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

}  // namespace toolchain

#endif  // FUZZ_FUZZ_CHECK_H_
