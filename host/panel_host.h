/* panel_host.h - a strict stand-in for the simulator's panel system.
 *
 * A PanelHost loads one gauge module, gives it the services table, drives its
 * lifecycle and plays the simulator's side: token variables, named
 * variables, panel windows, key events and the tick counter. It validates
 * what the module declares and does, and reports each protocol violation in
 * violations() instead of crashing. Tests and the gaugehost front end drive
 * gauges through this API.
 *
 * One PanelHost is active at a time: the services table has no context
 * argument, so its operations reach the host through a process-wide pointer.
 * Everything runs on the caller's thread, as in the simulator.
 */
#ifndef GAUGE_HOST_PANEL_HOST_H
#define GAUGE_HOST_PANEL_HOST_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bitmap.h"
#include "gauge.h"
#include "module_library.h"
#include "panel_services.h"
#include "trace.h"
#include "write_watch.h"

struct KeyEvent {
  uint32_t tick;
  uint32_t id;
  uint32_t value;
};

/* One call the module made into the services table, in order. */
struct ServiceCall {
  std::string op;
  uintptr_t arg1, arg2;
  int table;  // which of the host's two tables served it (see UseAlternateTable)
  std::string routine;  // the routine or handler the host was in, or empty
};

enum class GaugePhase { kNone, kLoaded, kInstalled, kInitialized, kKilled };

class PanelHost {
 public:
  PanelHost();
  ~PanelHost();
  PanelHost(const PanelHost &) = delete;
  PanelHost &operator=(const PanelHost &) = delete;

  /* The active host, which the services table reaches. */
  static PanelHost *Active();

  /* ---- Lifecycle ---- */

  /* Loads the module, writes the services table into ImportTable, calls
   * module init and checks the declaration. False (and a violation) when
   * the file cannot be used at all. */
  bool Load(const std::string &path);
  void Install();
  void Initialize();
  /* Install then Initialize. */
  void Start();
  void Update();
  void Generate(uint32_t word = 0);
  void Draw();
  /* Runs `ticks` host cycles: update, generate and draw at the current tick,
   * then the tick counter advances by one. */
  void Step(int ticks = 1);
  void Kill();
  /* Kills the gauge if it still runs, calls module deinit, unloads. */
  void Unload();
  GaugePhase phase() const { return phase_; }

  /* ---- The simulator's state ---- */

  void SetToken(int32_t token, double value);
  /* For the tokens the host keeps as 32-bit words (16, 18, 27). */
  void SetTokenWord(int32_t token, uint32_t word);
  double Token(int32_t token) const;
  static bool IsWordToken(int32_t token);

  uint32_t tick() const { return tick_; }
  /* The host's clock: how many ticks make a second of sound (natively, how
   * far each tick moves the stand-in DirectSound on). Default 18, the
   * simulator's; 0 is taken as 1. */
  void SetTicksPerSecond(uint32_t ticksPerSecond) { ticksPerSecond_ = ticksPerSecond ? ticksPerSecond : 1; }
  uint32_t ticksPerSecond() const { return ticksPerSecond_; }
  void SetTick(uint32_t tick) { tick_ = tick; }

  /* Clicks at x, y in the gauge's coordinates. Returns the handler's result
   * when a registered child rectangle took the click, else nothing. */
  std::optional<int32_t> Click(int32_t x, int32_t y, uint32_t events = 0x20000000u);

  /* Registers a named variable that another gauge of the panel would own;
   * the host keeps its storage. */
  void RegisterPartnerVar(const std::string &name, int32_t initial = 0);
  /* Writes a registered named variable (the module's or a partner's). */
  bool SetNamed(const std::string &name, int32_t value);
  std::optional<int32_t> Named(const std::string &name) const;

  bool WindowOpen(int32_t id) const;
  /* What TogglePanelWindow answers: the window's new state, 1 open, 0 shut. */

  /* Selector of the simulator's selection in force for highlight lists, or
   * -1 for none. */
  void SetHighlightSelector(int32_t selector) { highlightSelector_ = selector; }
  int32_t highlightSelector() const { return highlightSelector_; }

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
  std::vector<std::string> OwnNamedVars() const;

