#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace toolchain {

void appendGeneral(std::string& out, double value) { appendGeneral(out, value, 6); }

namespace {

// std::to_chars with an explicit precision produces exactly what printf
// produces for the matching conversion, without locale or format parsing,
// but works the exact decimal value out at length.
void appendExact(std::string& out, double value, int significantDigits) {
  // 17 digits and an exponent fit in 64 bytes.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                              significantDigits);
  out.append(buffer, result.ptr);
}

// Lays `count` significant digits `digits` (no trailing zero unless the
// only one) with decimal exponent `exponent` out as printf's "%.<P>g" does.
void appendLaidOut(std::string& out, bool negative, const char* digits, int count, int exponent,
                   int precision) {
  if (negative) out.push_back('-');
  if (exponent < -4 || exponent >= precision) {
    out.push_back(digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<size_t>(count - 1));
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out.push_back('0');
    appendInteger(out, magnitude);
  } else if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<size_t>(count));
  } else {
    const int whole = exponent + 1;
    if (count <= whole) {
      out.append(digits, static_cast<size_t>(count));
      out.append(static_cast<size_t>(whole - count), '0');
    } else {
      out.append(digits, static_cast<size_t>(whole));
      out.push_back('.');
      out.append(digits + whole, static_cast<size_t>(count - whole));
    }
  }
}

// The powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// |value| * 10^shift with one rounding; |shift| <= 22.
double scaled(double magnitude, int shift) {
  return shift >= 0 ? magnitude * kPowersOfTen[shift] : magnitude / kPowersOfTen[-shift];
}

// The bytes of appendExact for precisions up to 9, worked out in double
// precision: |value| scaled by a power of ten held exactly into [10^(P-1),
// 10^P) is off the exact product by at most half a unit in its last place,
// so rounding it to an integer gives the exact value's P digits unless it
// lies within a few such units of a rounding midpoint; false then, and for
// values this does not handle (zero, subnormal values, infinities, NaN,
// decimal exponents beyond the powers held exactly).
bool appendScaled(std::string& out, double value, int precision) {
  if (precision < 1 || precision > 9 || !std::isnormal(value)) return false;
  const double magnitude = std::fabs(value);
  // A first guess of the decimal exponent, at most one off.
  int exponent = static_cast<int>(std::floor(std::ilogb(magnitude) * 0.30102999566398120));
  const double low = kPowersOfTen[precision - 1];
  const double high = kPowersOfTen[precision];
  double r = 0.0;
  for (int tries = 0;; ++tries) {
    const int shift = precision - 1 - exponent;
    if (shift > 22 || shift < -22 || tries == 3) return false;
    r = scaled(magnitude, shift);
    if (r >= high) {
      exponent += 1;
    } else if (r < low) {
      exponent -= 1;
    } else {
      break;
    }
  }
  const double whole = std::floor(r);
  const double fraction = r - whole;
  if (std::fabs(fraction - 0.5) <= r * 0x1p-48) return false;
  auto number = static_cast<int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  if (number >= static_cast<int64_t>(high)) {
    number /= 10;
    exponent += 1;
  }
  char digits[16];
  for (int i = precision - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  int count = precision;
  while (count > 1 && digits[count - 1] == '0') --count;
  appendLaidOut(out, value < 0, digits, count, exponent, precision);
  return true;
}

}  // namespace

void appendGeneral(std::string& out, double value, int significantDigits) {
  if (!appendScaled(out, value, significantDigits)) appendExact(out, value, significantDigits);
}

void appendInteger(std::string& out, int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string formatGeneral(double value) {
  std::string out;
  appendGeneral(out, value);
  return out;
}

}  // namespace toolchain
