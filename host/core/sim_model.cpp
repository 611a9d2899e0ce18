/* sim_model.cpp - the host's stand-in for the aircraft: radio frequencies
 * set and stepped by key events, engine 3 spooled tick by tick, MAIN fuel
 * burnt while it runs, each change written to the trace. */
#include "sim_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hex_text.h"
#include "sim_events.h"
#include "sim_tokens.h"

namespace {

// Reads nibble k counting from the low end, e.g. Nibble(0x1795, 3) is 1 and Nibble(0x1795, 0) is
// 5.
uint32_t Nibble(uint32_t word, int k) { return (word >> (4 * k)) & 0xF; }
/* A digit of input that may not be BCD: a nibble above 9 counts as 9. */
int Digit(uint32_t word, int k) { return static_cast<int>(std::min<uint32_t>(Nibble(word, k), 9)); }
/* Whether nibbles 0..count-1 are decimal digits and nothing lies above them. */
bool IsBcd(uint32_t word, int count) {
  // The count < 8 guard keeps the shift below 32 bits, since shifting a 32-bit word by 32 is
  // undefined; with count 8 every nibble is a digit, so nothing lies above.
  if (count < 8 && (word >> (4 * count)) != 0) return false;
  for (int k = 0; k < count; ++k)
    if (Nibble(word, k) > 9) return false;
  return true;
}
int Decimal(uint32_t word, int count) {
  int x = 0;
  // Reads the most significant digit first, e.g. Decimal(0x0995, 4) is 995; a nibble above 9 adds
  // 9 through Digit.
  for (int k = count - 1; k >= 0; --k) x = x * 10 + Digit(word, k);
  return x;
}
/* One step round a ring of lo..hi. */
int Turn(int value, int direction, int lo, int hi) {
  int span = hi - lo + 1;
  // The second modulo makes C++'s negative remainder positive. For example, Turn(8, -1, 8, 17)
  // takes span 10 and (0 - 1) % 10 = -1, which becomes 9, giving 17, so a step down from the
  // bottom wraps to the top.
  return lo + ((value - lo + direction) % span + span) % span;
}

std::string Key(uint32_t id, uint32_t value) {
  // A zero value is left out of the text, so stepping events read as "key <id>" alone.
  return "key " + Hex(id) + (value ? " value " + Hex(value) : std::string());
}

/* ---- NAV ---- */

const int kNavLowMhz = 8, kNavHighMhz = 17;  // above 100 MHz, as the code holds them

uint32_t NavCode(int mhz, int hundredths) {
  // Packs two BCD digits each of MHz above 100 and of hundredths, e.g. NavCode(17, 95) is 0x1795
  // for 117.95 MHz.
  return static_cast<uint32_t>((mhz / 10) << 12 | (mhz % 10) << 8 | (hundredths / 10) << 4 | hundredths % 10);
}
// Clamped so that stepping from a code outside the band starts from its nearest end, e.g. 0x0500
// steps as 108.
int NavMhz(uint32_t code) { return std::clamp(Digit(code, 3) * 10 + Digit(code, 2), kNavLowMhz, kNavHighMhz); }
int NavHundredths(uint32_t code) { return Digit(code, 1) * 10 + Digit(code, 0); }

std::string NavText(uint32_t code) {
  char text[32];
  // Only the two nibbles of each half are read, so 0x1795 prints as 117.95.
  std::snprintf(text, sizeof text, "%d.%02d MHz (0x%04X)", 100 + Decimal(code >> 8, 2), Decimal(code, 2), code);
  return text;
}

/* ---- ADF ---- */

const uint32_t kThousandsMask = 0x0F00, kThousandsMark = 0x100;

/* The ADF in tenths of a kilohertz, and the digit groups a selector turns. */
struct AdfDigits {
  // Extended groups 10..16 are thousands digit 1 plus hundreds digit 0..6.
  int group;  // thousands and hundreds: 2..9, or 2..16 in extended mode
  int tens, units, tenths;
};

/* Token 17 as the radio reads it: truncated toward zero, NaN plain. */
bool AdfExtended(double mode) { return !std::isnan(mode) && std::trunc(mode) != 0; }

int AdfGroupHigh(bool extended) { return extended ? 16 : 9; }

AdfDigits AdfSplit(AdfWords w, bool extended) {
  // With extended mode and any thousands bit in the extension, the group gains 10. For example,
  // digits 0x250 with extension 0x103 give group 12, tens 5, units 0 and tenths 3. A plain group
  // is clamped to 2..9, so digits 0x150 read as group 2.
  int thousands = extended && (w.extension & kThousandsMask) ? 10 : 0;
  return {std::clamp(thousands + Digit(w.digits, 2), 2, AdfGroupHigh(extended)), Digit(w.digits, 1), Digit(w.digits, 0),
          extended ? Digit(w.extension, 0) : 0};
}

// For group 12, tens 5, units 0 and tenths 3, this gives ((125 * 10) + 0) * 10 + 3 = 12503, that
// is 1250.3 kHz.
int AdfTenthsOfKhz(const AdfDigits &d) { return ((d.group * 10 + d.tens) * 10 + d.units) * 10 + d.tenths; }

std::string AdfText(AdfWords w, bool extended) {
  char text[48];
  int khz = Decimal(w.digits, 3) + (extended && (w.extension & kThousandsMask) ? 1000 : 0);
  if (extended)
    std::snprintf(text, sizeof text, "%d.%d kHz (0x%03X, 0x%03X)", khz, Digit(w.extension, 0), w.digits, w.extension);
  else
    std::snprintf(text, sizeof text, "%d kHz (0x%03X)", khz, w.digits);
  return text;
}

std::string SpeedText(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", speed);
  return text;
}

}  // namespace

