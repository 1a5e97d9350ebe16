// ComparisonSettings says how `evaluate` tests the difference of each later
// run to the first: the test (--test) and the correction for comparing more
// than one run with the first (--correction).
#ifndef EVALUATION_COMPARISON_SETTINGS_H_
#define EVALUATION_COMPARISON_SETTINGS_H_
namespace toolchain {

enum class SignificanceTest {
  kRandomization,  // paired randomization test (paired_randomization.h)
  kStudentT,       // paired t-test (paired_t_test.h)
};

struct ComparisonSettings {
  SignificanceTest test = SignificanceTest::kRandomization;
  // Adjust each measure's p values over the later runs by Holm's method.
  bool holm = false;
};

// A p below this is marked significant.
inline constexpr double kSignificanceLevel = 0.05;

}  // namespace toolchain

#endif  // EVALUATION_COMPARISON_SETTINGS_H_
