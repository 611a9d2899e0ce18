/* hosted_gauge.h - one gauge in a strict stand-in for the simulator's panel
 * system.
 *
 * A HostedGauge loads one gauge module, gives it the services table, drives its
 * lifecycle and checks what the module declares and does, reporting each
 * protocol violation in violations() instead of crashing. The simulator's
 * state it reads and writes (token variables, named variables, panel
 * windows, key events, the tick counter) is its Panel's, shared with every
 * other gauge of that panel (panel.h), which the gauge reaches only
 * through the narrow GaugeSite (gauge_site.h). A HostedGauge made on its own has a
 * panel of its own; tests and the gaugehost front end drive single gauges
 * through it, and reach that state, the key events and the trace through
 * panel().
 *
 * Everything runs on the caller's thread, as in the simulator.
 */
#ifndef GAUGE_HOST_HOSTED_GAUGE_H
#define GAUGE_HOST_HOSTED_GAUGE_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bitmap.h"
#include "contract.h"
#include "gauge.h"
#include "gauge_site.h"
#include "module_library.h"
#include "panel_services.h"

/* One call the module made into the services table, in order. */
struct ServiceCall {
  std::string op;
  uintptr_t arg1, arg2;
  int table;            // which of the host's two tables served it (see UseAlternateTable)
  std::string routine;  // the routine or handler the host was in, or empty
};

enum class GaugePhase { kNone, kLoaded, kInstalled, kInitialized, kKilled };

class HostedGauge {
 public:
  /* A gauge with a panel of its own, of which it is the one gauge. */
  HostedGauge();
  ~HostedGauge();
  HostedGauge(const HostedGauge &) = delete;
  HostedGauge &operator=(const HostedGauge &) = delete;

  /* Its panel; include panel.h to use it. */
  Panel &panel() const { return panel_->panel(); }
  /* What violations and the trace call this gauge in a panel of several. */
  const std::string &label() const { return label_; }

  /* ---- Lifecycle ---- */

  /* Loads the module, writes the services table into ImportTable, calls
   * module init and checks the declaration. False (and a violation) when
   * the file cannot be used at all. `privateCopy` loads a copy of the file
   * of its own, so that a second gauge from the same module has records of
   * its own, as a panel that shows one gauge twice needs. */
  bool Load(const std::string &path, bool privateCopy = false);
  void Install();
  void Initialize();
  /* Install then Initialize. */
  void Start();
  void Update();
  void Generate(uint32_t word = 0);
  void Draw();
  /* Runs `ticks` cycles of the panel (for a gauge of its own: update,
   * generate and draw at the current tick, then the tick counter advances
   * by one). */
  void Step(int ticks = 1);
  void Kill();
  /* Kills the gauge if it still runs, calls module deinit, unloads. */
  void Unload();
  GaugePhase phase() const { return phase_; }

  /* ---- Clicks ---- */

  /* Clicks at x, y in the gauge's coordinates. Returns the handler's result
   * when a registered child rectangle took the click, else nothing. */
  std::optional<int32_t> Click(int32_t x, int32_t y, uint32_t events = kMouseLeftClick);
  /* The registered child box a click at x, y with `events` would reach, or
   * null. */
  const MouseRect *BoxAt(int32_t x, int32_t y, uint32_t events = kMouseLeftClick) const;

  /* ---- What the gauge shows and did ---- */

  GaugeLinkage *linkage() const { return library_.linkage(); }
  GaugeImportTable *importTable() const { return library_.importTable(); }
  GaugeHeader *header() const { return header_; }
  GaugeElement *root() const { return root_; }
  /* Every element, root first, each followed by its children (depth first). */
  const std::vector<GaugeElement *> &elements() const { return elements_; }
  /* The n-th string element's current text, in element order. */
  std::string Text(size_t n) const;
  /* Every string element's current text, in element order. */
  std::vector<std::string> Texts() const;
  std::vector<StringElement *> Strings() const;
  /* The last result of an element's value callback (needle or icon). */
  std::optional<double> LastValue(const GaugeElement *element) const;
  /* The bitmap the host loaded for an element, or null. */
  const Bitmap *BitmapOf(const GaugeElement *element) const;
  /* The image record the host made for the root (size at byte 4). */
  const void *RootImageRecord() const;
  /* Size of the gauge given to MouseInstall, 0x0 before. */
  ImageSize mouseSize() const { return mouseSize_; }
  const MouseRect *mouseList() const { return mouseList_; }
  bool mouseRegistered() const { return mouseRegistered_; }
  /* The child boxes of the installed mouse list, in order. */
  std::vector<const MouseRect *> MouseChildren() const;

  /* The standalone variables the gauge bound with BindTokenVar. */
  const std::set<ModuleVar *> &boundTokenVars() const { return boundVars_; }
  /* Every token the gauge read with ReadVar. */
  const std::set<int32_t> &tokensRead() const { return tokensRead_; }
  /* Every name the gauge asked BindNamedVar for, found or not. */
  const std::set<std::string> &namedBindRequests() const { return namedBindRequests_; }
  /* The named variables the gauge itself has registered now. */
  std::vector<std::string> OwnNamedVars() const { return panel_->NamedVarsOf(this); }