/* ---- Arithmetic ---------------------------------------------------------- */

bool NavCodeInBand(uint32_t code) {
  // Four BCD digits read as a number 800..1795, the 108.00..117.95 MHz that the refusal text
  // names; a code that is not BCD is out of band.
  if (!IsBcd(code, 4)) return false;
  int x = Decimal(code, 4);
  return x >= 800 && x <= 1795;
}

uint32_t NavStepWhole(uint32_t code, int direction) {
  // Only MHz turns, and it wraps from 117 to 108 with the hundredths kept: 0x1795 steps up to
  // 0x0895.
  return NavCode(Turn(NavMhz(code), direction, kNavLowMhz, kNavHighMhz), NavHundredths(code));
}

uint32_t NavStepFraction(uint32_t code, int direction) {
  // Hundredths turn in fives round 0..99 with no carry into MHz: 0x1795 steps up to 0x1700.
  return NavCode(NavMhz(code), Turn(NavHundredths(code), 5 * direction, 0, 99));
}

bool AdfInBand(AdfWords w, bool extended) {
  if (!IsBcd(w.digits, 3)) return false;
  int khz = Decimal(w.digits, 3);
  if (!extended) return khz >= 200 && khz <= 999;
  if (Nibble(w.extension, 0) > 9) return false;
  // The band counts tenths of a kHz, so extended mode allows 200.1 through 1699.9 kHz; the
  // thousands mark adds 1000 kHz.
  int tenths = (khz + (w.extension & kThousandsMask ? 1000 : 0)) * 10 + Digit(w.extension, 0);
  return tenths >= 2001 && tenths <= 16999;
}

