/* panel.cpp - the state a panel's gauges share, the order they run in, and
 * the services that reach the panel rather than one gauge's records. */
#include "panel.h"

#include <cmath>
#include <cstdio>

#include "hosted_gauge.h"
#include "sim_model.h"
#include "sim_tokens.h"
#include "stand_in_controls.h"

namespace {

Panel *activePanel = nullptr;

/* The stand-in DirectSound reports what starts and stops sounding. */
void TraceSound(const char *what, uint32_t buffer, const char *name, int looping) {
  if (activePanel) activePanel->Record("sound", name, buffer, looping, what);
}

}  // namespace

Panel::Panel(PanelMode mode) : model_(new SimModel(*this)), mode_(mode) {
  if (activePanel) {
    // A second panel would steal the services table from the first.
    Violation("host: a second panel was created while one is active");
  }
  activePanel = this;
  lostSeen_ = partnerWords_.lost();  // the watch is the process's: count from here
  standin::ResetSound();             // a fresh mix, no faults left from before
  standin::SetSoundTrace(TraceSound);
}

std::unique_ptr<GaugeSite> GaugeSite::OneGaugePanel() { return std::make_unique<Panel>(PanelMode::kOneGauge); }

HostedGauge *Panel::MakeCurrent(HostedGauge *gauge) {
  HostedGauge *previous = current_;
  current_ = gauge;
  return previous;
}

Panel::~Panel() {
  Unload();
  owned_.clear();
  if (activePanel == this) activePanel = nullptr;
}

Panel *Panel::Active() { return activePanel; }

/* ---- Gauges -------------------------------------------------------------- */

HostedGauge &Panel::AddGauge(const std::string &label, int32_t window) {
  mode_ = PanelMode::kGauges;
  owned_.push_back(std::unique_ptr<HostedGauge>(new HostedGauge(*this, label)));
  Adopt(owned_.back().get(), window);
  return *owned_.back();
}

void Panel::Adopt(HostedGauge *gauge, int32_t window) {
  gauges_.push_back(gauge);
  windowOf_[gauge] = window;
}

void Panel::Forget(const HostedGauge *gauge) {
  for (auto it = gauges_.begin(); it != gauges_.end();) it = *it == gauge ? gauges_.erase(it) : std::next(it);
  windowOf_.erase(gauge);
  if (current_ == gauge) current_ = nullptr;
}

bool Panel::Runs(const HostedGauge &gauge) const {
  auto it = windowOf_.find(&gauge);
  return it == windowOf_.end() || it->second == kNoWindow || WindowOpen(it->second);
}

void Panel::Start() {
  for (HostedGauge *gauge : gauges_)
    if (gauge->phase() == GaugePhase::kLoaded) gauge->Start();
}

/* Gauges of a shut window are not run: the simulator neither updates nor
 * draws what no window shows, and a gauge must not count on running while
 * hidden. */
void Panel::Step(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    for (HostedGauge *gauge : gauges_) {
      if (!Runs(*gauge)) continue;
      // A gauge of its own runs whatever its phase, so that the host reports
      // a step before start; in a panel, a gauge that did not start sits out.
      if (mode_ == PanelMode::kGauges && gauge->phase() != GaugePhase::kInitialized) continue;
      gauge->Update();
      gauge->Generate(0);
      gauge->Draw();
    }
    // The sound moves on with the panel's clock: the stand-in natively; the
    // real DirectSound under Windows keeps its own time.
    standin::AdvanceSound(1, ticksPerSecond_);
    // After the sound: this tick's slice is what the gauges did at this
    // tick, heard before the simulator moves on; the model then writes what
    // the gauges will read at the next one.
    if (modelEnabled_) model_->Advance(tick_);
    if (onTick) onTick(tick_);
    for (HostedGauge *gauge : gauges_)
      if (gauge->onTick) gauge->onTick(tick_);
    ++tick_;
  }
}

void Panel::Unload() {
  for (auto it = gauges_.rbegin(); it != gauges_.rend(); ++it) (*it)->Kill();
  for (auto it = gauges_.rbegin(); it != gauges_.rend(); ++it) (*it)->Unload();
}

void Panel::RemoveGaugesFrom(size_t n) {
  while (gauges_.size() > n) {
    HostedGauge *gauge = gauges_.back();
    gauge->Unload();
    Forget(gauge);
    for (auto it = owned_.begin(); it != owned_.end(); ++it)
      if (it->get() == gauge) {
        owned_.erase(it);
        break;
      }
  }
}

std::vector<std::string> Panel::Violations() const {
  std::vector<std::string> all;
  for (const HostedGauge *gauge : gauges_)
    for (const std::string &v : gauge->ownViolations())
      all.push_back(mode_ == PanelMode::kGauges ? gauge->label() + ": " + v : v);
  all.insert(all.end(), violations_.begin(), violations_.end());
  return all;
}

