/* panel_host.cpp - the host's lifecycle, simulator state and services. */
#include "panel_host.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <sstream>

#include "main_window.h"
#include "win.h"
#ifndef _WIN32
#include "dsound.h"
#endif

namespace {

// The host that answers services and receives sound events. The constructor sets it, so the most
// recently built host takes over. The destructor clears it only if it still points at that host.
PanelHost *activeHost = nullptr;

#ifndef _WIN32
/* The stand-in DirectSound reports what starts and stops sounding. */
void TraceSound(const char *what, uint32_t buffer, const char *name, int looping) {
  // Each start or stop becomes a "sound" trace event with the buffer as id, the looping flag as
  // value and the start/stop word as detail. With no active host, the event is dropped.
  if (activeHost) activeHost->Record("sound", name, buffer, looping, what);
}
#endif

/* Sound moves on with the host's clock: the stand-in natively; the real
 * DirectSound under Windows keeps its own time. */
void AdvanceSound(uint32_t ticksPerSecond) {
#ifndef _WIN32
  StandInSoundAdvance(1, ticksPerSecond);
#else
  (void)ticksPerSecond;
#endif
}

/* Bounds of a sane declaration: a list longer than this is not terminated. */
const int kMaxListEntries = 256;
// Caps WalkElements' recursion. An element deeper than this is reported and its subtree is not
// walked, so a child list that loops back stops after a few levels instead of recursing without
// end.
const int kMaxTreeDepth = 8;
/* The characters a string's text buffer holds: its declared length when
 * that is sane, else none (the terminator's byte is always there). */
size_t TextCapacity(const StringElement *s) {
  // Example: textLength 12 gives 12, while 0 or 300 give 0. In that case the buffer
  // ElementsInstall makes holds only the terminator and the guard. WalkElements reports such
  // lengths separately.
  return s->textLength > 0 && s->textLength < 256 ? static_cast<size_t>(s->textLength) : 0;
}

/* Bytes after every text buffer that no callback may touch. */
const size_t kTextGuard = 64;
// Fill for the guard bytes. CheckText treats any guard byte no longer equal to this as an overrun
// and writes it back, so each check starts from a clean guard.
const uint8_t kGuardByte = 0xA5;

}  // namespace

/* The record whose address goes into a static image's image field. The
 * module reads the size at byte 4 of it. */
struct PanelHost::HostImageRecord {
  // The tag fills the first four bytes, so size starts at byte 4. That is the address MouseInstall
  // expects the module to pass back as the image size.
  uint32_t tag;
  ImageSize size;
};
// Width must be ImageSize's first field for byte 4 of the record to be the width the module reads.
static_assert(offsetof(ImageSize, width) == 0, "size at byte 4 of the record");

// Host state for one element, made by ElementsInstall and freed by ReleaseElements. state_ holds
// it by unique_ptr keyed on the element's address. The record and text addresses given to the
// module therefore stay fixed while state_ grows.
struct PanelHost::ElementState {
  Bitmap bitmap;
  bool hasBitmap = false;
  // The size stays {0, 0} when the bitmap is missing or fails to decode, and the record is still
  // handed to a static image.
  HostImageRecord record{0x474d4948u /* "HIMG" */, {0, 0}};
  // ElementsInstall fills it with the guard byte except byte 0, which starts as an empty string.
  std::vector<char> text;  // text length + 1 + guard
  // Set by EvaluateElement from the element's value callback. Empty until an update has called
  // one.
  std::optional<double> lastValue;
  size_t stringIndex = 0;  // among the gauge's strings, for messages
};

// Becoming the active host while another is alive is recorded on the new host, which still takes
// over the services.
PanelHost::PanelHost() {
  if (activeHost) {
    // A second host would steal the services table from the first.
    violations_.push_back("host: a second PanelHost was created while one is active");
  }
  activeHost = this;
#ifndef _WIN32
  StandInSoundReset();  // a fresh mix, no faults left from before
  StandInSoundSetTrace(TraceSound);
#endif
}

// Unloading first lets kill and deinit run while this host is still the one answering their
// service calls.
PanelHost::~PanelHost() {
  Unload();
  if (activeHost == this) activeHost = nullptr;
}

PanelHost *PanelHost::Active() { return activeHost; }

// Keeps at most kMaxViolations messages plus one marker saying later ones were dropped. Once the
// marker is in, the size exceeds the limit and both branches skip.
void PanelHost::Violation(const std::string &what) {
  if (violations_.size() < kMaxViolations)
    violations_.push_back(what);
  else if (violations_.size() == kMaxViolations)
    violations_.push_back("host: more than " + std::to_string(kMaxViolations) + " violations; later ones are not kept");
}

