/* hosted_gauge.cpp - one gauge's lifecycle in its panel: loading, the routines
 * in the simulator's order, clicks, kill and unload, and what it shows. */
#include "hosted_gauge.h"

#include <cstring>

#include "element_state.h"
#include "host_services.h"
#include "main_window.h"
#include "module_load_check.h"

// Joins its own panel with no window, which makes it a gauge that always runs.
HostedGauge::HostedGauge() : ownPanel_(GaugeSite::OneGaugePanel()) {
  panel_ = ownPanel_.get();
  panel_->Adopt(this, kNoWindow);
}

HostedGauge::HostedGauge(GaugeSite &panel, const std::string &label) : panel_(&panel), label_(label) {}

// Unload runs before Forget, so kill and deinit still run while the panel knows this gauge.
HostedGauge::~HostedGauge() {
  Unload();
  panel_->Forget(this);
}

// In a panel of gauges this returns the gauge's own list. In a one-gauge panel it returns the
// panel's list, which also holds the panel's own violations.
std::vector<std::string> HostedGauge::violations() const {
  if (panel_->mode() != PanelMode::kOneGauge) return violations_;
  return panel_->Violations();
}

std::vector<std::string> HostedGauge::CallNames() const {
  std::vector<std::string> names;
  for (const ServiceCall &c : calls_) names.push_back(c.op);
  return names;
}

void HostedGauge::ClearOwnLog() {
  calls_.clear();
  callLogFull_ = false;
  violations_.clear();
}

// Keeps the first kMaxViolations entries and then one closing note, so the list never grows past
// kMaxViolations + 1.
void HostedGauge::Violation(const std::string &what) {
  if (violations_.size() < kMaxViolations)
    violations_.push_back(what);
  else if (violations_.size() == kMaxViolations)
    violations_.push_back("host: more than " + std::to_string(kMaxViolations) + " violations; later ones are not kept");
}

void HostedGauge::NoteCall(const char *op, uintptr_t a, uintptr_t b, int table) {
  // A log that grows past its first pages takes its whole room at once: no
  // copy at every doubling, and no more room than the bound.
  if (calls_.size() == kCallsBeforeFullRoom) calls_.reserve(kMaxCalls);
  // Calls past kMaxCalls are dropped, and the panel is told once, as a host limit rather than as a
  // gauge violation.
  if (calls_.size() < kMaxCalls)
    calls_.push_back(ServiceCall{op, a, b, table, inRoutine_ ? inRoutine_ : ""});
  else if (!callLogFull_) {
    callLogFull_ = true;
    panel_->NoteHostLimit("host: more than " + std::to_string(kMaxCalls) +
                          " service calls; later ones are not kept in the host's record of calls");
  }
  // After kill, a call is a violation only outside a routine, so calls made inside the kill
  // routine itself pass.
  if (phase_ == GaugePhase::kKilled && !inRoutine_) Violation(std::string(op) + " called after kill");
}

/* ---- Loading ------------------------------------------------------------- */

bool HostedGauge::Load(const std::string &path, bool privateCopy) {
  // Any gauge already loaded is killed and unloaded first, so each load starts from phase none.
  Unload();
  // The simulator's main window is there before any gauge loads.
  EnsureMainWindow();
  std::string error;
  // An optional check set up elsewhere can refuse the file before it is opened.
  if (ModuleLoadCheck check = CurrentModuleLoadCheck(); check && !check(path, &error)) {
    Violation("load: " + path + ": " + error);
    return false;
  }
  // Published before the module opens, because an emulated module's calls reach the tables through
  // module loading.
  PublishServicesTables();
  if (!library_.Open(path, &error, privateCopy)) {
    Violation("load: " + error);
    return false;
  }
  phase_ = GaugePhase::kLoaded;
  initializeCalled_ = false;
  GaugeImportTable *imports = library_.importTable();
  // The import table must hold the panel-services entry followed by an empty entry. The table is
  // written into the first entry even when this check fails.
  if (imports->entries[0].id != kPanelServicesId || imports->entries[1].id != 0 ||
      imports->entries[1].table != nullptr) {
    Violation("ImportTable: expected the entry 0x0F then (0, 0)");
  }
  imports->entries[0].table = HostServicesTable(0);

  GaugeLinkage *linkage = library_.linkage();
  if (linkage->moduleId != kModuleId) Violation("Linkage: module id is not 0x13");
  // init runs with this gauge current, so its service calls and named-variable writes are counted
  // as this gauge's.
  if (linkage->init) {
    GaugeSite::Running running(*panel_, this);
    linkage->init();
  }
  NoteModuleFaults();
  // Only the first gauge in the linkage list is hosted.
  header_ = linkage->gauges[0];
  if (!header_) {
    Violation("Linkage: the gauge list is empty");
    return false;
  }
  if (linkage->gauges[1] != nullptr) Violation("Linkage: more than one gauge, or the list is not terminated");
  CheckDeclaration();
  // True whenever a root was found, even if other declaration checks reported violations.
  return root_ != nullptr;
}