AdfWords AdfStepDigit(AdfWords w, bool extended, int place, int direction) {
  // Places other than 100, 10 and 1 return the words unchanged.
  if (place != 100 && place != 10 && place != 1) return w;
  AdfDigits d = AdfSplit(w, extended);
  // In extended mode, stepping continues past 200.0. For example, 201.0 stepped down in units
  // reaches 200.0 and steps again to 209.0.
  do {
    if (place == 100)
      d.group = Turn(d.group, direction, 2, AdfGroupHigh(extended));
    else if (place == 10)
      d.tens = Turn(d.tens, direction, 0, 9);
    else
      d.units = Turn(d.units, direction, 0, 9);
    // Only 200.0 of the rings' values lies outside the extended band.
  } while (extended && AdfTenthsOfKhz(d) == 2000);
  AdfWords out;
  out.digits = static_cast<uint32_t>((d.group % 10) << 8 | d.tens << 4 | d.units);
  out.extension = extended ? (d.group >= 10 ? kThousandsMark : 0) | static_cast<uint32_t>(d.tenths) : w.extension;
  return out;
}

double SpoolSpeed(double from, double to, uint32_t elapsed, uint32_t duration) {
  // A NaN start counts as standstill. When elapsed reaches the duration the target is returned, so
  // a duration of 0 never divides by zero.
  if (std::isnan(from)) from = 0;
  if (elapsed >= duration) return to;
  double x = static_cast<double>(elapsed) / duration;
  // A rise from 0 to 100 at x = 0.5 gives 50 on the S curve. A fall from 100 to 0 at x = 0.5 gives
  // shape 0.75, which is speed 25.
  double shape = to > from ? x * x * (3 - 2 * x)     // S curve
                           : 1 - (1 - x) * (1 - x);  // fast at first, slowing
  return from + (to - from) * shape;
}

uint32_t SpoolTicks(double distance, double fullRangeSeconds, uint32_t ticksPerSecond) {
  // The full idle range takes fullRangeSeconds, and shorter distances take proportionally less.
  // For example, a distance of kIdleSpeed at 10 s and 18 ticks per second takes 180 ticks.
  double ticks = std::fabs(distance) / SimModel::kIdleSpeed * fullRangeSeconds * ticksPerSecond;
  // A day, and never past what the count holds at any tick rate.
  const double kMost = std::min(86400.0 * ticksPerSecond, 4294967295.0);
  // At 18 ticks per second the cap is 1,555,200 ticks; the 32-bit limit only wins above about
  // 49,710 ticks per second.
  if (!(ticks < kMost)) ticks = kMost;  // NaN too
  // At least one tick, so every spool reaches its target through Advance.
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(ticks)));
}

/* ---- The model ------------------------------------------------------------ */

void SimModel::Note(const std::string &name, double value, const std::string &detail) {
  state_.Record("sim", name, 0, value, detail);
}

void SimModel::Refuse(const std::string &name, double value, const std::string &why) {
  Note(name, value, "refused " + why);
}

void SimModel::SetNav(uint32_t code, const std::string &cause) {
  // Writes the code unchecked; the stepping paths produce in-range codes, and kNavSetEvent checks
  // its code first.
  state_.SetTokenWord(kTokenNavFrequency, code);
  Note("token 27", code, "NAV " + NavText(code) + " from " + cause);
}

void SimModel::SetAdf(AdfWords w, const std::string &cause) {
  bool extended = AdfExtended(state_.Token(kTokenAdfMode));
  state_.SetTokenWord(kTokenAdfDigits, w.digits);
  Note("token 16", w.digits, "ADF " + AdfText(w, extended) + " from " + cause);
  // The extension token is written and traced only when it changes, so an unchanged extension adds
  // no trace line.
  if (w.extension != state_.TokenWord(kTokenAdfExtension)) {
    state_.SetTokenWord(kTokenAdfExtension, w.extension);
    Note("token 18", w.extension, "ADF extension from " + cause);
  }
}

void SimModel::StepAdf(int place, int direction, uint32_t id) {
  bool extended = AdfExtended(state_.Token(kTokenAdfMode));
  // Steps from the tokens as they stand now, so steps a script made between events are honoured.
  AdfWords now{state_.TokenWord(kTokenAdfDigits), state_.TokenWord(kTokenAdfExtension)};
  SetAdf(AdfStepDigit(now, extended, place, direction), Key(id, 0));
}