// One name per kept call, in call order. Calls counted in callsDropped_ do not appear.
std::vector<std::string> PanelHost::CallNames() const {
  std::vector<std::string> names;
  for (const ServiceCall &c : calls_) names.push_back(c.op);
  return names;
}

// Only logs are cleared. Tokens, named variables, windows, phase and tick stay as they are.
void PanelHost::ClearLog() {
  NoteWatchedWrites();  // writes before the clear go with it
  keyEvents_.clear();
  keyEventsDropped_ = 0;
  trace_.Clear();
  calls_.clear();
  callsDropped_ = 0;
  violations_.clear();
}

// Every trace event is stamped with the current tick.
void PanelHost::Record(const std::string &kind, const std::string &name, int64_t id, double value,
                       const std::string &detail) {
  NoteWatchedWrites();  // stores made before this event come before it
  trace_.Add(TraceEvent{tick_, kind, name, id, value, detail});
}

// Each call is kept with the routine it came from, or "" outside any routine. Past kMaxCalls,
// calls are only counted.
void PanelHost::NoteCall(const char *op, uintptr_t a, uintptr_t b, int table) {
  if (calls_.size() < kMaxCalls)
    calls_.push_back(ServiceCall{op, a, b, table, inRoutine_ ? inRoutine_ : ""});
  else
    ++callsDropped_;
  // A service called after kill is flagged only from outside a routine. Calls made while kill
  // itself runs are not.
  if (phase_ == GaugePhase::kKilled && !inRoutine_)
    Violation(std::string(op) + " called after kill");
}

/* ---- Loading and the declaration ----------------------------------------- */

extern PanelServices *HostServicesTable(int which);

// Returns true only when a root element was found. Other declaration violations are recorded but
// leave the module loaded and drivable.
bool PanelHost::Load(const std::string &path) {
  // Any earlier module is killed, deinitialised and closed before the new one opens.
  Unload();
  // The simulator's main window is there before any gauge loads.
  EnsureMainWindow();
  std::string error;
  if (!library_.Open(path, &error)) {
    Violation("load: " + error);
    return false;
  }
  phase_ = GaugePhase::kLoaded;
  initializeCalled_ = false;
  GaugeImportTable *imports = library_.importTable();
  // The import table must be the services entry followed by a null (0, 0) terminator. A mismatch
  // is only reported, and entry 0 is filled in anyway.
  if (imports->entries[0].id != kPanelServicesId || imports->entries[1].id != 0 ||
      imports->entries[1].table != nullptr) {
    Violation("ImportTable: expected the entry 0x0F then (0, 0)");
  }
  // Table 0 holds the normal services. UseAlternateTable later swaps in table 1.
  imports->entries[0].table = HostServicesTable(0);

  GaugeLinkage *linkage = library_.linkage();
  if (linkage->moduleId != kModuleId) Violation("Linkage: module id is not 0x13");
  // The linkage init runs before the gauge list is read, so the list is taken as init leaves it.
  if (linkage->init) linkage->init();
  header_ = linkage->gauges[0];
  if (!header_) {
    Violation("Linkage: the gauge list is empty");
    return false;
  }
  // Only gauges[0] is ever driven; further entries are just reported.
  if (linkage->gauges[1] != nullptr) Violation("Linkage: more than one gauge, or the list is not terminated");
  CheckDeclaration();
  // root_ was cleared by Unload and is set only by CheckDeclaration finding a root, so a missing
  // root makes Load fail.
  return root_ != nullptr;
}

// Checks the header, then flattens the element tree into elements_ in depth-first pre-order. That
// order fixes the element numbers in messages, the per-element state and the string order used by
// Text.
void PanelHost::CheckDeclaration() {
  GaugeHeader *h = header_;
  if (h->version != kHeaderVersion) Violation("GaugeHeader: version is not 610");
  if (!h->name) Violation("GaugeHeader: no name");
  if (!h->query || !h->install || !h->initialize || !h->update || !h->generate || !h->draw ||
      !h->kill)
    Violation("GaugeHeader: a routine is missing");
  // Returning here leaves root_ null, so Load reports failure.
  if (!h->elements || !h->elements[0]) {
    Violation("GaugeHeader: the element list has no root");
    return;
  }
  if (h->elements[1] != nullptr) Violation("GaugeHeader: the element list names more than one root");
  root_ = h->elements[0];
  // A root of the wrong kind is only reported; the walk still runs over it.
  if (root_->kind != kStaticImageKind) Violation("root element is not a static image");
  elements_.clear();
  WalkElements(root_, 0);
}