/* ---- Driving the gauge --------------------------------------------------- */

void HostedGauge::CallRoutine(GaugePhase required, const char *name, const std::function<void()> &call) {
  // A missing header or a wrong phase skips the routine entirely. Otherwise the gauge is made
  // current and inRoutine_ is set, so calls are logged under this name and element services can
  // see where they came from. The Running scope lasts until return, so faults and named writes
  // collected after the call are still this gauge's.
  if (!header_) {
    Violation(std::string(name) + ": no gauge loaded");
    return;
  }
  if (phase_ != required) {
    Violation(std::string("host: ") + name + " out of lifecycle order");
    return;
  }
  GaugeSite::Running running(*panel_, this);
  inRoutine_ = name;
  call();
  inRoutine_ = nullptr;
  NoteModuleFaults();
  panel_->ObserveNamedWrites();
}

void HostedGauge::NoteModuleFaults() {
  for (const std::string &fault : library_.TakeFaults()) Violation("module: " + fault);
}

// When install never called ElementsInstall, the phase is forced on so that Initialize can still
// run. No element has host state then, so updates evaluate nothing.
void HostedGauge::Install() {
  CallRoutine(GaugePhase::kLoaded, "install", [&] {
    header_->install(library_.resourceModule());
    if (phase_ == GaugePhase::kLoaded) {
      Violation("install: ElementsInstall was not called");
      phase_ = GaugePhase::kInstalled;
    }
  });
}

void HostedGauge::Initialize() {
  CallRoutine(GaugePhase::kInstalled, "initialize", [&] {
    // Set before the routine runs, so binds made inside initialize count as coming after it.
    initializeCalled_ = true;
    header_->initialize();
    // The phase moves on whatever initialize did.
    phase_ = GaugePhase::kInitialized;
  });
}

// query runs only right after a load, without CallRoutine's order check or named-write
// observation. Install and Initialize then report their own order errors.
void HostedGauge::Start() {
  if (header_ && header_->query && phase_ == GaugePhase::kLoaded) {
    GaugeSite::Running running(*panel_, this);
    inRoutine_ = "query";
    header_->query();
    inRoutine_ = nullptr;
    NoteModuleFaults();
  }
  Install();
  Initialize();
}

void HostedGauge::Update() {
  CallRoutine(GaugePhase::kInitialized, "update", [&] { header_->update(); });
}

void HostedGauge::Generate(uint32_t word) {
  CallRoutine(GaugePhase::kInitialized, "generate", [&] { header_->generate(word); });
}

void HostedGauge::Draw() {
  CallRoutine(GaugePhase::kInitialized, "draw", [&] { header_->draw(); });
}

void HostedGauge::Step(int ticks) { panel_->Step(ticks); }

// Does nothing unless the gauge is installed or initialized, so a second Kill, or a Kill before
// Install, passes without a report.
void HostedGauge::Kill() {
  if (phase_ != GaugePhase::kInstalled && phase_ != GaugePhase::kInitialized) return;
  {
    GaugeSite::Running running(*panel_, this);
    inRoutine_ = "kill";
    header_->kill();
    inRoutine_ = nullptr;
    NoteModuleFaults();
    panel_->ObserveNamedWrites();
  }
  // If the kill routine skipped ElementsKill, the host releases the elements itself and marks the
  // gauge killed.
  if (phase_ != GaugePhase::kKilled) {
    Violation("kill: ElementsKill was not called");
    ReleaseElements();
    phase_ = GaugePhase::kKilled;
  }
  if (mouseRegistered_) {
    Violation("kill: the mouse list is still registered");
    mouseRegistered_ = false;
  }
  // The panel drops the gauge's named variables whether or not the gauge unregistered them, and
  // each one still left is reported.
  for (const std::string &name : panel_->ReleaseNamedVars(this))
    Violation("kill: named variable \"" + name + "\" still registered");
}