void SimModel::SetAdfFromEvent(AdfWords w, uint32_t id, uint32_t value) {
  bool extended = AdfExtended(state_.Token(kTokenAdfMode));
  // A refused value leaves both tokens as they were; the refusal line records the digits in force.
  if (!AdfInBand(w, extended)) {
    Refuse("token 16", state_.TokenWord(kTokenAdfDigits),
           Key(id, value) + ": not an ADF frequency in " + (extended ? "200.1..1699.9" : "200..999") + " kHz");
    return;
  }
  SetAdf(w, Key(id, value));
}

void SimModel::OnKeyEvent(uint32_t id, uint32_t value) {
  // Read once before the switch; only the NAV cases use it.
  const uint32_t nav = state_.TokenWord(kTokenNavFrequency);
  switch (id) {
    case kNavWholeDownEvent: SetNav(NavStepWhole(nav, -1), Key(id, 0)); return;
    case kNavWholeUpEvent: SetNav(NavStepWhole(nav, +1), Key(id, 0)); return;
    case kNavFractionDownEvent: SetNav(NavStepFraction(nav, -1), Key(id, 0)); return;
    case kNavFractionUpEvent: SetNav(NavStepFraction(nav, +1), Key(id, 0)); return;
    case kNavSetEvent:
      if (NavCodeInBand(value))
        SetNav(value, Key(id, value));
      else
        Refuse("token 27", nav, Key(id, value) + ": not a NAV frequency code in 108.00..117.95");
      return;
    case kAdfHundredsUpEvent: StepAdf(100, +1, id); return;
    case kAdfTensUpEvent: StepAdf(10, +1, id); return;
    case kAdfUnitsUpEvent: StepAdf(1, +1, id); return;
    case kAdfHundredsDownEvent: StepAdf(100, -1, id); return;
    case kAdfTensDownEvent: StepAdf(10, -1, id); return;
    case kAdfUnitsDownEvent: StepAdf(1, -1, id); return;
    // The value is the digit word itself, and the extension stays as it is.
    case kAdfSetPlainEvent: SetAdfFromEvent({value, state_.TokenWord(kTokenAdfExtension)}, id, value); return;
    case kAdfSetBelow1000Event:
    case kAdfSetFrom1000Event:
      // More than 0xFFFF would need five BCD nibbles.
      if (value > 0xFFFF) {
        Refuse("token 16", state_.TokenWord(kTokenAdfDigits), Key(id, value) + ": more than four digits");
        return;
      }
      // A plain receiver has no thousands digit, so 1000 kHz and more lie
      // outside its band, though its band check reads only the digits.
      if (id == kAdfSetFrom1000Event && !AdfExtended(state_.Token(kTokenAdfMode))) {
        Refuse("token 16", state_.TokenWord(kTokenAdfDigits),
               Key(id, value) + ": not an ADF frequency in 200..999 kHz");
        return;
      }
      // The low nibble becomes the tenths. For example, 0x2503 from kAdfSetFrom1000Event gives
      // digits 0x250 and extension 0x103, which is 1250.3 kHz; from kAdfSetBelow1000Event it gives
      // 250.3.
      SetAdfFromEvent({value >> 4, (value & 0xF) | (id == kAdfSetFrom1000Event ? kThousandsMark : 0)}, id, value);
      return;
    case kNavIdentEvent:
      // Toggles on each event whatever the value; the value appears only in the trace.
      navIdent_ = !navIdent_;
      Note("nav ident", navIdent_, std::string(navIdent_ ? "on" : "off") + " from " + Key(id, value));
      return;
    case kAdfIdentEvent:
      adfIdent_ = !adfIdent_;
      Note("adf ident", adfIdent_, std::string(adfIdent_ ? "on" : "off") + " from " + Key(id, value));
      return;
    case kEngine3LightEvent:
      // Lighting from winding down starts the new spool from the speed reached.
      if (engine_ == Engine::kStopped || engine_ == Engine::kWindingDown)
        Spool(Engine::kLightingUp, kIdleSpeed, kLightUpSeconds, "lit by " + Key(id, value));
      return;
    case kEngine3AbortEvent:
      // Once the engine runs on its own the starter has nothing to abort.
      if (engine_ == Engine::kLightingUp)
        Spool(Engine::kWindingDown, 0, kWindDownSeconds, "light-up aborted by " + Key(id, value));
      return;
    case kEngine3NoPumpEvent:
      if (engine_ == Engine::kLightingUp || engine_ == Engine::kRunning)
        Spool(Engine::kWindingDown, 0, kWindDownSeconds, "starved by " + Key(id, value) + " (no fuel pump)");
      return;
    // Other event ids change nothing in the model.
    default: return;
  }
}

