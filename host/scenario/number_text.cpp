/* number_text.cpp - doubles as plain digits that read back exactly. */
#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/* Digits a value rounded to a person's precision keeps; the tenth and on of
 * a double that needs 17 are the noise of binary fractions. */
const int kReadableDigits = 9;

/* `v` in %g form with the fewest significant digits that read back as it. */
int ShortestDigits(double v) {
  char buffer[40];
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    if (std::strtod(buffer, nullptr) == v) return digits;
  }
  return 17;
}

std::string WithDigits(double v, int digits) {
  char buffer[64];
  const double size = std::fabs(v);
  if (size != 0 && (size < 1e-6 || size >= 1e15)) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    return buffer;
  }
  // The decimals plain digits need to keep `digits` significant ones.
  int exponent = 0;
  if (size != 0) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, v);
    exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  }
  const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

}  // namespace

std::string ExactNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return WithDigits(v, ShortestDigits(v));
}

std::string ReadableNumber(double v) {
  if (std::isnan(v) || std::isinf(v) || ShortestDigits(v) <= kReadableDigits) return ExactNumber(v);
  const double rounded = std::strtod(WithDigits(v, kReadableDigits).c_str(), nullptr);
  // Plain digits keep a whole number whole: nothing was rounded away.
  if (rounded == v) return ExactNumber(v);
  return ExactNumber(rounded) + " (exactly " + ExactNumber(v) + ")";
}