void PanelHost::WalkElements(GaugeElement *e, int depth) {
  // The element's pre-order position, which names it in every message about it.
  size_t index = elements_.size();
  std::string where = "element " + std::to_string(index);
  // An element too deep is not added to elements_, so it gets no state and is never evaluated.
  if (depth > kMaxTreeDepth) {
    Violation(where + ": element tree deeper than " + std::to_string(kMaxTreeDepth));
    return;
  }
  elements_.push_back(e);
  switch (e->kind) {
    case kStaticImageKind:
    case kIconKind:
      break;
    case kNeedleKind: {
      auto *n = reinterpret_cast<NeedleElement *>(e);
      if (!n->scale || n->scaleCount < 1 || n->scaleCount > kMaxListEntries)
        Violation(where + ": needle without a usable scale table");
      if (!n->callback) Violation(where + ": needle without a value callback");
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(e);
      // Lengths of 0 or above 255 are reported here. TextCapacity then treats them as a
      // zero-length buffer.
      if (s->textLength < 1 || s->textLength > 255) Violation(where + ": string text length out of range");
      if (!s->callback) Violation(where + ": string without a string callback");
      // ElementsInstall looks up no bitmap for strings, so any id other than -1 is reported.
      if (s->head.bitmapId != -1) Violation(where + ": string names a bitmap");
      if (s->highlights) {
        int i = 0;
        while (i < kMaxListEntries && s->highlights[i].selector != 0) ++i;
        if (i == kMaxListEntries) Violation(where + ": highlight list not terminated");
      }
      break;
    }
    default:
      // An unknown kind is still in elements_ and gets state at install. Its header, failure list
      // and children are not checked.
      Violation(where + ": unknown element kind " + std::to_string(e->kind));
      return;
  }
  if (e->header != header_) Violation(where + ": does not point to the gauge header");
  if (e->failures) {
    int i = 0;
    while (i < kMaxListEntries && e->failures[i].key != 0) ++i;
    if (i == kMaxListEntries) Violation(where + ": failure list not terminated");
  }
  if (e->children) {
    int i = 0;
    // Each child is walked fully before its next sibling, giving pre-order numbering.
    for (; i < kMaxListEntries && e->children[i]; ++i) WalkElements(e->children[i], depth + 1);
    if (i == kMaxListEntries) Violation(where + ": child list not terminated");
  }
}

// A valid list is one parent at index 0, its children, an end-of-parent entry, then end-of-list.
// Example: parent, child, child, end-of-parent, end-of-list. Here i stops at 3 and entry 4 must be
// end-of-list.
bool PanelHost::CheckMouseList(const MouseRect *list) {
  if (!list) {
    Violation("MouseInstall: no mouse list");
    return false;
  }
  if (list[0].kind != kMouseParent) Violation("mouse list: the first entry is not a parent");
  int i = 1;
  while (i < kMaxListEntries && list[i].kind == kMouseChild) ++i;
  // i reaching kMaxListEntries means too many children, or no closing entry within bounds.
  if (i >= kMaxListEntries || list[i].kind != kMouseEndOfParent) {
    Violation("mouse list: children not closed by an end-of-parent entry");
    return false;
  }
  if (list[i + 1].kind != kMouseEndOfList) {
    Violation("mouse list: not ended by an end-of-list entry after its one parent");
    return false;
  }
  return true;
}

/* ---- Driving the gauge --------------------------------------------------- */

void PanelHost::CallRoutine(GaugePhase required, const char *name, const std::function<void()> &call) {
  // Without a header, or in the wrong phase, the routine is not called at all. inRoutine_ names
  // the running routine for call records and for the checks in ElementsInstall and NoteCall.
  if (!header_) {
    Violation(std::string(name) + ": no gauge loaded");
    return;
  }
  if (phase_ != required) {
    Violation(std::string("host: ") + name + " out of lifecycle order");
    return;
  }
  inRoutine_ = name;
  call();
  inRoutine_ = nullptr;
  // After each routine, named variables are compared so the gauge's stores show in the trace.
  ObserveNamedWrites();
}

void PanelHost::Install() {
  CallRoutine(GaugePhase::kLoaded, "install", [&] {
    header_->install(library_.resourceModule());
    // ElementsInstall is what moves the phase to kInstalled. If install never called it, the host
    // moves on itself so initialize can still run.
    if (phase_ == GaugePhase::kLoaded) {
      Violation("install: ElementsInstall was not called");
      phase_ = GaugePhase::kInstalled;
    }
  });
}

void PanelHost::Initialize() {
  CallRoutine(GaugePhase::kInstalled, "initialize", [&] {
    // Set before the call, so BindTokenVar and BindNamedVar made from inside initialize are not
    // flagged.
    initializeCalled_ = true;
    header_->initialize();
    // Moved only after the routine returns, so ElementsInitialize called from inside still sees
    // kInstalled.
    phase_ = GaugePhase::kInitialized;
  });
}