// Runs Kill first, then deinit with the gauge current. It then drops the pointers taken from the
// library before closing it, since they point into the module.
void HostedGauge::Unload() {
  if (!library_.IsOpen()) return;
  Kill();
  if (library_.linkage()->deinit) {
    GaugeSite::Running running(*panel_, this);
    library_.linkage()->deinit();
  }
  NoteModuleFaults();
  // Releasing again covers a gauge that never reached install, or one whose kill routine did not
  // run.
  ReleaseElements();
  library_.Close();
  header_ = nullptr;
  root_ = nullptr;
  elements_.clear();
  boundVars_.clear();
  namedBindRequests_.clear();
  tokensRead_.clear();
  mouseList_ = nullptr;
  mouseRegistered_ = false;
  phase_ = GaugePhase::kNone;
}

/* ---- Clicks -------------------------------------------------------------- */

const MouseRect *HostedGauge::BoxAt(int32_t x, int32_t y, uint32_t events) const {
  // Only a registered list takes clicks, and only inside the size given to MouseInstall. Edges are
  // half-open, so x equal to the width misses.
  if (!mouseRegistered_ || !mouseList_) return nullptr;
  if (x < 0 || y < 0 || x >= mouseSize_.width || y >= mouseSize_.height) return nullptr;
  // The first child in list order that contains the point, shares a flag with events and has a
  // handler takes the click. Later children that overlap it never see the click.
  for (const MouseRect *child : MouseChildren()) {
    const MouseRect &r = *child;
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) continue;
    if (!(r.eventFlags & events) || !r.handler) continue;
    return child;
  }
  return nullptr;
}

// The handler runs with the gauge current and inRoutine_ set, as a routine does, but with no phase
// check.
std::optional<int32_t> HostedGauge::Click(int32_t x, int32_t y, uint32_t events) {
  const MouseRect *box = BoxAt(x, y, events);
  if (!box) return std::nullopt;
  GaugeSite::Running running(*panel_, this);
  inRoutine_ = "mouse handler";
  int32_t result = box->handler(x, y);
  inRoutine_ = nullptr;
  NoteModuleFaults();
  panel_->ObserveNamedWrites();
  return result;
}

/* ---- What the gauge shows ------------------------------------------------ */

std::vector<const MouseRect *> HostedGauge::MouseChildren() const {
  std::vector<const MouseRect *> children;
  // The children are the entries after the parent, up to the first entry that is not a child or up
  // to the list cap.
  if (mouseList_)
    for (int i = 1; i < kMaxListEntries && mouseList_[i].kind == kMouseChild; ++i) children.push_back(&mouseList_[i]);
  return children;
}

std::vector<StringElement *> HostedGauge::Strings() const {
  std::vector<StringElement *> out;
  for (GaugeElement *e : elements_)
    if (e->kind == kStringKind) out.push_back(reinterpret_cast<StringElement *>(e));
  return out;
}

namespace {

std::string TextOf(const StringElement *s) {
  // A string that was never installed, or has been released, reads as empty.
  if (!s->text) return std::string();
  // Never read past the buffer the host made, whatever the module wrote.
  return std::string(s->text, strnlen(s->text, TextCapacity(s) + 1));
}

}  // namespace

std::string HostedGauge::Text(size_t n) const {
  auto strings = Strings();
  // An n out of range gives an empty string rather than an error.
  return n < strings.size() ? TextOf(strings[n]) : std::string();
}

std::vector<std::string> HostedGauge::Texts() const {
  std::vector<std::string> texts;
  for (const StringElement *s : Strings()) texts.push_back(TextOf(s));
  return texts;
}

std::optional<double> HostedGauge::LastValue(const GaugeElement *element) const {
  auto it = state_.find(element);
  if (it == state_.end()) return std::nullopt;
  return it->second->lastValue;
}

const Bitmap *HostedGauge::BitmapOf(const GaugeElement *element) const {
  auto it = state_.find(element);
  if (it == state_.end() || !it->second->hasBitmap) return nullptr;
  return &it->second->bitmap;
}

// Null until ElementsInstall creates the root's state, and null again after release.
const void *HostedGauge::RootImageRecord() const {
  auto it = state_.find(root_);
  return it == state_.end() ? nullptr : &it->second->record;
}

void HostedGauge::UseAlternateTable() {
  // Only the first entry is swapped, and calls served through it are then logged as table 1.
  if (library_.IsOpen()) library_.importTable()->entries[0].table = HostServicesTable(1);
}