void SimModel::Spool(Engine phase, double to, double fullRangeSeconds, const std::string &cause) {
  // Each spool starts from the speed token as it stands, whether a script or an earlier spool left
  // it.
  double from = state_.Token(kTokenEngine3Speed);
  // A speed a script set that no engine turns at starts from standstill.
  if (!std::isfinite(from) || from < 0) from = 0;
  engine_ = phase;
  spoolFrom_ = from;
  spoolTo_ = to;
  spoolStart_ = state_.tick();
  spoolTicks_ = SpoolTicks(to - from, fullRangeSeconds, state_.ticksPerSecond());
  // The burn counter restarts at light-up, so MAIN's first burn falls a full second of ticks after
  // lighting.
  if (phase == Engine::kLightingUp) burnTicks_ = 0;
  Note("engine3", to,
       cause + ": " + SpeedText(from) + " to " + SpeedText(to) + " in " + std::to_string(spoolTicks_) + " ticks");
}

void SimModel::Advance(uint32_t tick) {
  if (engine_ == Engine::kStopped) return;
  // Burning happens while lighting up or running, once every ticksPerSecond calls; MAIN that is
  // not finite or is already at zero is left alone, and MAIN never goes below zero.
  if (engine_ != Engine::kWindingDown && ++burnTicks_ >= state_.ticksPerSecond()) {
    burnTicks_ = 0;
    double main = state_.Token(kTokenFuelMain);
    if (std::isfinite(main) && main > 0) {
      double left = std::max(0.0, main - kMainBurnPerSecond);
      state_.SetToken(kTokenFuelMain, left);
      Note("token 291", left, "MAIN burnt by engine 3");
    }
  }
  // A running engine keeps whatever speed its light-up reached.
  if (engine_ == Engine::kRunning) return;
  // Unsigned, so that a spool runs on through the counter's wrap; a tick set
  // back before the spool began ends it.
  uint32_t elapsed = tick + 1 - spoolStart_;
  double speed = SpoolSpeed(spoolFrom_, spoolTo_, elapsed, spoolTicks_);
  // An unchanged speed writes nothing and adds no trace line.
  if (speed != state_.Token(kTokenEngine3Speed)) {
    state_.SetToken(kTokenEngine3Speed, speed);
    Note("token 205", speed, engine_ == Engine::kLightingUp ? "engine 3 lighting up" : "engine 3 winding down");
  }
  if (elapsed >= spoolTicks_) {
    // A light-up ends running; a wind-down ends stopped.
    engine_ = engine_ == Engine::kLightingUp ? Engine::kRunning : Engine::kStopped;
    Note("engine3", speed, engine_ == Engine::kRunning ? "running" : "stopped");
  }
}

// Only the phase is reset: the speed token and the fuel are left, and a later light-up spools from
// that speed.
void SimModel::Reset() { engine_ = Engine::kStopped; }