void PanelHost::Start() {
  // query runs only for a freshly loaded gauge and is skipped when missing. Unlike the other
  // routines, no named-variable check follows it.
  if (header_ && header_->query && phase_ == GaugePhase::kLoaded) {
    inRoutine_ = "query";
    header_->query();
    inRoutine_ = nullptr;
  }
  Install();
  Initialize();
}

void PanelHost::Update() {
  CallRoutine(GaugePhase::kInitialized, "update", [&] { header_->update(); });
}

void PanelHost::Generate(uint32_t word) {
  CallRoutine(GaugePhase::kInitialized, "generate", [&] { header_->generate(word); });
}

void PanelHost::Draw() {
  CallRoutine(GaugePhase::kInitialized, "draw", [&] { header_->draw(); });
}

// Each tick runs update, generate with word 0, then draw. Sound and onTick then see the same tick
// the routines saw, and only afterwards does the tick advance. Out of phase, each routine is
// reported on every tick.
void PanelHost::Step(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    Update();
    Generate(0);
    Draw();
    AdvanceSound(ticksPerSecond_);
    if (onTick) onTick(tick_);
    ++tick_;
  }
}

void PanelHost::Kill() {
  // Does nothing unless the gauge was installed or initialised, so a second Kill is a no-op.
  if (phase_ != GaugePhase::kInstalled && phase_ != GaugePhase::kInitialized) return;
  inRoutine_ = "kill";
  header_->kill();
  inRoutine_ = nullptr;
  ObserveNamedWrites();
  // kill must call ElementsKill. Otherwise the host releases the element buffers itself and marks
  // the gauge killed.
  if (phase_ != GaugePhase::kKilled) {
    Violation("kill: ElementsKill was not called");
    ReleaseElements();
    phase_ = GaugePhase::kKilled;
  }
  if (mouseRegistered_) {
    Violation("kill: the mouse list is still registered");
    mouseRegistered_ = false;
  }
  // Every gauge-registered named variable left after kill is reported. The next loop then erases
  // them, so only partner variables outlive the gauge.
  for (auto &entry : named_)
    if (!entry.second.partner) Violation("kill: named variable \"" + entry.first + "\" still registered");
  for (auto it = named_.begin(); it != named_.end();)
    it = it->second.partner ? std::next(it) : named_.erase(it);
}

void PanelHost::Unload() {
  // Without an open module there is nothing to tear down, and the state is left as is.
  if (!library_.IsOpen()) return;
  Kill();
  if (library_.linkage()->deinit) library_.linkage()->deinit();
  ReleaseElements();
  library_.Close();
  // Every pointer into the closed module is forgotten so nothing reaches into it after Close.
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

/* ---- Simulator state ----------------------------------------------------- */

bool PanelHost::IsWordToken(int32_t token) { return token == 16 || token == 18 || token == 27; }

// Token 1 is the tick counter rather than a stored value.
void PanelHost::SetToken(int32_t token, double value) {
  if (token == 1) {
    // The tick counter: values outside 32 bits wrap as the counter would.
    tick_ = std::isfinite(value) ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(value, 4294967296.0)))
                                 : 0;
    return;
  }
  if (IsWordToken(token)) {
    // Keep a defined word for any double; integers in range keep their value.
    wordTokens_[token] = std::isfinite(value) && std::fabs(value) < 4294967296.0
                             ? static_cast<uint32_t>(static_cast<int64_t>(value))
                             : 0;
    return;
  }
  tokens_[token] = value;
}

// Other tokens store the word as a double, so Token returns it unchanged.
void PanelHost::SetTokenWord(int32_t token, uint32_t word) {
  if (IsWordToken(token))
    wordTokens_[token] = word;
  else
    SetToken(token, word);
}

// Unset tokens read as 0. Word tokens read as their unsigned word converted to double.
double PanelHost::Token(int32_t token) const {
  if (token == 1) return tick_;
  if (IsWordToken(token)) {
    auto it = wordTokens_.find(token);
    return it == wordTokens_.end() ? 0.0 : it->second;
  }
  auto it = tokens_.find(token);
  return it == tokens_.end() ? 0.0 : it->second;
}

void PanelHost::RefreshVar(ModuleVar *var) {
  // Token 0 means the record is bound to no token, so it is left untouched.
  if (var->token == 0) return;
  if (IsWordToken(var->token)) {
    var->v.value = 0.0;
    auto it = wordTokens_.find(var->token);
    var->v.word = it == wordTokens_.end() ? 0 : it->second;
  } else {
    // This includes token 1, which gives the current tick.
    var->v.value = Token(var->token);
  }
}