  /* Bounded, so that a long run keeps to bounded memory: the first
   * kMaxCalls calls and kMaxViolations violations stay, and a violation
   * says when either log is full. */
  static constexpr size_t kMaxCalls = 100000;
  static constexpr size_t kCallsBeforeFullRoom = 4096;
  static constexpr size_t kMaxViolations = GaugeSite::kMaxViolations;
  const std::vector<ServiceCall> &calls() const { return calls_; }
  /* The operations of calls(), in order: what a lifecycle test compares. */
  std::vector<std::string> CallNames() const;
  /* This gauge's violations (in a panel of one gauge, also the panel's). */
  std::vector<std::string> violations() const;

  /* Writes a second services table into ImportTable, as a host that moved
   * its table would; calls served through it are marked table 1. */
  void UseAlternateTable();
  /* Called after every tick. Natively each tick first moves the stand-in
   * DirectSound on by one tick of the clock, 1/18 s unless the panel's
   * SetTicksPerSecond said otherwise (StandInSoundAdvance: its mix, its one-shot
   * buffers ending), and every play and stop it sees becomes a "sound" trace
   * event: name the resource, id the buffer's serial number, value 1 when
   * looping, detail "play" or "stop". A new panel starts a fresh mix with no
   * faults (StandInSoundReset). */
  std::function<void(uint32_t tick)> onTick;

  /* ---- For its panel: panel.cpp ---- */

  /* A gauge of `panel`, made by Panel::AddGauge, which owns it and places
   * it in a window. */
  HostedGauge(GaugeSite &panel, const std::string &label);
  /* This gauge's own violations, whatever the panel's mode. */
  const std::vector<std::string> &ownViolations() const { return violations_; }
  /* A violation of this gauge: the panel's services find them too (a named
   * variable registered twice, a store past a partner's word). Capped at
   * kMaxViolations. */
  void Violation(const std::string &what);
  /* Forgets this gauge's calls and violations; Panel::ClearLog's part. */
  void ClearOwnLog();

 private:
  /* The services table (services_table.cpp) is the one way into the
   * services below: a module calls them, nothing in the host does. */
  friend struct ServicesAccess;
  struct HostImageRecord;
  struct ElementState;

  /* ---- The services, as the table calls them (services_table.cpp) ---- */

  int32_t ElementsQuery(GaugeElement *root);
  int32_t ElementsInstall(GaugeElement *root, void *resourceModule);
  int32_t ElementsInitialize(GaugeElement *root);
  int32_t ElementsUpdate(GaugeElement *root);
  int32_t ElementsGenerate(GaugeElement *root, uint32_t word);
  int32_t ElementsPlot(GaugeElement *root);
  int32_t ElementsKill(GaugeElement *root);
  int32_t MouseInstall(MouseRect *list, GaugeHeader *header, const ImageSize *size);
  int32_t MouseRegister(MouseRect *list, GaugeHeader *header);
  int32_t MouseUnregister(MouseRect *list, GaugeHeader *header);
  int32_t TogglePanelWindow(int32_t id) { return panel_->TogglePanelWindow(id); }
  int32_t SendKeyEvent(uint32_t id, uint32_t value) { return panel_->SendKeyEvent(id, value); }
  int32_t RegisterNamedVar(void *storage, int32_t type, const char *name);
  int32_t BindTokenVar(ModuleVar *var);
  int32_t BindNamedVar(ModuleVar *var, const char *name);
  int32_t ReadVar(ModuleVar *var);
  int32_t UnregisterNamedVar(const char *name) { return panel_->UnregisterNamedVar(*this, name); }
  /* Marks the table a call came through and logs it. */
  void NoteCall(const char *op, uintptr_t a, uintptr_t b, int table);
  /* Hands the services tables to module loading (host_services.h), which
   * an emulated module's calls reach them through; Load does it first. */
  static void PublishServicesTables();

  /* Makes a violation of each fault an emulated module reported. */
  void NoteModuleFaults();
  /* Declaration checks (declaration_checks.cpp). */
  void CheckDeclaration();
  void WalkElements(GaugeElement *element, int depth);
  bool CheckMouseList(const MouseRect *list);
  bool CheckRoot(GaugeElement *root, const char *op);
  /* Element services' helpers (element_services.cpp). */
  void RefreshVar(ModuleVar *var);
  void EvaluateElement(GaugeElement *element);
  void CheckText(StringElement *s, size_t index);
  void ReleaseElements();
  void CallRoutine(GaugePhase required, const char *name, const std::function<void()> &call);

  GaugeSite *panel_;  // all the gauge sees of its panel
  std::unique_ptr<GaugeSite> ownPanel_;
  std::string label_;
  ModuleLibrary library_;
  GaugeHeader *header_ = nullptr;
  GaugeElement *root_ = nullptr;
  std::vector<GaugeElement *> elements_;
  std::map<const GaugeElement *, std::unique_ptr<ElementState>> state_;
  GaugePhase phase_ = GaugePhase::kNone;
  const char *inRoutine_ = nullptr;
  bool initializeCalled_ = false;

  std::set<ModuleVar *> boundVars_;
  std::set<std::string> namedBindRequests_;
  std::set<int32_t> tokensRead_;

  MouseRect *mouseList_ = nullptr;
  ImageSize mouseSize_{0, 0};
  bool mouseRegistered_ = false;

  std::vector<ServiceCall> calls_;
  bool callLogFull_ = false;  // said once, as a violation
  std::vector<std::string> violations_;
};

#endif
