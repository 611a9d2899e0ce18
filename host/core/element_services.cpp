/* element_services.cpp - the services a gauge calls on its own records:
 * element install (bitmaps from the module's resources, host-owned fields
 * filled), update (source variables refreshed, callbacks called, texts
 * checked), kill; the mouse list; token variables; and the gauge's side of
 * named variables. */
#include <cstring>
#include <string>

#include "element_state.h"
#include "hosted_gauge.h"
#include "win.h"

// Compares by address with the root found at load, so a null root_ (nothing loaded) fails here as
// well.
bool HostedGauge::CheckRoot(GaugeElement *root, const char *op) {
  if (!root_ || root != root_) {
    Violation(std::string(op) + ": not called with the gauge's root element");
    return false;
  }
  return true;
}

// Always answers 1; a wrong root is only reported.
int32_t HostedGauge::ElementsQuery(GaugeElement *root) {
  CheckRoot(root, "ElementsQuery");
  return 1;
}

// Builds one ElementState per element, in elements_ order, keyed by the element's address. It is
// allowed once, from inside the install routine while the gauge is loaded. Success moves the phase
// to installed, which Install and MouseInstall rely on.
int32_t HostedGauge::ElementsInstall(GaugeElement *root, void *resourceModule) {
  if (!CheckRoot(root, "ElementsInstall")) return 0;
  // inRoutine_ is null outside a routine, so it is compared as an empty name.
  if (phase_ != GaugePhase::kLoaded || std::strcmp(inRoutine_ ? inRoutine_ : "", "install") != 0) {
    Violation("ElementsInstall outside install, or twice");
    return 0;
  }
  size_t stringCount = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    GaugeElement *e = elements_[i];
    auto st = std::make_unique<ElementState>();
    if (e->kind != kStringKind) {
      // MAKEINTRESOURCEA makes the element's bitmap id an integer resource name, looked up among
      // the module's RT_BITMAP resources.
      HRSRC found = FindResourceA(static_cast<HMODULE>(resourceModule), MAKEINTRESOURCEA(e->bitmapId), RT_BITMAP);
      const uint8_t *data =
          found ? static_cast<const uint8_t *>(LockResource(LoadResource(static_cast<HMODULE>(resourceModule), found)))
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
        // The module and MouseInstall read this size, so it stays 0x0 when the bitmap could not be
        // found or decoded.
        st->record.size = ImageSize{st->bitmap.width, st->bitmap.height};
      }
      // A static image gets the record's address even when its bitmap failed, so the module always
      // finds a record there.
      if (e->kind == kStaticImageKind) reinterpret_cast<StaticImageElement *>(e)->image = &st->record;
    } else {
      auto *s = reinterpret_cast<StringElement *>(e);
      // With a capacity of 10, the buffer has 11 + kTextGuard bytes, all set to the guard value.
      // Indices 0 to 10 hold the text and its terminator, and the rest are guard bytes checked by
      // CheckText.
      st->text.assign(TextCapacity(s) + 1 + kTextGuard, static_cast<char>(kGuardByte));
      // Starts as an empty string, so the text reads as empty before the first string callback.
      st->text[0] = '\0';
      s->text = st->text.data();
    }
    // Counts string elements only, so the third string gets index 2 whatever elements lie between;
    // messages use this number.
    st->stringIndex = stringCount;
    if (e->kind == kStringKind) ++stringCount;
    state_[e] = std::move(st);
  }
  phase_ = GaugePhase::kInstalled;
  return 1;
}

// Checks only the root and the order, and changes no state.
int32_t HostedGauge::ElementsInitialize(GaugeElement *root) {
  CheckRoot(root, "ElementsInitialize");
  if (phase_ != GaugePhase::kInstalled) Violation("ElementsInitialize out of lifecycle order");
  return 1;
}