  /* Bounded, so that a long run keeps to bounded memory: the first
   * kMaxKeyEvents key events, the trace's first Trace::kMaxEvents events,
   * the first kMaxCalls calls and kMaxViolations violations stay; the
   * counts of the rest are kept. */
  static constexpr size_t kMaxKeyEvents = 200000;
  static constexpr size_t kMaxCalls = 100000;
  static constexpr size_t kMaxViolations = 10000;
  const std::vector<KeyEvent> &keyEvents() const { return keyEvents_; }
  uint64_t keyEventsDropped() const { return keyEventsDropped_; }
  /* Every named-variable write a gauge made into storage the host owns (a
   * partner's) is a "named" event of its own, in order, even when it left
   * the value as it was; a write into the gauge's own registered storage
   * shows when the value changed by the end of a routine or handler. Every
   * sound stop call is a "sound" event, also when nothing was sounding. */
  const std::vector<TraceEvent> &trace() const { return trace_.events(); }
  const Trace &traceRecord() const { return trace_; }
  const std::vector<ServiceCall> &calls() const { return calls_; }
  uint64_t callsDropped() const { return callsDropped_; }
  /* The operations of calls(), in order: what a lifecycle test compares. */
  std::vector<std::string> CallNames() const;
  const std::vector<std::string> &violations() const { return violations_; }
  void ClearLog();

  /* Writes a second services table into ImportTable, as a host that moved
   * its table would; calls served through it are marked table 1. */
  void UseAlternateTable();
  /* Appends an event to the trace (the sound layer reports through here). */
  void Record(const std::string &kind, const std::string &name, int64_t id, double value,
              const std::string &detail = "");
  /* Called after every tick. Natively each tick first moves the stand-in
   * DirectSound on by one tick of the clock, 1/18 s unless SetTicksPerSecond
   * said otherwise (StandInSoundAdvance: its mix, its one-shot
   * buffers ending), and every play and stop it sees becomes a "sound" trace
   * event: name the resource, id the buffer's serial number, value 1 when
   * looping, detail "play" or "stop" (every stop call, "stop" even of a
   * buffer that was not sounding). A new host starts a fresh mix with no
   * faults (StandInSoundReset). */
  std::function<void(uint32_t tick)> onTick;

  /* ---- The services, as the table calls them ---- */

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
  int32_t TogglePanelWindow(int32_t id);
  int32_t SendKeyEvent(uint32_t id, uint32_t value);
  int32_t RegisterNamedVar(void *storage, int32_t type, const char *name);
  int32_t BindTokenVar(ModuleVar *var);
  int32_t BindNamedVar(ModuleVar *var, const char *name);
  int32_t ReadVar(ModuleVar *var);
  int32_t UnregisterNamedVar(const char *name);

  /* Marks the table a call came through and logs it. */
  void NoteCall(const char *op, uintptr_t a, uintptr_t b, int table);

 private:
  struct HostImageRecord;
  struct ElementState;
  struct NamedVar {
    int32_t *storage;
    bool partner;
    int32_t lastSeen;
  };

  void Violation(const std::string &what);
  bool CheckRoot(GaugeElement *root, const char *op);
  void CheckDeclaration();
  bool CheckMouseList(const MouseRect *list);
  void WalkElements(GaugeElement *element, int depth);
  void RefreshVar(ModuleVar *var);
  void EvaluateElement(GaugeElement *element);
  void CheckText(StringElement *s, size_t index);
  void ObserveNamedWrites();
  void NoteWatchedWrites();
  void CallRoutine(GaugePhase required, const char *name, const std::function<void()> &call);
  void ReleaseElements();

  ModuleLibrary library_;
  GaugeHeader *header_ = nullptr;
  GaugeElement *root_ = nullptr;
  std::vector<GaugeElement *> elements_;
  std::map<const GaugeElement *, std::unique_ptr<ElementState>> state_;
  GaugePhase phase_ = GaugePhase::kNone;
  const char *inRoutine_ = nullptr;
  bool initializeCalled_ = false;

  std::map<int32_t, double> tokens_;
  std::map<int32_t, uint32_t> wordTokens_;
  uint32_t tick_ = 0;
  uint32_t ticksPerSecond_ = 18;
  std::map<int32_t, bool> windows_;
  std::map<std::string, NamedVar> named_;
  WatchedWords partnerWords_;  // the partners' storage, every store seen
  std::map<std::string, int32_t *> partnerStorage_;
  std::set<ModuleVar *> boundVars_;
  std::set<std::string> namedBindRequests_;
  std::set<int32_t> tokensRead_;
  int32_t highlightSelector_ = -1;

  MouseRect *mouseList_ = nullptr;
  ImageSize mouseSize_{0, 0};
  bool mouseRegistered_ = false;

  std::vector<KeyEvent> keyEvents_;
  uint64_t keyEventsDropped_ = 0;
  Trace trace_;
  std::vector<ServiceCall> calls_;
  uint64_t callsDropped_ = 0;
  std::vector<std::string> violations_;
};

#endif
