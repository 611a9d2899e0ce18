/* panel.h - the simulator's side of a panel: gauges from any number of
 * modules sharing one simulator state.
 *
 * A Panel holds its gauges (each a HostedGauge, see hosted_gauge.h) in panel-file
 * order, and the state they all see: token and word variables, the tick
 * counter and the clock, named variables, panel windows, key events, the
 * trace and, natively, one sound mix. The services table has no context
 * argument, so its operations reach the active panel through a process-wide
 * pointer and go to the gauge whose routine or handler the panel is running:
 * everything runs on the caller's thread, as in the simulator.
 *
 * One Panel is active at a time. A HostedGauge made on its own makes a panel of
 * one gauge (PanelMode::kOneGauge), which behaves exactly as a single gauge
 * in the simulator; a Panel made directly is a panel of gauges, whatever
 * their number.
 */
#ifndef GAUGE_HOST_PANEL_H
#define GAUGE_HOST_PANEL_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gauge_site.h"
#include "sim_state.h"
#include "trace.h"
#include "write_watch.h"

class SimModel;

struct KeyEvent {
  uint32_t tick;
  uint32_t id;
  uint32_t value;
};

/* Final, so that its own calls of the SimState and GaugeSite operations
 * need no table. The model meets it as a SimState, its gauges as a
 * GaugeSite (gauge_site.h: PanelMode, kNoWindow). */
class Panel final : public SimState, public GaugeSite {
 public:
  explicit Panel(PanelMode mode = PanelMode::kGauges);
  ~Panel();
  Panel(const Panel &) = delete;
  Panel &operator=(const Panel &) = delete;

  /* The active panel, which the services table reaches. */
  static Panel *Active();

  /* ---- Gauges ---- */

  /* A new gauge of this panel, in window `window` (its ident, or kNoWindow),
   * drawn and updated after every gauge added before it. `label` names it
   * in violations and the trace. Load it through the HostedGauge. A panel of
   * one gauge that is given more (a script's panel line) becomes a panel of
   * gauges. */
  HostedGauge &AddGauge(const std::string &label, int32_t window = kNoWindow);
  PanelMode mode() const override { return mode_; }
  const std::vector<HostedGauge *> &gauges() const { return gauges_; }
  /* The gauge whose routine or handler runs now, or null. */
  HostedGauge *current() const { return current_; }

  /* Starts every loaded gauge, in order. */
  void Start();
  /* Runs `ticks` panel cycles: every gauge whose window is open is updated,
   * generated and drawn, in order; then the sound moves on by one tick, the
   * model moves the aircraft on to the next tick, and the tick counter
   * advances. */
  void Step(int ticks = 1) override;
  /* Whether a gauge runs and shows now: its window is open, or it has none. */
  bool Runs(const HostedGauge &gauge) const;
  /* Kills every gauge, last first, then unloads them. */
  void Unload();
  /* Unloads and drops the gauges from the n-th on, last first. */
  void RemoveGaugesFrom(size_t n);

  /* ---- The simulator's state ---- */

  void SetToken(int32_t token, double value) override;
  /* For the tokens the simulator keeps as 32-bit words (16, 18, 27). */
  void SetTokenWord(int32_t token, uint32_t word) override;
  double Token(int32_t token) const override;
  /* The word of a word token; 0 when never set. */
  uint32_t TokenWord(int32_t token) const override;

  uint32_t tick() const override { return tick_; }
  void SetTick(uint32_t tick) { tick_ = tick; }
  /* How many ticks make a second of sound (natively, how far each tick moves
   * the stand-in DirectSound on). Default 18, the simulator's; 0 is taken as
   * 1. */
  void SetTicksPerSecond(uint32_t ticksPerSecond) { ticksPerSecond_ = ticksPerSecond ? ticksPerSecond : 1; }
  uint32_t ticksPerSecond() const override { return ticksPerSecond_; }

  /* The model of the aircraft behind the gauges (sim_model.h): on in a new
   * panel; off, key events are only recorded and nothing moves by itself.
   * Switching it off stops what it had in motion where it is. */
  void SetModelEnabled(bool on);
  bool modelEnabled() const { return modelEnabled_; }
  const SimModel &model() const { return *model_; }

  /* Selector of the simulator's selection in force for highlight lists, or
   * -1 for none. */
  void SetHighlightSelector(int32_t selector) { highlightSelector_ = selector; }
  int32_t highlightSelector() const { return highlightSelector_; }

  /* Panel windows by ident. */
  bool WindowOpen(int32_t id) const;
  void SetWindowOpen(int32_t id, bool open) { windows_[id] = open; }
  /* The idents of the windows a panel file gave. Once given, a gauge that
   * toggles another ident toggles nothing a pilot could see: a warning,
   * once an ident, names the gauge. Without them any ident is a window. */
  void SetWindowIdents(const std::set<int32_t> &idents) { windowIdents_ = idents; }
  const std::optional<std::set<int32_t>> &windowIdents() const { return windowIdents_; }