void Panel::ClearLog() {
  NoteWatchedWrites();  // writes before the clear go with it
  keyEvents_.clear();
  trace_.Clear();
  violations_.clear();
  warnings_.clear();
  for (HostedGauge *gauge : gauges_) gauge->ClearOwnLog();
}

void Panel::Violation(const std::string &what) {
  if (violations_.size() < kMaxViolations)
    violations_.push_back(what);
  else if (violations_.size() == kMaxViolations)
    violations_.push_back("host: more than " + std::to_string(kMaxViolations) +
                          " violations of the panel; later ones are not kept");
}

void Panel::Warn(const std::string &what, uint64_t count) {
  trace_.Add(TraceEvent{tick_, "note", "", 0, double(count), what, TraceLabel()});
  if (warnings_.size() < kMaxViolations) warnings_.push_back(what);
}

void Panel::NoteHostLimit(const std::string &what) {
  if (warnings_.size() < kMaxViolations) warnings_.push_back(what);
}

std::string Panel::TraceLabel() const {
  return mode_ == PanelMode::kGauges && current_ ? current_->label() : std::string();
}

void Panel::Record(const std::string &kind, const std::string &name, int64_t id, double value,
                   const std::string &detail) {
  NoteWatchedWrites();  // stores made before this event come before it
  trace_.Add(TraceEvent{tick_, kind, name, id, value, detail, TraceLabel()});
}

/* ---- Simulator state ----------------------------------------------------- */

bool GaugeSite::IsWordToken(int32_t token) {
  return token == kTokenAdfDigits || token == kTokenAdfExtension || token == kTokenNavFrequency;
}

void Panel::SetToken(int32_t token, double value) {
  if (token == kTokenTick) {
    // The tick counter: values outside 32 bits wrap as the counter would.
    tick_ = std::isfinite(value) ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(value, 4294967296.0))) : 0;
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

void Panel::SetTokenWord(int32_t token, uint32_t word) {
  if (IsWordToken(token))
    wordTokens_[token] = word;
  else
    SetToken(token, word);
}

uint32_t Panel::TokenWord(int32_t token) const {
  auto it = wordTokens_.find(token);
  return it == wordTokens_.end() ? 0 : it->second;
}

double Panel::Token(int32_t token) const {
  if (token == kTokenTick) return tick_;
  if (IsWordToken(token)) return TokenWord(token);
  auto it = tokens_.find(token);
  return it == tokens_.end() ? 0.0 : it->second;
}

bool Panel::WindowOpen(int32_t id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second;
}

/* ---- Named variables ----------------------------------------------------- */

void Panel::RegisterPartnerVar(const std::string &name, int32_t initial) {
  NoteWatchedWrites();
  int32_t *&slot = partnerStorage_[name];
  if (!slot) {
    uint64_t pastLimit = partnerWords_.pastLimit();
    slot = partnerWords_.Add(initial);
    if (partnerWords_.pastLimit() > pastLimit)
      Warn("named variable \"" + name + "\" is not watched: past " + std::to_string(WatchedWords::kMaxPages) +
               " watched variables, only its changes are seen (" + std::to_string(partnerWords_.pastLimit()) +
               " such so far)",
           partnerWords_.pastLimit());
  }
  partnerWords_.Store(slot, initial);
  named_[name] = NamedVar{slot, nullptr, initial};
}

bool Panel::SetNamed(const std::string &name, int32_t value) {
  auto it = named_.find(name);
  if (it == named_.end()) return false;
  NoteWatchedWrites();
  if (!it->second.owner)
    partnerWords_.Store(it->second.storage, value);
  else
    *it->second.storage = value;
  it->second.lastSeen = value;  // the simulator's own write is not a gauge's
  return true;
}

std::optional<int32_t> Panel::Named(const std::string &name) const {
  auto it = named_.find(name);
  if (it == named_.end()) return std::nullopt;
  return *it->second.storage;
}

std::vector<std::string> Panel::NamedVarsOf(const HostedGauge *gauge) const {
  std::vector<std::string> names;
  for (const auto &entry : named_)
    if (entry.second.owner == gauge) names.push_back(entry.first);
  return names;
}

