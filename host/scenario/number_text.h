/* number_text.h - a token's double as a person reads it in `print` and in a
 * failed `expect`: plain digits (10650, 0.0025), never an exponent where
 * plain digits are short, and always text that reads back as the same
 * double, so that a printed value pasted into `expect token` holds. */
#ifndef GAUGE_HOST_NUMBER_TEXT_H
#define GAUGE_HOST_NUMBER_TEXT_H

#include <string>

/* The shortest text that reads back as exactly `v`: plain digits from 1e-6
 * up to 1e15 ("10650", "-0.5", "0.000001"), an exponent outside them
 * ("1.5e+20", "1e-07"); "nan", "inf" and "-inf" as such, and "-0" for
 * negative zero. */
std::string ExactNumber(double v);

/* ExactNumber when it needs at most 9 significant digits or is a whole
 * number in plain digits; else the value rounded to 9 digits with the exact
 * one beside it, as a sum of fractions leaves it:
 * "52.3 (exactly 52.300000000000004)". */
std::string ReadableNumber(double v);

#endif