// Clicks count only with a registered list and a point inside the root image size. The first
// matching child's handler result is returned. Example: a child at x 10, width 20 covers x 10 to
// 29.
std::optional<int32_t> PanelHost::Click(int32_t x, int32_t y, uint32_t events) {
  if (!mouseRegistered_ || !mouseList_) return std::nullopt;
  if (x < 0 || y < 0 || x >= mouseSize_.width || y >= mouseSize_.height) return std::nullopt;
  for (const MouseRect *child : MouseChildren()) {
    const MouseRect &r = *child;
    // Left and top edges are inside the rectangle; right and bottom edges are outside.
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) continue;
    if (!(r.eventFlags & events) || !r.handler) continue;
    inRoutine_ = "mouse handler";
    int32_t result = r.handler(x, y);
    inRoutine_ = nullptr;
    ObserveNamedWrites();
    return result;
  }
  return std::nullopt;
}

// Partner variables live in host-owned words inside partnerWords_, where each store is watched.
// Registering the same name again reuses its word and resets it to the initial value.
void PanelHost::RegisterPartnerVar(const std::string &name, int32_t initial) {
  NoteWatchedWrites();
  int32_t *&slot = partnerStorage_[name];
  if (!slot) slot = partnerWords_.Add(initial);
  partnerWords_.Store(slot, initial);
  named_[name] = NamedVar{slot, true, initial};
}

bool PanelHost::SetNamed(const std::string &name, int32_t value) {
  auto it = named_.find(name);
  if (it == named_.end()) return false;
  // Pending watched stores are traced before the host's own write changes the word.
  NoteWatchedWrites();
  if (it->second.partner)
    partnerWords_.Store(it->second.storage, value);
  else
    *it->second.storage = value;
  it->second.lastSeen = value;  // the host's own write is not the gauge's
  return true;
}

std::optional<int32_t> PanelHost::Named(const std::string &name) const {
  auto it = named_.find(name);
  if (it == named_.end()) return std::nullopt;
  // Reads the word directly, whether the gauge or partnerWords_ owns it.
  return *it->second.storage;
}

// Every watched store since the last take becomes a "named" event for each name on that word, and
// that name's lastSeen. Events go straight to trace_ because Record would flush again.
void PanelHost::NoteWatchedWrites() {
  for (const WatchedWords::Write &w : partnerWords_.Take()) {
    for (auto &entry : named_) {
      if (entry.second.storage != w.word) continue;
      entry.second.lastSeen = w.value;
      trace_.Add(TraceEvent{tick_, "named", entry.first, 0, double(w.value), ""});
    }
  }
}

/* Stores into watched words are noted one by one; the gauge's own storage
 * (and a partner's where watching cannot work) shows changes only. */
void PanelHost::ObserveNamedWrites() {
  // Watched stores are flushed first so they keep their order. Unwatched words are then compared
  // with lastSeen, so several stores show as one event with the final value. A store back to the
  // old value shows none.
  NoteWatchedWrites();
  for (auto &entry : named_) {
    if (partnerWords_.watched(entry.second.storage)) continue;
    int32_t now = *entry.second.storage;
    if (now != entry.second.lastSeen) {
      entry.second.lastSeen = now;
      Record("named", entry.first, 0, now);
    }
  }
}

std::vector<const MouseRect *> PanelHost::MouseChildren() const {
  std::vector<const MouseRect *> children;
  if (mouseList_)
    for (int i = 1; i < kMaxListEntries && mouseList_[i].kind == kMouseChild; ++i) children.push_back(&mouseList_[i]);
  return children;
}

// Only names the gauge registered itself, in the map's order.
std::vector<std::string> PanelHost::OwnNamedVars() const {
  std::vector<std::string> names;
  for (const auto &entry : named_)
    if (!entry.second.partner) names.push_back(entry.first);
  return names;
}

// A window never toggled counts as closed.
bool PanelHost::WindowOpen(int32_t id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second;
}

// String elements in pre-order, so position n here matches each one's stringIndex.
std::vector<StringElement *> PanelHost::Strings() const {
  std::vector<StringElement *> out;
  for (GaugeElement *e : elements_)
    if (e->kind == kStringKind) out.push_back(reinterpret_cast<StringElement *>(e));
  return out;
}

namespace {

// A null text, before install or after release, reads as empty. At most capacity + 1 bytes are
// read, all inside the capacity + 1 + kTextGuard buffer.
std::string TextOf(const StringElement *s) {
  if (!s->text) return std::string();
  // Never read past the buffer the host made, whatever the module wrote.
  return std::string(s->text, strnlen(s->text, TextCapacity(s) + 1));
}

}  // namespace

std::string PanelHost::Text(size_t n) const {
  auto strings = Strings();
  // An index past the last string gives empty text.
  return n < strings.size() ? TextOf(strings[n]) : std::string();
}

