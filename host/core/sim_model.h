/* sim_model.h - the aircraft systems the gauges talk to, as the panel host
 * plays them: the NAV and ADF receivers, engine 3 and its MAIN tank.
 *
 * The gauges send key events and read token variables; without a simulator
 * behind them nothing answers. A SimModel answers: it sets and steps the
 * radio frequencies the radio's events ask for, lights, aborts and starves
 * engine 3, spools its speed (token 205) tick by tick and burns MAIN fuel
 * (token 291) while the engine runs. Every change it makes is written to the
 * panel's trace as a line of kind "sim" that names what changed (a token or
 * a system), its new value, and what caused it. docs/simulator.md lists the
 * events it answers and the speeds, times and rates it uses.
 *
 * The Panel owns one and feeds it every key event and every tick; the model
 * reaches the panel only through SimState (sim_state.h). The panel
 * can switch it off (Panel::SetModelEnabled), as the validator does so that
 * no check of a module depends on it.
 *
 * The arithmetic (frequency steps and bands, the spool curve) is in the free
 * functions below, which touch no panel.
 */
#ifndef GAUGE_HOST_SIM_MODEL_H
#define GAUGE_HOST_SIM_MODEL_H

#include <cstdint>
#include <string>

#include "sim_state.h"

/* ---- NAV frequency codes --------------------------------------------------
 * A NAV code is four packed BCD digits counting hundredths of a megahertz
 * above 100 MHz: 0x0800 is 108.00 MHz, 0x1795 is 117.95. The receiver's band
 * is 108.00 to 117.95. */

/* Whether `code` is a code of the band: four BCD digits (no nibble above 9,
 * nothing above nibble 3) from 0x0800 to 0x1795. */
bool NavCodeInBand(uint32_t code);

/* The whole-megahertz knob, one click (`direction` +1 or -1): 108 to 117
 * round a ring, the fraction kept (117.30 up gives 108.30). Bits above
 * nibble 3 are dropped; a nibble above 9 counts as 9 and a megahertz outside
 * the band as its nearer end, so the result is always in the band. */
uint32_t NavStepWhole(uint32_t code, int direction);

/* The fractional knob, one 0.05 MHz click: .00 to .95 round a ring, the
 * megahertz kept (117.95 up gives 117.00), as a receiver's inner knob turns
 * without carrying. A fraction off the 0.05 grid moves by 0.05 all the same
 * (.98 up gives .03). Out-of-band input is brought in as by NavStepWhole. */
uint32_t NavStepFraction(uint32_t code, int direction);

/* ---- ADF frequencies ------------------------------------------------------
 * Two words, as tokens 16 and 18 hold them: the digits word (hundreds, tens,
 * units of a kilohertz in nibbles 2..0) and the extension word (tenths in
 * nibble 0; a bit under 0x0F00 adds 1000 kHz). In plain mode only the digits
 * count and the band is 200 to 999 kHz; in extended mode the band is 200.1
 * to 1699.9 kHz, the bands the radio's own knob keeps. */

struct AdfWords {
  uint32_t digits;
  uint32_t extension;
};

/* Whether the words are BCD (digits word at most three digits; in extended
 * mode tenths at most 9) and show a frequency inside the mode's band. */
bool AdfInBand(AdfWords words, bool extended);

/* One click of the hundreds (`place` 100), tens (10) or units (1) selector,
 * `direction` +1 or -1. Each selector turns its own digit round a ring
 * without carrying into the next: tens and units 0..9, hundreds 2..9 in
 * plain mode and, with the thousands digit, 2..16 in extended mode (the
 * thousands mark follows). In extended mode 200.0 lies outside the band, so
 * a click that would land there turns one digit further (201.0 units down
 * gives 209.0). Input outside the band or not BCD is first brought to the
 * nearest in-band digits. The extension word comes back rebuilt (mark 0x100
 * and tenths) in extended mode and untouched in plain mode. Any other
 * `place` returns the words unchanged. */
AdfWords AdfStepDigit(AdfWords words, bool extended, int place, int direction);

/* ---- Engine spool ---------------------------------------------------------
 * Token 205 is engine 3's speed in the simulator's units, 16384 being full
 * speed: the starter lets go above kEngine3SelfSustainingSpeed (sim_tokens.h). */

/* The speed `elapsed` ticks into a spool of `duration` ticks from `from` to
 * `to`. A rise follows an S curve (slow to catch, fast through the middle,
 * easing into the target), a fall slows as it nears the target, as a
 * turbine's windmilling does. `elapsed` at or past `duration` (or a
 * duration of 0) gives `to`; a NaN `from` counts as 0. */
double SpoolSpeed(double from, double to, uint32_t elapsed, uint32_t duration);

/* The ticks a spool over `distance` speed units takes at `fullRangeSeconds`
 * per full running speed: at least 1, at most a day of ticks (and at most
 * what 32 bits hold). */
uint32_t SpoolTicks(double distance, double fullRangeSeconds, uint32_t ticksPerSecond);

/* ---- The model ------------------------------------------------------------ */

class SimModel {
 public:
  /* The steady speed a lit engine spools to, about 65 % of full speed: well
   * above kEngine3SelfSustainingSpeed, where the switches count it running. */
  static constexpr double kIdleSpeed = 10650.0;
  /* From 0 to the running speed once lit, and from the running speed down
   * to 0 when the fire goes out; shorter distances take shorter times. */
  static constexpr double kLightUpSeconds = 6.0;
  static constexpr double kWindDownSeconds = 12.0;
  /* MAIN fuel burnt each second while the engine is lit, in token 291's
   * units: on the fuel gauge's scale (0.00277158 lb a unit) about 600 lb an
   * hour. It burns in one step a second. */
  static constexpr double kMainBurnPerSecond = 60.0;

  enum class Engine { kStopped, kLightingUp, kRunning, kWindingDown };

  /* A model that reads and writes `state` (the panel's). */
  explicit SimModel(SimState &state) : state_(state) {}

  /* A key event a gauge sent, at the panel's current tick. */
  void OnKeyEvent(uint32_t id, uint32_t value);
  /* Moves the aircraft on by one tick, after every gauge saw tick `tick`:
   * the speed and fuel written are what the gauges see at tick + 1. */
  void Advance(uint32_t tick);
  /* Forgets what was in motion (the engine stops where it is); the tokens
   * keep their values. */
  void Reset();

  Engine engine() const { return engine_; }
  bool navIdent() const { return navIdent_; }
  bool adfIdent() const { return adfIdent_; }

 private:
  void SetNav(uint32_t code, const std::string &cause);
  void SetAdf(AdfWords words, const std::string &cause);
  void StepAdf(int place, int direction, uint32_t id);
  void SetAdfFromEvent(AdfWords words, uint32_t id, uint32_t value);
  void Refuse(const std::string &name, double value, const std::string &why);
  void Spool(Engine phase, double to, double fullRangeSeconds, const std::string &cause);
  void Note(const std::string &name, double value, const std::string &detail);

  SimState &state_;
  bool navIdent_ = false;
  bool adfIdent_ = false;

  Engine engine_ = Engine::kStopped;
  double spoolFrom_ = 0;
  double spoolTo_ = 0;
  uint32_t spoolStart_ = 0;  // the tick of the event that began the spool
  uint32_t spoolTicks_ = 0;
  uint32_t burnTicks_ = 0;  // ticks lit since MAIN last burnt
};

#endif
