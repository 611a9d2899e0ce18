/* fuel_math.cpp - the fuel gauge's conversions. Plain double arithmetic that
 * gives the same digits in the x87 module build as in the native build. */
#include "fuel_math.h"

namespace {

const double kMainNeedleFactor = 0.002771578445398;
const double kMainLimit = 25000.0;
const double kMainReadoutFactor = 2.771578445398e-06;
/* The AUX needle runs at 1000 times its readout factor, as MAIN does, so it
 * sweeps its scale 0..5000 while the readout goes 0.0..5.0. */
const double kAuxNeedleFactor = 3.553954875428e-04;
const double kAuxLimit = 5000.0;
const double kAuxReadoutFactor = 3.553954875428e-07;
const double kTenths = 10.0;
/* The first readout value each field cannot show. */
const double kMainField = 100.0;
const double kAuxField = 10.0;

/* A double rounded to double precision. On x87 an intermediate may keep 64
 * mantissa bits; truncating such a value can cut a digit that the rounded
 * double would keep (0.3 is a hair below three tenths, its tenths product
 * rounds to 3.0 in double, not in extended precision). The volatile store
 * forces the rounding whatever the compiler's float options. */
double Rounded(double x) {
  volatile double stored = x;
  return stored;
}

double NeedleValue(double quantity, double factor, double limit) {
  double x = Rounded(quantity * factor);
  if (x > limit) return limit;
  if (x >= 0.0) return x;
  return 0.0;  // negative or NaN
}

double ReadoutValue(double quantity, double factor, double limit) {
  double x = Rounded(quantity * factor);
  return x > limit ? limit : x;
}

ReadoutDigits DigitsOf(double readout, double field) {
  if (!(readout >= 0.0)) return ReadoutDigits{0, 0};  // negative or NaN
  uint32_t nines = static_cast<uint32_t>(field) - 1;  // field is 10 or 100
  if (readout >= field) return ReadoutDigits{nines, 9};
  // Only values in [0, field) reach the conversions.
  int32_t whole = static_cast<int32_t>(readout);
  // The subtraction is exact and leaves less than 1, so the product, rounded
  // to double, stays below 10.
  double tenths = Rounded((readout - whole) * kTenths);
  return ReadoutDigits{static_cast<uint32_t>(whole), static_cast<uint32_t>(static_cast<int32_t>(tenths))};
}

}  // namespace

double MainNeedleFromQuantity(double quantity) { return NeedleValue(quantity, kMainNeedleFactor, kMainLimit); }

double AuxNeedleFromQuantity(double quantity) { return NeedleValue(quantity, kAuxNeedleFactor, kAuxLimit); }

double MainReadoutFromQuantity(double quantity) { return ReadoutValue(quantity, kMainReadoutFactor, kMainLimit); }

double AuxReadoutFromQuantity(double quantity) { return ReadoutValue(quantity, kAuxReadoutFactor, kAuxLimit); }

ReadoutDigits MainReadoutDigits(double readout) { return DigitsOf(readout, kMainField); }

ReadoutDigits AuxReadoutDigits(double readout) { return DigitsOf(readout, kAuxField); }
