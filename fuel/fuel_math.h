/* fuel_math.h - the fuel gauge's arithmetic, free of host and platform calls:
 * host quantities to needle and readout values, readout values to digits. */
#ifndef GAUGE_FUEL_FUEL_MATH_H
#define GAUGE_FUEL_FUEL_MATH_H

#include <stdint.h>

/* Needle values, placed on the scale tables: MAIN 0..25000, AUX 0..5000.
 * Above the limit a needle rests on it; negative and NaN quantities give 0. */
double MainNeedleFromQuantity(double quantity);
double AuxNeedleFromQuantity(double quantity);

/* Readout values in thousands, after their upper limit (25000 for MAIN, 5000
 * for AUX). There is no lower limit: negative values and NaN pass through. */
double MainReadoutFromQuantity(double quantity);
double AuxReadoutFromQuantity(double quantity);

/* What a readout shows: the integer part and the tenths digit, cut and never
 * rounded. */
typedef struct ReadoutDigits {
  uint32_t whole;
  uint32_t tenths;
} ReadoutDigits;

/* The digits of a readout value, saturated to what the field can show: MAIN
 * 00.0..99.9, AUX 0.0..9.9. Below 0 and NaN show zero, values past the field
 * show all nines. */
ReadoutDigits MainReadoutDigits(double readout);
ReadoutDigits AuxReadoutDigits(double readout);

#endif