std::vector<std::string> PanelHost::Texts() const {
  std::vector<std::string> texts;
  for (const StringElement *s : Strings()) texts.push_back(TextOf(s));
  return texts;
}

// nullopt for elements without state, or before any value callback has run.
std::optional<double> PanelHost::LastValue(const GaugeElement *element) const {
  auto it = state_.find(element);
  if (it == state_.end()) return std::nullopt;
  return it->second->lastValue;
}

const Bitmap *PanelHost::BitmapOf(const GaugeElement *element) const {
  auto it = state_.find(element);
  // Null when the element has no state or its bitmap was missing or did not decode.
  if (it == state_.end() || !it->second->hasBitmap) return nullptr;
  return &it->second->bitmap;
}

const void *PanelHost::RootImageRecord() const {
  auto it = state_.find(root_);
  // Null until ElementsInstall has made the root's state.
  return it == state_.end() ? nullptr : &it->second->record;
}

void PanelHost::UseAlternateTable() {
  // Has no effect with no module open. The next Load puts table 0 back.
  if (library_.IsOpen()) library_.importTable()->entries[0].table = HostServicesTable(1);
}

/* ---- Services ------------------------------------------------------------ */

bool PanelHost::CheckRoot(GaugeElement *root, const char *op) {
  // Fails also when no root is known, since root_ is null then.
  if (!root_ || root != root_) {
    Violation(std::string(op) + ": not called with the gauge's root element");
    return false;
  }
  return true;
}

int32_t PanelHost::ElementsQuery(GaugeElement *root) {
  // Returns 1 even when the root is wrong; the mismatch is only reported.
  CheckRoot(root, "ElementsQuery");
  return 1;
}

int32_t PanelHost::ElementsInstall(GaugeElement *root, void *resourceModule) {
  if (!CheckRoot(root, "ElementsInstall")) return 0;
  // Only valid from inside install and only once: the first call moves the phase off kLoaded.
  if (phase_ != GaugePhase::kLoaded || std::strcmp(inRoutine_ ? inRoutine_ : "", "install") != 0) {
    Violation("ElementsInstall outside install, or twice");
    return 0;
  }
  size_t stringCount = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    GaugeElement *e = elements_[i];
    auto st = std::make_unique<ElementState>();
    if (e->kind != kStringKind) {
      // Non-string elements get their bitmap by bitmapId from the module's resources. A missing or
      // undecodable bitmap is reported, and the element keeps state without one.
      HRSRC found = FindResourceA(static_cast<HMODULE>(resourceModule),
                                  MAKEINTRESOURCEA(e->bitmapId), RT_BITMAP);
      const uint8_t *data = found ? static_cast<const uint8_t *>(LockResource(
                                        LoadResource(static_cast<HMODULE>(resourceModule), found)))
                                  : nullptr;
      size_t size = found ? SizeofResource(static_cast<HMODULE>(resourceModule), found) : 0;
      std::string error;
      if (!data) {
        Violation("element " + std::to_string(i) + ": bitmap " + std::to_string(e->bitmapId) +
                  " not in the module's resources");
      } else if (!DecodeDib(data, size, &st->bitmap, &error)) {
        Violation("element " + std::to_string(i) + ": bitmap " + std::to_string(e->bitmapId) + ": " + error);
      } else {
        st->hasBitmap = true;
        st->record.size = ImageSize{st->bitmap.width, st->bitmap.height};
      }
      // The image field points at the record even when the bitmap failed, so the module then reads
      // a {0, 0} size.
      if (e->kind == kStaticImageKind) reinterpret_cast<StaticImageElement *>(e)->image = &st->record;
    } else {
      auto *s = reinterpret_cast<StringElement *>(e);
      // Example: textLength 12 gives 12 + 1 + 64 = 77 bytes.
      st->text.assign(TextCapacity(s) + 1 + kTextGuard, static_cast<char>(kGuardByte));
      st->text[0] = '\0';
      s->text = st->text.data();
    }
    // The count of strings before this element, matching its position in Strings().
    st->stringIndex = stringCount;
    if (e->kind == kStringKind) ++stringCount;
    state_[e] = std::move(st);
  }
  phase_ = GaugePhase::kInstalled;
  return 1;
}

int32_t PanelHost::ElementsInitialize(GaugeElement *root) {
  CheckRoot(root, "ElementsInitialize");
  // Out of order is reported, yet 1 is still returned.
  if (phase_ != GaugePhase::kInstalled) Violation("ElementsInitialize out of lifecycle order");
  return 1;
}