void Panel::NoteWatchedWrites() {
  for (const WatchedWords::Write &w : partnerWords_.Take()) {
    for (auto &entry : named_) {
      if (entry.second.storage != w.word) continue;
      entry.second.lastSeen = w.value;
      trace_.Add(TraceEvent{tick_, "named", entry.first, 0, double(w.value), "", TraceLabel()});
      if (!w.wide) continue;
      std::string what = "named variable \"" + entry.first + "\": a store wider than its 4 bytes, or past them";
      if (current_)
        current_->Violation(what);
      else
        Violation(what);
    }
  }
  uint64_t lost = partnerWords_.lost();
  if (lost == lostSeen_) return;
  uint64_t count = lost - lostSeen_;
  lostSeen_ = lost;
  Warn(std::to_string(count) + " writes to named variables were not traced: more than " +
           std::to_string(WatchedWords::kLogSize) + " in one routine",
       count);
  // What those writes left is still seen: the values the variables hold.
  for (auto &entry : named_) {
    int32_t now = *entry.second.storage;
    if (!partnerWords_.watched(entry.second.storage) || now == entry.second.lastSeen) continue;
    entry.second.lastSeen = now;
    trace_.Add(TraceEvent{tick_, "named", entry.first, 0, double(now), "", TraceLabel()});
  }
}

/* Stores into watched words are noted one by one; a gauge's own storage
 * (and a partner's where watching cannot work) shows changes only. */
void Panel::ObserveNamedWrites() {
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

std::vector<std::string> Panel::ReleaseNamedVars(const HostedGauge *gauge) {
  std::vector<std::string> left = NamedVarsOf(gauge);
  for (const std::string &name : left) named_.erase(name);
  return left;
}

int32_t Panel::RegisterNamedVar(HostedGauge &gauge, void *storage, int32_t, const char *name) {
  auto it = named_.find(name);
  if (it == named_.end()) {
    size_t own = 0;
    for (const auto &[n, v] : named_) own += v.owner == &gauge;
    if (own >= kMaxNamedVarsPerGauge || named_.size() >= kMaxNamedVarsPerPanel) {
      gauge.Violation(std::string("RegisterNamedVar \"") + name + "\": past " +
                      (own >= kMaxNamedVarsPerGauge
                           ? std::to_string(kMaxNamedVarsPerGauge) + " named variables of one gauge"
                           : std::to_string(kMaxNamedVarsPerPanel) + " named variables in the panel") +
                      "; not registered");
      return 0;
    }
  }
  if (it != named_.end() && it->second.owner == &gauge)
    gauge.Violation(std::string("RegisterNamedVar \"") + name + "\": registered twice");
  else if (it != named_.end() && it->second.owner)
    gauge.Violation(std::string("RegisterNamedVar \"") + name + "\": already registered by " +
                    it->second.owner->label());
  int32_t *word = static_cast<int32_t *>(storage);
  named_[name] = NamedVar{word, &gauge, *word};
  return 1;
}

/* A binding is made once: a gauge that binds a name gets the storage of
 * whoever registered it then, and after that name is unregistered, later
 * binds find nothing, as in the simulator. */
int32_t Panel::BindNamedVar(HostedGauge &, void *record, const char *name) {
  auto *var = static_cast<ModuleVar *>(record);
  auto it = named_.find(name);
  var->storage = it == named_.end() ? nullptr : it->second.storage;
  return var->storage ? 1 : 0;
}

int32_t Panel::UnregisterNamedVar(HostedGauge &gauge, const char *name) {
  if (!name) {
    gauge.Violation("UnregisterNamedVar: null name");
    return 0;
  }
  auto it = named_.find(name);
  if (it == named_.end() || it->second.owner != &gauge) {
    gauge.Violation(std::string("UnregisterNamedVar \"") + name + "\": not registered by this gauge");
    return 0;
  }
  named_.erase(it);
  return 1;
}

/* ---- Windows and key events ---------------------------------------------- */

int32_t Panel::TogglePanelWindow(int32_t id) {
  bool open = !WindowOpen(id);
  windows_[id] = open;
  Record("window", "", id, open ? 1 : 0);
  if (windowIdents_ && !windowIdents_->count(id) && unknownToggled_.insert(id).second)
    Warn((current_ ? current_->label() + ": " : std::string()) + "TogglePanelWindow(" + std::to_string(id) +
             "): the panel has no window with ident " + std::to_string(id) + ", so nothing is shown or hidden",
         1);
  return open ? 1 : 0;
}

int32_t Panel::SendKeyEvent(uint32_t id, uint32_t value) {
  if (keyEvents_.size() < kMaxKeyEvents) keyEvents_.push_back(KeyEvent{tick_, id, value});
  Record("key", "", id, value);
  if (modelEnabled_) {
    Running simulator(*this, nullptr);  // its trace lines are no gauge's
    model_->OnKeyEvent(id, value);
  }
  return 1;
}

void Panel::SetModelEnabled(bool on) {
  if (!on) model_->Reset();
  modelEnabled_ = on;
}