// Runs after each string callback and checks that the text stayed inside the host's buffer. It
// restores what it finds, so the next check starts clean.
void HostedGauge::CheckText(StringElement *s, size_t index) {
  auto it = state_.find(&s->head);
  if (it == state_.end()) return;
  std::vector<char> &buffer = it->second->text;
  // Recovers the capacity from the size ElementsInstall gave the buffer: the size minus the guard
  // minus the terminator slot.
  size_t length = buffer.size() - kTextGuard - 1;
  bool overrun = false;
  // Any guard byte that no longer equals kGuardByte means a write past the terminator slot; each
  // such byte is reset.
  for (size_t i = length + 1; i < buffer.size(); ++i) {
    if (static_cast<uint8_t>(buffer[i]) != kGuardByte) {
      overrun = true;
      buffer[i] = static_cast<char>(kGuardByte);
    }
  }
  if (overrun) Violation("string " + std::to_string(index) + ": text written past its buffer");
  // If no zero byte lies within the first capacity + 1 bytes, the text filled or passed its room.
  // A terminator is forced at the last slot so that later reads end there.
  if (std::memchr(buffer.data(), '\0', length + 1) == nullptr) {
    Violation("string " + std::to_string(index) + ": text longer than its length, or not terminated");
    buffer[length] = '\0';
  }
  // The check and TextOf keep working on the host's own buffer, whatever pointer the module
  // stored.
  if (s->text != buffer.data()) Violation("string " + std::to_string(index) + ": text buffer pointer changed");
}

// Elements without state (when nothing was installed) are skipped, and static images have nothing
// to evaluate.
void HostedGauge::EvaluateElement(GaugeElement *e) {
  auto it = state_.find(e);
  if (it == state_.end()) return;
  ElementState &st = *it->second;
  switch (e->kind) {
    case kNeedleKind: {
      auto *n = reinterpret_cast<NeedleElement *>(e);
      // The source is refreshed from the panel first, so the callback sees the current token
      // value.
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
      // All three sources are refreshed. When a source has no callback, its saved value is its
      // plain value, read as the word for word tokens.
      for (int i = 0; i < 3; ++i) {
        RefreshVar(&s->sources[i]);
        double plain = GaugeSite::IsWordToken(s->sources[i].token) ? s->sources[i].v.word : s->sources[i].v.value;
        s->savedValues[i] = s->sourceCallbacks[i] ? s->sourceCallbacks[i](&s->sources[i]) : plain;
      }
      // The string callback receives the first source's plain value, not its saved value, and the
      // text it wrote is checked right after.
      if (s->callback) {
        double first = GaugeSite::IsWordToken(s->sources[0].token) ? s->sources[0].v.word : s->sources[0].v.value;
        st.lastValue = s->callback(first);
        CheckText(s, st.stringIndex);
      }
      break;
    }
    default: break;
  }
}

// Unlike the query, generate and plot services, a wrong root or phase here returns 0 and evaluates
// nothing.
int32_t HostedGauge::ElementsUpdate(GaugeElement *root) {
  if (!CheckRoot(root, "ElementsUpdate")) return 0;
  if (phase_ != GaugePhase::kInitialized) {
    Violation("ElementsUpdate before initialize");
    return 0;
  }
  // Runs in elements_ order, so a parent is evaluated before its children.
  for (GaugeElement *e : elements_) EvaluateElement(e);
  return 1;
}

int32_t HostedGauge::ElementsGenerate(GaugeElement *root, uint32_t) {
  CheckRoot(root, "ElementsGenerate");
  if (phase_ != GaugePhase::kInitialized) Violation("ElementsGenerate before initialize");
  return 1;
}

int32_t HostedGauge::ElementsPlot(GaugeElement *root) {
  CheckRoot(root, "ElementsPlot");
  if (phase_ != GaugePhase::kInitialized) Violation("ElementsPlot before initialize");
  return 1;
}

// The module's pointers into host state are cleared before state_ is destroyed, so they no longer
// point at the records and buffers that clear() destroys.
void HostedGauge::ReleaseElements() {
  for (GaugeElement *e : elements_) {
    if (e->kind == kStaticImageKind) reinterpret_cast<StaticImageElement *>(e)->image = nullptr;
    if (e->kind == kStringKind) reinterpret_cast<StringElement *>(e)->text = nullptr;
  }
  state_.clear();
}

int32_t HostedGauge::ElementsKill(GaugeElement *root) {
  if (!CheckRoot(root, "ElementsKill")) return 0;
  if (phase_ != GaugePhase::kInstalled && phase_ != GaugePhase::kInitialized) {
    Violation("ElementsKill out of lifecycle order");
    return 0;
  }
  ReleaseElements();
  phase_ = GaugePhase::kKilled;
  return 1;
}