// Runs after each string callback. It restores and reports overwritten guard bytes, and cuts
// unterminated text at its capacity. A moved pointer is only reported. Example: 77 bytes gives
// length 12, guard bytes 13 to 76, and a terminator sought in bytes 0 to 12.
void PanelHost::CheckText(StringElement *s, size_t index) {
  auto it = state_.find(&s->head);
  if (it == state_.end()) return;
  std::vector<char> &buffer = it->second->text;
  size_t length = buffer.size() - kTextGuard - 1;
  bool overrun = false;
  for (size_t i = length + 1; i < buffer.size(); ++i) {
    if (static_cast<uint8_t>(buffer[i]) != kGuardByte) {
      overrun = true;
      buffer[i] = static_cast<char>(kGuardByte);
    }
  }
  if (overrun) Violation("string " + std::to_string(index) + ": text written past its buffer");
  if (std::memchr(buffer.data(), '\0', length + 1) == nullptr) {
    Violation("string " + std::to_string(index) + ": text longer than its length, or not terminated");
    buffer[length] = '\0';
  }
  if (s->text != buffer.data()) Violation("string " + std::to_string(index) + ": text buffer pointer changed");
}

void PanelHost::EvaluateElement(GaugeElement *e) {
  auto it = state_.find(e);
  // Elements without state are skipped: those evaluated before install, or past the depth limit.
  if (it == state_.end()) return;
  ElementState &st = *it->second;
  switch (e->kind) {
    case kNeedleKind: {
      auto *n = reinterpret_cast<NeedleElement *>(e);
      // The source is refreshed from the tokens before the callback sees it.
      RefreshVar(&n->source);
      if (n->callback) st.lastValue = n->callback(&n->source);
      break;
    }
    case kIconKind: {
      auto *c = reinterpret_cast<IconElement *>(e);
      RefreshVar(&c->source);
      if (c->callback) st.lastValue = c->callback(&c->source);
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(e);
      // Each of the three sources is refreshed, then passed through its own callback or taken raw
      // into savedValues.
      for (int i = 0; i < 3; ++i) {
        RefreshVar(&s->sources[i]);
        double plain = IsWordToken(s->sources[i].token) ? s->sources[i].v.word : s->sources[i].v.value;
        s->savedValues[i] = s->sourceCallbacks[i] ? s->sourceCallbacks[i](&s->sources[i]) : plain;
      }
      if (s->callback) {
        double first = IsWordToken(s->sources[0].token) ? s->sources[0].v.word : s->sources[0].v.value;
        // The string callback gets the first source's raw value, not savedValues[0].
        st.lastValue = s->callback(first);
        CheckText(s, st.stringIndex);
      }
      break;
    }
    default:
      break;
  }
}

int32_t PanelHost::ElementsUpdate(GaugeElement *root) {
  if (!CheckRoot(root, "ElementsUpdate")) return 0;
  if (phase_ != GaugePhase::kInitialized) {
    Violation("ElementsUpdate before initialize");
    return 0;
  }
  // Elements are evaluated only when the gauge's update routine calls this; Update on its own
  // evaluates nothing.
  for (GaugeElement *e : elements_) EvaluateElement(e);
  return 1;
}

int32_t PanelHost::ElementsGenerate(GaugeElement *root, uint32_t) {
  CheckRoot(root, "ElementsGenerate");
  // Only checked; nothing is generated or plotted.
  if (phase_ != GaugePhase::kInitialized) Violation("ElementsGenerate before initialize");
  return 1;
}

int32_t PanelHost::ElementsPlot(GaugeElement *root) {
  CheckRoot(root, "ElementsPlot");
  if (phase_ != GaugePhase::kInitialized) Violation("ElementsPlot before initialize");
  return 1;
}

void PanelHost::ReleaseElements() {
  for (GaugeElement *e : elements_) {
    // The module's pointers into host buffers are cleared before state_ frees those buffers.
    if (e->kind == kStaticImageKind) reinterpret_cast<StaticImageElement *>(e)->image = nullptr;
    if (e->kind == kStringKind) reinterpret_cast<StringElement *>(e)->text = nullptr;
  }
  state_.clear();
}

int32_t PanelHost::ElementsKill(GaugeElement *root) {
  if (!CheckRoot(root, "ElementsKill")) return 0;
  if (phase_ != GaugePhase::kInstalled && phase_ != GaugePhase::kInitialized) {
    Violation("ElementsKill out of lifecycle order");
    return 0;
  }
  ReleaseElements();
  // Marking the gauge killed here tells Kill that ElementsKill was called.
  phase_ = GaugePhase::kKilled;
  return 1;
}

