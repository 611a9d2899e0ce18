/* aircraft.cpp - the live table's values, read as the gauges read them: the
 * radio's own codec writes the frequencies, the fuel dial's own conversion
 * gives the pounds. */
#include "aircraft.h"

#include <cmath>
#include <cstdint>

#include "bcd.h"
#include "fuel_math.h"
#include "panel.h"
#include "sim_model.h"
#include "sim_tokens.h"
#include "trace.h"

namespace {

/* In the model's order of SimModel::Engine. */
const char *const kEngineStates[] = {"cold", "lighting", "running", "winding down"};

/* The codec writes a leading space for an absent thousands digit. */
std::string Trimmed(const char *text) {
  std::string s(text);
  return s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
}

}  // namespace

std::string AircraftJson(const Panel &panel) {
  char nav[kRadioTextBytes + 1] = {}, adf[kRadioTextBytes + 1] = {};
  // The code holds the megahertz above 100; the codec wants the hundreds
  // digit in nibble 4.
  FormatNavFrequency((panel.TokenWord(kTokenNavFrequency) & 0xFFFF) | 0x10000, nav);
  // Token 17 as the radio reads it: truncated toward zero, NaN plain.
  const double mode = panel.Token(kTokenAdfMode);
  const int32_t extended = !std::isnan(mode) && std::trunc(mode) != 0;
  FormatAdfFrequency(panel.TokenWord(kTokenAdfDigits), panel.TokenWord(kTokenAdfExtension), extended, adf);
  const int state = static_cast<int>(panel.model().engine());
  return "{\"nav\":" + JsonString(nav) + ",\"adf\":" + JsonString(Trimmed(adf)) +
         ",\"engine3Percent\":" + JsonNumber(panel.Token(kTokenEngine3Speed) / kEngine3FullSpeed * 100) +
         ",\"engine3State\":" + JsonString(kEngineStates[state]) +
         ",\"mainLb\":" + JsonNumber(MainReadoutFromQuantity(panel.Token(kTokenFuelMain)) * 1000) +
         ",\"auxLb\":" + JsonNumber(AuxReadoutFromQuantity(panel.Token(kTokenFuelAux)) * 1000) + "}";
}

std::string EngineStatesJson() {
  std::string json = "[";
  for (const char *s : kEngineStates) json += std::string(s == kEngineStates[0] ? "" : ",") + JsonString(s);
  return json + "]";
}