// Only a failing mouse list stops the install. A wrong header, phase or size address is reported,
// and the list is still taken.
int32_t HostedGauge::MouseInstall(MouseRect *list, GaugeHeader *header, const ImageSize *size) {
  if (header != header_) Violation("MouseInstall: not the gauge's header");
  if (phase_ != GaugePhase::kInstalled) Violation("MouseInstall outside install, or before ElementsInstall");
  const void *record = RootImageRecord();
  const ImageSize *expected = record ? &static_cast<const HostImageRecord *>(record)->size : nullptr;
  // The module must pass the address of the size field inside the root's record, not a copy of it.
  // With no root record, the expected address is null.
  if (size != expected) {
    Violation("MouseInstall: size address is not the root image record + 4");
  }
  if (!CheckMouseList(list)) return 0;
  mouseList_ = list;
  // Copied by value, so hit tests keep their bounds after ReleaseElements destroys the record.
  mouseSize_ = expected ? *expected : ImageSize{0, 0};
  return 1;
}

// Only the list given to MouseInstall can be registered, and registering it again is accepted
// without a report.
int32_t HostedGauge::MouseRegister(MouseRect *list, GaugeHeader *header) {
  if (header != header_) Violation("MouseRegister: not the gauge's header");
  if (list != mouseList_) {
    Violation("MouseRegister: list was not installed");
    return 0;
  }
  mouseRegistered_ = true;
  return 1;
}

int32_t HostedGauge::MouseUnregister(MouseRect *list, GaugeHeader *header) {
  if (header != header_) Violation("MouseUnregister: not the gauge's header");
  if (list != mouseList_ || !mouseRegistered_) {
    Violation("MouseUnregister: list was not registered");
    return 0;
  }
  mouseRegistered_ = false;
  return 1;
}

int32_t HostedGauge::RegisterNamedVar(void *storage, int32_t type, const char *name) {
  if (!storage || !name) {
    Violation("RegisterNamedVar: null storage or name");
    return 0;
  }
  // A wrong type or phase is reported, but the panel still registers the variable.
  if (type != kNamedVarType32) Violation(std::string("RegisterNamedVar \"") + name + "\": type is not 19");
  if (phase_ == GaugePhase::kNone || phase_ == GaugePhase::kKilled)
    Violation(std::string("RegisterNamedVar \"") + name + "\" outside the gauge's life");
  return panel_->RegisterNamedVar(*this, storage, type, name);
}

int32_t HostedGauge::BindTokenVar(ModuleVar *var) {
  if (!var) {
    Violation("BindTokenVar: null record");
    return 0;
  }
  if (!initializeCalled_) Violation("BindTokenVar before initialize");
  // Records are kept by address, so binding the same record again adds nothing.
  boundVars_.insert(var);
  return 1;
}

int32_t HostedGauge::BindNamedVar(ModuleVar *var, const char *name) {
  if (!var || !name) {
    Violation("BindNamedVar: null record or name");
    return 0;
  }
  if (!initializeCalled_) Violation(std::string("BindNamedVar \"") + name + "\" before initialize");
  // The name is recorded before the panel looks it up, so names that are never found are kept too.
  namedBindRequests_.insert(name);
  return panel_->BindNamedVar(*this, var, name);
}

int32_t HostedGauge::ReadVar(ModuleVar *var) {
  if (!var) {
    Violation("ReadVar: null record");
    return 0;
  }
  // The token is recorded even when it is 0, which RefreshVar then leaves untouched.
  tokensRead_.insert(var->token);
  RefreshVar(var);
  return 1;
}

void HostedGauge::RefreshVar(ModuleVar *var) {
  // Token 0 means the variable has no source, so it keeps whatever the module put in it.
  if (var->token == 0) return;
  // Word tokens are delivered through word, with value set to 0 first; all other tokens are
  // delivered through value.
  if (GaugeSite::IsWordToken(var->token)) {
    var->v.value = 0.0;
    var->v.word = panel_->TokenWord(var->token);
  } else {
    var->v.value = panel_->Token(var->token);
  }
}