int32_t PanelHost::MouseInstall(MouseRect *list, GaugeHeader *header, const ImageSize *size) {
  if (header != header_) Violation("MouseInstall: not the gauge's header");
  // Expected from install after ElementsInstall, while the phase is kInstalled.
  if (phase_ != GaugePhase::kInstalled) Violation("MouseInstall outside install, or before ElementsInstall");
  const void *record = RootImageRecord();
  const ImageSize *expected =
      record ? &static_cast<const HostImageRecord *>(record)->size : nullptr;
  // The size must be the address of the root record's size field, not a copy.
  if (size != expected) {
    Violation("MouseInstall: size address is not the root image record + 4");
  }
  if (!CheckMouseList(list)) return 0;
  mouseList_ = list;
  // With no root record the area is {0, 0}, so every Click misses.
  mouseSize_ = expected ? *expected : ImageSize{0, 0};
  return 1;
}

int32_t PanelHost::MouseRegister(MouseRect *list, GaugeHeader *header) {
  if (header != header_) Violation("MouseRegister: not the gauge's header");
  // Only the list MouseInstall accepted can be registered, and Click needs it registered.
  if (list != mouseList_) {
    Violation("MouseRegister: list was not installed");
    return 0;
  }
  mouseRegistered_ = true;
  return 1;
}

int32_t PanelHost::MouseUnregister(MouseRect *list, GaugeHeader *header) {
  if (header != header_) Violation("MouseUnregister: not the gauge's header");
  if (list != mouseList_ || !mouseRegistered_) {
    Violation("MouseUnregister: list was not registered");
    return 0;
  }
  mouseRegistered_ = false;
  return 1;
}

int32_t PanelHost::TogglePanelWindow(int32_t id) {
  // Each call flips the window; the first call on an id opens it. The new state is returned and
  // traced.
  bool open = !WindowOpen(id);
  windows_[id] = open;
  Record("window", "", id, open ? 1 : 0);
  return open ? 1 : 0;
}

int32_t PanelHost::SendKeyEvent(uint32_t id, uint32_t value) {
  // Only the first kMaxKeyEvents events are kept, but every event is traced.
  if (keyEvents_.size() < kMaxKeyEvents)
    keyEvents_.push_back(KeyEvent{tick_, id, value});
  else
    ++keyEventsDropped_;
  Record("key", "", id, value);
  return 1;
}

int32_t PanelHost::RegisterNamedVar(void *storage, int32_t type, const char *name) {
  if (!storage || !name) {
    Violation("RegisterNamedVar: null storage or name");
    return 0;
  }
  if (type != kNamedVarType32) Violation(std::string("RegisterNamedVar \"") + name + "\": type is not 19");
  if (phase_ == GaugePhase::kNone || phase_ == GaugePhase::kKilled)
    Violation(std::string("RegisterNamedVar \"") + name + "\" outside the gauge's life");
  auto it = named_.find(name);
  // A second registration by the gauge is reported but still replaces the first. A partner
  // variable of the same name is silently replaced by the gauge's storage.
  if (it != named_.end() && !it->second.partner) {
    Violation(std::string("RegisterNamedVar \"") + name + "\": registered twice");
  }
  int32_t *word = static_cast<int32_t *>(storage);
  // lastSeen starts at the current value, so only later changes are traced.
  named_[name] = NamedVar{word, false, *word};
  return 1;
}

int32_t PanelHost::BindTokenVar(ModuleVar *var) {
  if (!var) {
    Violation("BindTokenVar: null record");
    return 0;
  }
  if (!initializeCalled_) Violation("BindTokenVar before initialize");
  // Only remembered; no storage is assigned to the record.
  boundVars_.insert(var);
  return 1;
}

int32_t PanelHost::BindNamedVar(ModuleVar *var, const char *name) {
  if (!var || !name) {
    Violation("BindNamedVar: null record or name");
    return 0;
  }
  if (!initializeCalled_) Violation(std::string("BindNamedVar \"") + name + "\" before initialize");
  namedBindRequests_.insert(name);
  auto it = named_.find(name);
  // The name must already be registered. Otherwise storage is null and 0 is returned, though the
  // request is still recorded.
  var->storage = it == named_.end() ? nullptr : it->second.storage;
  return var->storage ? 1 : 0;
}

int32_t PanelHost::ReadVar(ModuleVar *var) {
  if (!var) {
    Violation("ReadVar: null record");
    return 0;
  }
  // Every token read is noted, including token 0, which RefreshVar leaves untouched.
  tokensRead_.insert(var->token);
  RefreshVar(var);
  return 1;
}

int32_t PanelHost::UnregisterNamedVar(const char *name) {
  if (!name) {
    Violation("UnregisterNamedVar: null name");
    return 0;
  }
  auto it = named_.find(name);
  // Partner variables cannot be removed this way; only names the gauge registered itself.
  if (it == named_.end() || it->second.partner) {
    Violation(std::string("UnregisterNamedVar \"") + name + "\": not registered by this gauge");
    return 0;
  }
  named_.erase(it);
  return 1;
}