  /* Registers a named variable that the simulator or a gauge outside the
   * panel owns; the panel keeps its storage. */
  void RegisterPartnerVar(const std::string &name, int32_t initial = 0);
  /* Writes a registered named variable (a gauge's or a partner's). */
  bool SetNamed(const std::string &name, int32_t value);
  std::optional<int32_t> Named(const std::string &name) const;
  /* The names `gauge` has registered now. */
  std::vector<std::string> NamedVarsOf(const HostedGauge *gauge) const override;

  /* Bounded, so that a long run keeps to bounded memory: the first
   * kMaxKeyEvents key events and the trace's first Trace::kMaxEvents events
   * stay. Every key event is also a trace line and the trace is no longer,
   * so the trace's count of what it left out covers both. */
  static constexpr size_t kMaxKeyEvents = Trace::kMaxEvents;
  const std::vector<KeyEvent> &keyEvents() const { return keyEvents_; }
  /* Every named-variable write a gauge made into storage the panel owns (a
   * partner's) is a "named" event of its own, in order, even when it left
   * the value as it was; a write into a gauge's own registered storage
   * shows when the value changed by the end of a routine or handler. Every
   * sound stop call is a "sound" event, also when nothing was sounding. */
  const std::vector<TraceEvent> &trace() const { return trace_.events(); }
  const Trace &traceRecord() const { return trace_; }
  /* Every gauge's violations, each named by its gauge in a panel of gauges,
   * then the panel's own, of which the first kMaxViolations are kept. */
  std::vector<std::string> Violations() const override;
  /* What the host could not see, each with its count (writes to partner
   * variables beyond what the write watch holds): every one is also a
   * "note" line of the trace where it happened. Commands print them as
   * warnings. The first kMaxViolations are kept. */
  const std::vector<std::string> &warnings() const { return warnings_; }
  /* Forgets key events, the trace, the panel's violations and warnings and
   * every gauge's calls and violations. */
  void ClearLog();

  /* Appends an event to the trace, naming the gauge that runs now. */
  void Record(const std::string &kind, const std::string &name, int64_t id, double value,
              const std::string &detail = "") override;
  /* Called after every tick, before the counter advances. */
  std::function<void(uint32_t tick)> onTick;

  /* ---- For its gauges (gauge_site.h) and the services table ----
   * What a gauge reaches in its panel while its routines run; nothing else
   * calls these. AddGauge is the way to make a gauge of the panel. */

  Panel &panel() override { return *this; }
  void Adopt(HostedGauge *gauge, int32_t window) override;
  void Forget(const HostedGauge *gauge) override;
  /* A violation of the panel's own (a service called while no gauge runs,
   * in a panel of gauges). */
  void Violation(const std::string &what);
  void NoteHostLimit(const std::string &what) override;
  void ObserveNamedWrites() override;
  std::vector<std::string> ReleaseNamedVars(const HostedGauge *gauge) override;

  int32_t TogglePanelWindow(int32_t id) override;
  int32_t SendKeyEvent(uint32_t id, uint32_t value) override;
  /* A gauge registers at most kMaxNamedVarsPerGauge names, a panel holds at
   * most kMaxNamedVarsPerPanel: far past any gauge's few, and a module that
   * registers a new one every tick is stopped with a message, not left to
   * grow. */
  static const size_t kMaxNamedVarsPerGauge = 256, kMaxNamedVarsPerPanel = 8192;
  int32_t RegisterNamedVar(HostedGauge &gauge, void *storage, int32_t type, const char *name) override;
  int32_t BindNamedVar(HostedGauge &gauge, void *var, const char *name) override;
  int32_t UnregisterNamedVar(HostedGauge &gauge, const char *name) override;

 private:
  HostedGauge *MakeCurrent(HostedGauge *gauge) override;

  struct NamedVar {
    int32_t *storage;
    const HostedGauge *owner;  // null for a partner the panel keeps
    int32_t lastSeen;
  };

  void Warn(const std::string &what, uint64_t count);
  /* Moves the stores seen into watched partner words into the trace. */
  void NoteWatchedWrites();
  /* The running gauge as trace lines name it: only in a panel of several. */
  std::string TraceLabel() const;

  std::vector<HostedGauge *> gauges_;
  std::vector<std::unique_ptr<HostedGauge>> owned_;
  std::map<const HostedGauge *, int32_t> windowOf_;
  HostedGauge *current_ = nullptr;

  std::map<int32_t, double> tokens_;
  std::map<int32_t, uint32_t> wordTokens_;
  uint32_t tick_ = 0;
  uint32_t ticksPerSecond_ = 18;
  int32_t highlightSelector_ = -1;
  std::map<int32_t, bool> windows_;
  std::optional<std::set<int32_t>> windowIdents_;
  std::set<int32_t> unknownToggled_;  // warned about already
  std::map<std::string, NamedVar> named_;
  WatchedWords partnerWords_;  // the partners' storage, every store seen
  std::map<std::string, int32_t *> partnerStorage_;

  std::unique_ptr<SimModel> model_;
  bool modelEnabled_ = true;

  PanelMode mode_;
  std::vector<KeyEvent> keyEvents_;
  Trace trace_;
  std::vector<std::string> violations_;
  std::vector<std::string> warnings_;
  uint64_t lostSeen_ = 0;  // the write watch's lost() when last looked at
};

#endif
