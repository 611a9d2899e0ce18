/* guest_records.cpp - native mirrors of a guest module's records, the
 * thunks that run its functions, and the services table it calls. */
#include "guest_records.h"

#include <array>
#include <cstring>
#include <tuple>
#include <utility>

#include "declaration_bounds.h"
#include "guest_budgets.h"
#include "hex_text.h"
#include "host_services.h"
#include "write_watch.h"

namespace {

/* The modules whose guest code runs now, innermost last: a service the
 * guest calls belongs to the last. */
std::vector<GuestRecords *> &Running() {
  static std::vector<GuestRecords *> running;
  return running;
}

/* ---- Thunks: native functions that run a guest function ------------------ */

/* Every thunk is a function of its own (the core calls it with no context),
 * so their number is fixed when the host is built: enough for a panel of
 * 256 gauges with 8 of each kind. */
const int kSlots = kGuestThunkSlots;
struct Slot {
  GuestRecords *owner = nullptr;
  uint32_t guest = 0;
  const char *what = "";
  void *element = nullptr;  // the element whose callback it is, or null
};
Slot slots[GuestRecords::kKinds][kSlots];

using K = GuestRecords;

double FromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

/* What every thunk of a kind does, out of line: the thunks themselves are
 * thousands, and each only passes its slot number on. */
[[gnu::noinline]] void RunVoid(int i) {
  Slot &s = slots[K::kVoid][i];
  s.owner->Enter(K::kVoid, s.guest, s.what, {}, s.element);
}
[[gnu::noinline]] void RunPointer(int i, void *resources) {
  Slot &s = slots[K::kPointer][i];
  uint32_t handle = resources == s.owner->resourceModule() ? s.owner->GuestOf(resources) : 0;
  s.owner->Enter(K::kPointer, s.guest, s.what, {handle}, s.element);
}
[[gnu::noinline]] void RunWord(int i, uint32_t word) {
  Slot &s = slots[K::kWord][i];
  s.owner->Enter(K::kWord, s.guest, s.what, {word}, s.element);
}
[[gnu::noinline]] double RunValue(int i, ModuleVar *var) {
  Slot &s = slots[K::kValue][i];
  return FromBits(s.owner->Enter(K::kValue, s.guest, s.what, {s.owner->GuestOf(var)}, s.element));
}
[[gnu::noinline]] double RunString(int i, double value) {
  Slot &s = slots[K::kString][i];
  uint32_t w[2];
  std::memcpy(w, &value, 8);
  return FromBits(s.owner->Enter(K::kString, s.guest, s.what, {w[0], w[1]}, s.element));
}
[[gnu::noinline]] int32_t RunMouse(int i, int32_t a, int32_t b) {
  Slot &s = slots[K::kMouse][i];
  return int32_t(s.owner->Enter(K::kMouse, s.guest, s.what, {uint32_t(a), uint32_t(b)}, s.element));
}

template <int I>
void GAUGE_CALL VoidThunk() {
  RunVoid(I);
}
template <int I>
void GAUGE_CALL PointerThunk(void *resources) {
  RunPointer(I, resources);
}
template <int I>
void GAUGE_CALL WordThunk(uint32_t word) {
  RunWord(I, word);
}
template <int I>
double GAUGE_CALL ValueThunk(ModuleVar *var) {
  return RunValue(I, var);
}
template <int I>
double GAUGE_CALL StringThunk(double value) {
  return RunString(I, value);
}
template <int I>
int32_t GAUGE_CALL MouseThunk(int32_t a, int32_t b) {
  return RunMouse(I, a, b);
}

template <size_t... I>
void *ThunkAt(int kind, size_t i, std::index_sequence<I...>) {
  static const std::array<GaugeRoutine, kSlots> voids = {&VoidThunk<I>...};
  static const std::array<GaugeInstallRoutine, kSlots> pointers = {&PointerThunk<I>...};
  static const std::array<GaugeGenerateRoutine, kSlots> words = {&WordThunk<I>...};
  static const std::array<ValueCallback, kSlots> values = {&ValueThunk<I>...};
  static const std::array<StringCallback, kSlots> strings = {&StringThunk<I>...};
  static const std::array<MouseHandler, kSlots> mice = {&MouseThunk<I>...};
  switch (kind) {
    case K::kVoid: return reinterpret_cast<void *>(voids[i]);
    case K::kPointer: return reinterpret_cast<void *>(pointers[i]);
    case K::kWord: return reinterpret_cast<void *>(words[i]);
    case K::kValue: return reinterpret_cast<void *>(values[i]);
    case K::kString: return reinterpret_cast<void *>(strings[i]);
    default: return reinterpret_cast<void *>(mice[i]);
  }
}

template <typename F>
F As(void *thunk) {
  return reinterpret_cast<F>(thunk);
}

const char *KindName(int kind) {
  static const char *const names[] = {"routine",        "install",         "generate",
                                      "value callback", "string callback", "mouse handler"};
  return names[kind];
}

/* The guest's two services tables, whose entries are stubs that call the
 * host's two tables. */
uint32_t guestTables[2];

/* Guest record offsets (the 32-bit layout of gauge.h). */
const uint32_t kVarBytes = 28, kMouseBytes = 44;

}  // namespace

struct GuestRecords::Element {
  uint32_t guest = 0;
  std::vector<uint64_t> bytes;  // the native record, 8-byte aligned
  GaugeElement *native() { return reinterpret_cast<GaugeElement *>(bytes.data()); }
  std::vector<GaugeElement *> children;
  std::vector<FailureRecord> failures;
  std::vector<NonlinearityPoint> scale;
  std::vector<HighlightEntry> highlights;
  uint32_t highlightsGuest = 0;
  uint32_t image = 0;                // the guest's copy of the host's image record
  uint32_t text = 0, textBytes = 0;  // the guest's copy of the host's text buffer
};

struct GuestRecords::Var {
  ModuleVar native{};
};

struct GuestRecords::MouseList {
  std::vector<MouseRect> rects;
  std::vector<uint32_t> handlers;  // the guest's, as last thunked
  uint32_t count = 0;              // guest entries mirrored
};

/* ---- Reading the guest ------------------------------------------------------ */

uint32_t GuestRecords::U32(uint32_t addr) const {
  uint32_t v = 0;
  Get(addr, &v, 4);
  return v;
}

void GuestRecords::Get(uint32_t addr, void *to, uint32_t bytes) const {
  const uint8_t *p = machine_->Host(addr, bytes);
  if (p)
    std::memcpy(to, p, bytes);
  else
    std::memset(to, 0, bytes);
}

void GuestRecords::Put(uint32_t addr, const void *from, uint32_t bytes) {
  if (uint8_t *p = machine_->Host(addr, bytes)) std::memcpy(p, from, bytes);
}

uint32_t GuestRecords::GuestOf(const void *native) const {
  if (native == module_->resources()) return module_->base();
  auto it = guestOf_.find(native);
  return it == guestOf_.end() ? 0 : it->second;
}

void *GuestRecords::Thunk(Kind kind, uint32_t guest, Element *element, const char *what) {
  if (!guest) return nullptr;
  auto key = std::make_tuple(int(kind), guest, static_cast<void *>(element));
  auto it = thunks_.find(key);
  if (it != thunks_.end()) return ThunkAt(kind, size_t(it->second), std::make_index_sequence<kSlots>());
  for (int i = 0; i < kSlots; ++i) {
    Slot &s = slots[kind][i];
    if (s.owner) continue;
    s = Slot{this, guest, what ? what : KindName(kind), element};
    thunks_[key] = i;
    return ThunkAt(kind, size_t(i), std::make_index_sequence<kSlots>());
  }
  outOfThunks_ =
      std::string("more than ") + std::to_string(kSlots) + " " + KindName(kind) + "s in the emulated modules";
  Fault(outOfThunks_);
  return nullptr;
}

void GuestRecords::Fault(const std::string &what) {
  std::string line = module_->path() + ": " + what;
  for (const std::string &f : faults_)
    if (f == line) return;
  faults_.push_back(line);
}

std::vector<std::string> GuestRecords::TakeFaults() { return std::exchange(faults_, {}); }

void GuestRecords::ReadVar(uint32_t guest, ModuleVar *var) { var->token = int32_t(U32(guest)); }

GuestRecords::Element *GuestRecords::MirrorElement(uint32_t guest, int depth, std::string *error) {
  auto found = elements_.find(guest);
  if (found != elements_.end()) return found->second.get();
  if (depth > kMaxTreeDepth + 1) return nullptr;  // the core reports the depth
  uint32_t kind = U32(guest);
  uint32_t guestBytes = kind == kStaticImageKind ? 80
                        : kind == kNeedleKind    ? 224
                        : kind == kStringKind    ? 312
                        : kind == kIconKind      ? 132
                                                 : 60;
  size_t nativeBytes = kind == kStaticImageKind ? sizeof(StaticImageElement)
                       : kind == kNeedleKind    ? sizeof(NeedleElement)
                       : kind == kStringKind    ? sizeof(StringElement)
                       : kind == kIconKind      ? sizeof(IconElement)
                                                : sizeof(GaugeElement);
  if (!machine_->Host(guest, guestBytes)) {
    *error = "an element at " + HexAddress(guest) + " lies outside guest memory";
    return nullptr;
  }
  auto owned = std::make_unique<Element>();
  Element *e = owned.get();
  elements_[guest] = std::move(owned);
  e->guest = guest;
  e->bytes.assign((nativeBytes + 7) / 8, 0);
  GaugeElement *n = e->native();
  guestOf_[n] = guest;
  n->kind = int32_t(kind);
  Get(guest + 4, &n->bitmapId, 4);
  Get(guest + 8, &n->x, 24);  // x, y, previousX, previousY, offsetX, offsetY
  n->header = U32(guest + 32) == headerGuest_ ? &header_ : nullptr;
  n->imageFlags = U32(guest + 48);
  n->specialFlags = U32(guest + 52);
  n->reserved = int32_t(U32(guest + 56));

  if (uint32_t list = U32(guest + 44)) {
    for (int i = 0; i < kMaxListEntries; ++i) {
      FailureRecord f;
      if (!machine_->Host(list + 12 * uint32_t(i), 12)) {
        *error = "the failure list at " + HexAddress(list) + " runs outside guest memory";
        return nullptr;
      }
      Get(list + 12 * uint32_t(i), &f, 12);
      e->failures.push_back(f);
      if (f.key == 0) break;
    }
    n->failures = e->failures.data();
  }
  auto mirrorVar = [&](ModuleVar *var, uint32_t at) {
    ReadVar(at, var);
    guestOf_[var] = at;
  };
  switch (kind) {
    case kStaticImageKind: break;
    case kIconKind: {
      auto *c = reinterpret_cast<IconElement *>(n);
      mirrorVar(&c->source, guest + 60);
      c->callback = As<ValueCallback>(Thunk(kValue, U32(guest + 88), e));
      Get(guest + 92, c->zero1, 20);
      c->stateCount = int32_t(U32(guest + 112));
      Get(guest + 116, c->zero2, 16);
      break;
    }
    case kNeedleKind: {
      auto *d = reinterpret_cast<NeedleElement *>(n);
      mirrorVar(&d->source, guest + 60);
      d->callback = As<ValueCallback>(Thunk(kValue, U32(guest + 88), e));
      Get(guest + 92, d->zero1, 12);
      Get(guest + 104, &d->axisX, 8);
      d->scaleCount = int32_t(U32(guest + 116));
      d->motion = int32_t(U32(guest + 120));
      if (uint32_t scale = U32(guest + 112)) {
        uint32_t count = d->scaleCount > 0 && d->scaleCount <= kMaxListEntries ? uint32_t(d->scaleCount) : 0;
        if (!machine_->Host(scale, 24 * count + 1)) {
          *error = "a needle's scale table at " + HexAddress(scale) + " runs outside guest memory";
          return nullptr;
        }
        e->scale.resize(count + 1);
        for (uint32_t i = 0; i < count; ++i) Get(scale + 24 * i, &e->scale[i], 24);
        d->scale = e->scale.data();
        if (!count) d->scaleCount = 0;  // the core reports the unusable table
      }
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(n);
      for (int i = 0; i < 3; ++i) {
        mirrorVar(&s->sources[i], guest + 60 + kVarBytes * uint32_t(i));
        s->sourceCallbacks[i] = As<ValueCallback>(Thunk(kValue, U32(guest + 168 + 4 * uint32_t(i)), e));
      }
      s->callback = As<StringCallback>(Thunk(kString, U32(guest + 180), e));
      s->zero1 = int32_t(U32(guest + 188));
      Get(guest + 192, &s->boxWidth, 8);
      Get(guest + 200, s->zero2, 8);
      Get(guest + 208, &s->textColour, 12);
      Get(guest + 220, s->zero3, 28);
      Get(guest + 248, s->fontFace, 32);
      Get(guest + 280, &s->fontWeight, 16);  // weight, charset, format flags, length
      s->zero4 = int32_t(U32(guest + 296));
      Get(guest + 304, s->zero5, 8);
      break;
    }
    default: break;
  }
  if (uint32_t list = U32(guest + 40)) {
    std::vector<uint32_t> guests;
    for (int i = 0; i < kMaxListEntries; ++i) {
      if (!machine_->Host(list + 4 * uint32_t(i), 4)) {
        *error = "a child list at " + HexAddress(list) + " runs outside guest memory";
        return nullptr;
      }
      uint32_t child = U32(list + 4 * uint32_t(i));
      guests.push_back(child);
      if (!child) break;
    }
    for (uint32_t child : guests) {
      Element *c = child ? MirrorElement(child, depth + 1, error) : nullptr;
      if (child && !c && !error->empty()) return nullptr;
      e->children.push_back(c ? c->native() : nullptr);
    }
    // A list cut short by depth still ends, so the core's walk ends too.
    if (e->children.empty() || e->children.back()) e->children.push_back(nullptr);
    n->children = e->children.data();
  }
  return e;
}

ModuleVar *GuestRecords::MirrorVar(uint32_t guest) {
  if (!guest) return nullptr;
  auto inElement = [&]() -> ModuleVar * {
    for (auto &[addr, native] : guestOf_)
      if (native == guest && elements_.find(guest) == elements_.end())
        return const_cast<ModuleVar *>(static_cast<const ModuleVar *>(addr));
    return nullptr;
  };
  auto it = vars_.find(guest);
  if (it != vars_.end()) return &it->second->native;
  if (ModuleVar *v = inElement()) return v;
  if (!machine_->Host(guest, kVarBytes)) {
    machine_->Abort("a variable record at " + HexAddress(guest) + " lies outside guest memory");
    return nullptr;
  }
  auto var = std::make_unique<Var>();
  ReadVar(guest, &var->native);
  guestOf_[&var->native] = guest;
  ModuleVar *native = &var->native;
  vars_[guest] = std::move(var);
  return native;
}

MouseRect *GuestRecords::MirrorMouse(uint32_t guest) {
  if (!guest) return nullptr;
  auto &list = mice_[guest];
  if (!list) list = std::make_unique<MouseList>();
  list->rects.clear();
  for (int i = 0; i <= kMaxListEntries; ++i) {
    uint32_t at = guest + kMouseBytes * uint32_t(i);
    if (!machine_->Host(at, kMouseBytes)) break;
    MouseRect r;
    Get(at, &r.kind, 36);  // kind .. eventId
    r.handler = As<MouseHandler>(Thunk(kMouse, U32(at + 36)));
    r.handlerData = int32_t(U32(at + 40));
    list->rects.push_back(r);
    list->handlers.push_back(U32(at + 36));
    if (r.kind == kMouseEndOfList) break;
  }
  // Past guest memory or the bound: an end the core's walk stops at.
  if (list->rects.empty() || list->rects.back().kind != kMouseEndOfList) list->rects.push_back(MouseRect{});
  list->count = uint32_t(list->rects.size());
  guestOf_[list->rects.data()] = guest;
  return list->rects.data();
}

uint32_t GuestRecords::GuestStorage(void *word) {
  if (!word) return 0;
  if (uint32_t g = machine_->GuestOf(word)) return g;
  auto it = storage_.find(word);
  if (it != storage_.end()) return it->second;
  // Storage the host keeps: the guest stores into a word of its own, and
  // every store goes on to the host's word at once, in order.
  uint32_t g = machine_->Alloc(4);
  if (!g) return 0;
  storage_[word] = g;
  Put(g, word, 4);
  watches_.push_back(machine_->WatchWrites(g, 4, [word, g](uint32_t addr, int width, uint64_t value) {
    // The emulator reports a store before it lands: the word as it will be
    // is the stored bytes over the bytes the store leaves.
    uint8_t bytes[4];
    std::memcpy(bytes, word, 4);
    for (int i = 0; i < width; ++i) {
      int64_t at = int64_t(addr) + i - int64_t(g);
      if (at >= 0 && at < 4) bytes[at] = uint8_t(value >> (8 * i));
    }
    int32_t now;
    std::memcpy(&now, bytes, 4);
    WatchedWords::StoreSeen(static_cast<int32_t *>(word), now);
  }));
  return g;
}

/* ---- Crossings ---------------------------------------------------------------- */

void GuestRecords::VarToGuest(ModuleVar *var, uint32_t guest) {
  // Translated when the host sets it, while it points at live storage: a
  // binding to a gauge since unloaded is left as it was, never followed.
  auto &seen = storageSeen_[var];
  if (seen.first != var->storage) seen = {var->storage, GuestStorage(var->storage)};
  uint32_t storage = seen.second;
  Put(guest + 4, &storage, 4);
  Put(guest + 8, &var->hostWord, 4);
  Put(guest + 12, &var->v, 8);
  Put(guest + 20, var->hostData, 8);
}

void GuestRecords::ToGuest(Element *only) {
  if (only) {
    for (auto &[word, g] : storage_) Put(g, word, 4);
    ElementToGuest(*only);
    return;
  }
  PanelServices *table = static_cast<PanelServices *>(imports_.entries[0].table);
  uint32_t services = 0;
  for (int t = 0; t < 2; ++t)
    if (table == HostServicesTable(t)) services = guestTables[t];
  Put(importsGuest_ + 4, &services, 4);
  Put(headerGuest_ + 48, header_.hostWords, 40);
  for (auto &[word, g] : storage_) Put(g, word, 4);
  for (auto &[guest, e] : elements_) ElementToGuest(*e);
  for (auto &[guest, v] : vars_) VarToGuest(&v->native, guest);
}

void GuestRecords::ElementToGuest(Element &element) {
  Element *e = &element;
  uint32_t guest = e->guest;
  GaugeElement *n = e->native();
  Put(guest + 16, &n->previousX, 8);
  uint32_t previous = n->previous ? GuestOf(n->previous) : 0;
  Put(guest + 36, &previous, 4);
  switch (n->kind) {
    case kStaticImageKind: {
      auto *s = reinterpret_cast<StaticImageElement *>(n);
      uint32_t image = 0;
      if (s->image) {
        if (!e->image) e->image = machine_->Alloc(12);
        Put(e->image, s->image, 12);  // the tag, then the size at byte 4
        image = e->image;
      }
      Put(guest + 60, &image, 4);
      Put(guest + 64, s->hostWords, 16);
      break;
    }
    case kIconKind: VarToGuest(&reinterpret_cast<IconElement *>(n)->source, guest + 60); break;
    case kNeedleKind: {
      auto *d = reinterpret_cast<NeedleElement *>(n);
      VarToGuest(&d->source, guest + 60);
      Put(guest + 124, d->hostWords, 100);
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(n);
      for (int i = 0; i < 3; ++i) VarToGuest(&s->sources[i], guest + 60 + kVarBytes * uint32_t(i));
      Put(guest + 144, s->savedValues, 24);
      uint32_t text = 0;
      if (s->text) {
        uint32_t bytes = uint32_t(TextCapacity(s) + 1 + kTextGuard);
        if (!e->text || e->textBytes != bytes) {
          if (e->text) machine_->Free(e->text);
          e->text = machine_->Alloc(bytes);
          e->textBytes = e->text ? bytes : 0;
        }
        Put(e->text, s->text, e->textBytes);
        text = e->text;
      }
      Put(guest + 184, &text, 4);
      break;
    }
    default: break;
  }
}

void GuestRecords::FromGuest(Element *only) {
  if (only) {
    ElementFromGuest(*only);
    return;
  }
  for (auto &[guest, e] : elements_) ElementFromGuest(*e);
  for (auto &[guest, v] : vars_) ReadVar(guest, &v->native);
  for (auto &[guest, list] : mice_) {
    for (uint32_t i = 0; i < list->count && i < list->rects.size(); ++i) {
      uint32_t at = guest + kMouseBytes * i;
      if (!machine_->Host(at, kMouseBytes)) break;
      MouseRect &r = list->rects[i];
      Get(at, &r.kind, 36);
      uint32_t handler = U32(at + 36);
      if (i >= list->handlers.size()) list->handlers.resize(i + 1, 0);
      if (handler != list->handlers[i]) {
        list->handlers[i] = handler;
        r.handler = As<MouseHandler>(Thunk(kMouse, handler));
      }
    }
  }
}

void GuestRecords::ElementFromGuest(Element &element) {
  Element *e = &element;
  uint32_t guest = e->guest;
  GaugeElement *n = e->native();
  n->imageFlags = U32(guest + 48);
  switch (n->kind) {
    case kIconKind: ReadVar(guest + 60, &reinterpret_cast<IconElement *>(n)->source); break;
    case kNeedleKind: ReadVar(guest + 60, &reinterpret_cast<NeedleElement *>(n)->source); break;
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(n);
      for (int i = 0; i < 3; ++i) ReadVar(guest + 60 + kVarBytes * uint32_t(i), &s->sources[i]);
      if (s->text && e->text) Get(e->text, s->text, e->textBytes);
      uint32_t list = U32(guest + 300);
      if (list != e->highlightsGuest || list) {
        e->highlightsGuest = list;
        e->highlights.clear();
        for (int i = 0; list && i < kMaxListEntries; ++i) {
          HighlightEntry h;
          if (!machine_->Host(list + 12 * uint32_t(i), 12)) {
            Fault("a highlight list at " + HexAddress(list) + " runs outside guest memory");
            break;
          }
          Get(list + 12 * uint32_t(i), &h, 12);
          e->highlights.push_back(h);
          if (h.selector == 0) break;
        }
        if (list && (e->highlights.empty() || e->highlights.back().selector != 0))
          e->highlights.push_back(HighlightEntry{0, -1, -1});
        s->highlights = list ? e->highlights.data() : nullptr;
      }
      break;
    }
    default: break;
  }
}

uint64_t GuestRecords::Enter(Kind kind, uint32_t target, const char *what, const std::vector<uint32_t> &args,
                             void *element) {
  if (dead_) return 0;
  // An element's callback sees its own element current; the rest follows
  // at the end of the routine that evaluates it.
  Element *only = static_cast<Element *>(element);
  Running().push_back(this);
  ToGuest(only);
  GuestMachine::Result result;
  std::string error;
  bool ok = machine_->Call(target, args, kind == kValue || kind == kString, &result, &error);
  FromGuest(only);
  Running().pop_back();
  if (!ok) {
    dead_ = true;
    Fault(std::string(what) + " at " + HexAddress(target) + ": " + error + "; the module runs no more");
    if (machine_->running()) machine_->Abort("a callback of " + module_->path() + " failed");
    return 0;
  }
  if (kind == kValue || kind == kString) {
    uint64_t bits;
    std::memcpy(&bits, &result.st0, 8);
    return bits;
  }
  return result.eax;
}

/* ---- The services, as the guest calls them ------------------------------------ */

struct GuestRecords::Services {
  using Args = GuestMachine::Args;
  static GuestRecords *Caller(GuestMachine &m) {
    if (Running().empty()) {
      m.Abort("a service called while no module runs");
      return nullptr;
    }
    return Running().back();
  }
  static GaugeElement *ElementAt(GuestRecords &r, uint32_t guest) {
    static GaugeElement none{};  // not the gauge's: the core says so
    auto it = r.elements_.find(guest);
    return it == r.elements_.end() ? &none : it->second->native();
  }
  static GaugeHeader *Header(GuestRecords &r, uint32_t guest) {
    static GaugeHeader none{};
    return guest == r.headerGuest_ ? &r.header_ : &none;
  }
  static MouseRect *Mouse(GuestRecords &r, uint32_t guest) {
    static MouseRect none[2]{};
    auto it = r.mice_.find(guest);
    return it == r.mice_.end() ? none : it->second->rects.data();
  }
  static std::string Name(GuestMachine &m, uint32_t guest, bool *ok) {
    std::string name;
    *ok = guest && m.String(guest, &name, 256);
    if (guest && !*ok) m.Abort("a name at " + HexAddress(guest) + " is not a string in guest memory");
    return name;
  }

  /* One service: the guest's words in, the host table's operation called. */
  template <typename F>
  static GuestMachine::StubHandler Op(int table, F call) {
    return [table, call](GuestMachine &m, const Args &a) -> uint32_t {
      GuestRecords *r = Caller(m);
      if (!r) return 0;
      r->FromGuest();
      int32_t result = call(*r, *HostServicesTable(table), m, a);
      r->ToGuest();
      return uint32_t(result);
    };
  }

  static void Make(GuestMachine &m) {
    struct Entry {
      uint32_t offset;
      const char *name;
      int words;
      std::function<GuestMachine::StubHandler(int)> make;
    };
    using S = PanelServices;
    using R = GuestRecords;
    const Entry ops[] = {
        {0x60, "ElementsQuery", 1,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.ElementsQuery(ElementAt(r, a[0])); });
         }},
        {0x64, "ElementsInstall", 2,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) {
             GuestModule *module = GuestModule::AtBase(a[1]);
             return s.ElementsInstall(ElementAt(r, a[0]), module ? static_cast<void *>(module->resources()) : nullptr);
           });
         }},
        {0x68, "ElementsInitialize", 1,
         [](int t) {
           return Op(
               t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.ElementsInitialize(ElementAt(r, a[0])); });
         }},
        {0x6C, "ElementsUpdate", 1,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.ElementsUpdate(ElementAt(r, a[0])); });
         }},
        {0x70, "ElementsGenerate", 2,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) {
             return s.ElementsGenerate(ElementAt(r, a[0]), a[1]);
           });
         }},
        {0x74, "ElementsPlot", 1,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.ElementsPlot(ElementAt(r, a[0])); });
         }},
        {0x7C, "ElementsKill", 1,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.ElementsKill(ElementAt(r, a[0])); });
         }},
        {0x80, "MouseInstall", 3,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) {
             static const ImageSize elsewhere{0, 0};
             const ImageSize *size = &elsewhere;
             Element *root = r.rootList_[0] ? r.elements_[r.GuestOf(r.rootList_[0])].get() : nullptr;
             if (root && root->image && a[2] == root->image + 4 && root->native()->kind == kStaticImageKind) {
               void *record = reinterpret_cast<StaticImageElement *>(root->native())->image;
               if (record) size = reinterpret_cast<const ImageSize *>(static_cast<uint8_t *>(record) + 4);
             }
             return s.MouseInstall(r.MirrorMouse(a[0]), Header(r, a[1]), size);
           });
         }},
        {0x84, "MouseRegister", 2,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) {
             return s.MouseRegister(Mouse(r, a[0]), Header(r, a[1]));
           });
         }},
        {0x88, "MouseUnregister", 2,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) {
             return s.MouseUnregister(Mouse(r, a[0]), Header(r, a[1]));
           });
         }},
        {0x8C, "TogglePanelWindow", 1,
         [](int t) {
           return Op(t, [](R &, S &s, GuestMachine &, const Args &a) { return s.TogglePanelWindow(int32_t(a[0])); });
         }},
        {0x90, "SendKeyEvent", 2,
         [](int t) {
           return Op(t, [](R &, S &s, GuestMachine &, const Args &a) { return s.SendKeyEvent(a[0], a[1]); });
         }},
        {0x94, "RegisterNamedVar", 3,
         [](int t) {
           return Op(t, [](R &, S &s, GuestMachine &m, const Args &a) {
             bool ok;
             std::string name = Name(m, a[2], &ok);
             void *storage = a[0] ? m.Host(a[0], 4) : nullptr;
             if (a[0] && !storage)
               m.Abort("RegisterNamedVar's storage at " + HexAddress(a[0]) + " is outside guest memory");
             return s.RegisterNamedVar(storage, int32_t(a[1]), ok ? name.c_str() : nullptr);
           });
         }},
        {0x98, "BindTokenVar", 1,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.BindTokenVar(r.MirrorVar(a[0])); });
         }},
        {0x9C, "BindNamedVar", 2,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &m, const Args &a) {
             bool ok;
             std::string name = Name(m, a[1], &ok);
             return s.BindNamedVar(r.MirrorVar(a[0]), ok ? name.c_str() : nullptr);
           });
         }},
        {0xA0, "ReadVar", 1,
         [](int t) {
           return Op(t, [](R &r, S &s, GuestMachine &, const Args &a) { return s.ReadVar(r.MirrorVar(a[0])); });
         }},
        {0xA4, "UnregisterNamedVar", 1,
         [](int t) {
           return Op(t, [](R &, S &s, GuestMachine &m, const Args &a) {
             bool ok;
             std::string name = Name(m, a[0], &ok);
             return s.UnregisterNamedVar(ok ? name.c_str() : nullptr);
           });
         }},
    };
    for (int t = 0; t < 2; ++t) {
      guestTables[t] = m.AllocReadOnly(sizeof(uint32_t) * 0x2A);
      for (const Entry &e : ops) {
        uint32_t stub = m.AddStub(e.name, e.words, e.make(t));
        std::memcpy(m.Host(guestTables[t] + e.offset, 4), &stub, 4);
      }
    }
  }
};

/* ---- Loading ------------------------------------------------------------------- */

std::unique_ptr<GuestRecords> GuestRecords::Open(std::unique_ptr<GuestModule> module, std::string *error) {
  static GuestMachine *servicesMadeFor = nullptr;
  if (servicesMadeFor != &module->machine()) {
    servicesMadeFor = &module->machine();
    Services::Make(module->machine());
  }
  std::unique_ptr<GuestRecords> r(new GuestRecords);
  r->machine_ = &module->machine();
  r->module_ = std::move(module);
  // A routine left without its thunk would be a null the core calls: such
  // a module is refused.
  if (!r->Build(error) || !r->outOfThunks_.empty()) {
    *error = r->module_->path() + ": " + (r->outOfThunks_.empty() ? *error : r->outOfThunks_);
    return nullptr;
  }
  return r;
}

bool GuestRecords::Build(std::string *error) {
  linkageGuest_ = module_->Export("Linkage");
  importsGuest_ = module_->Export("ImportTable");
  if (!linkageGuest_ || !importsGuest_) {
    *error = "does not export both Linkage and ImportTable";
    return false;
  }
  if (!machine_->Host(linkageGuest_, kLinkageBytes32) || !machine_->Host(importsGuest_, kImportTableBytes32)) {
    *error = "Linkage or ImportTable lies outside the image";
    return false;
  }
  guestOf_[&linkage_] = linkageGuest_;
  guestOf_[&imports_] = importsGuest_;
  for (int i = 0; i < 2; ++i) {
    imports_.entries[i].id = int32_t(U32(importsGuest_ + 8 * uint32_t(i)));
    // Whatever the module declared, as the core would see it: null or not.
    imports_.entries[i].table = U32(importsGuest_ + 8 * uint32_t(i) + 4) ? &imports_ : nullptr;
  }
  linkage_.moduleId = int32_t(U32(linkageGuest_));
  linkage_.init = As<ModuleHook>(Thunk(kVoid, U32(linkageGuest_ + 4), nullptr, "init"));
  linkage_.deinit = As<ModuleHook>(Thunk(kVoid, U32(linkageGuest_ + 8), nullptr, "deinit"));
  Get(linkageGuest_ + 12, &linkage_.flags, 12);
  headerGuest_ = U32(linkageGuest_ + 24);
  uint32_t second = U32(linkageGuest_ + 28);
  linkage_.gauges[1] = second ? &header_ : nullptr;  // the core reports a second gauge
  if (!headerGuest_) return true;                    // the core reports the empty list
  if (!machine_->Host(headerGuest_, 88)) {
    *error = "the gauge header at " + HexAddress(headerGuest_) + " lies outside guest memory";
    return false;
  }
  linkage_.gauges[0] = &header_;
  guestOf_[&header_] = headerGuest_;
  header_.version = int32_t(U32(headerGuest_));
  if (uint32_t name = U32(headerGuest_ + 4)) {
    if (!machine_->String(name, &headerName_, 256)) {
      *error = "the gauge's name at " + HexAddress(name) + " is not a string in guest memory";
      return false;
    }
    header_.name = headerName_.c_str();
  }
  header_.query = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + 12), nullptr, "query"));
  header_.install = As<GaugeInstallRoutine>(Thunk(kPointer, U32(headerGuest_ + 16), nullptr, "install"));
  header_.initialize = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + 20), nullptr, "initialize"));
  header_.update = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + 24), nullptr, "update"));
  header_.generate = As<GaugeGenerateRoutine>(Thunk(kWord, U32(headerGuest_ + 28), nullptr, "generate"));
  header_.draw = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + 32), nullptr, "draw"));
  header_.kill = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + 36), nullptr, "kill"));
  header_.reserved = int32_t(U32(headerGuest_ + 40));
  header_.defaultSize = int32_t(U32(headerGuest_ + 44));
  if (uint32_t list = U32(headerGuest_ + 8)) {
    if (!machine_->Host(list, 8)) {
      *error = "the element list at " + HexAddress(list) + " lies outside guest memory";
      return false;
    }
    uint32_t root = U32(list);
    if (root) {
      Element *e = MirrorElement(root, 0, error);
      if (!e) return false;
      rootList_[0] = e->native();
    }
    rootList_[1] = U32(list + 4) ? rootList_[0] : nullptr;  // the core reports a second root
    header_.elements = rootList_;
  }
  return true;
}

GuestRecords::~GuestRecords() {
  for (auto &kind : slots)
    for (Slot &s : kind)
      if (s.owner == this) s = Slot{};
  if (machine_) {
    for (int id : watches_) machine_->Unwatch(id);
    for (auto &[word, g] : storage_) machine_->Free(g);
    for (auto &[guest, e] : elements_) {
      if (e->text) machine_->Free(e->text);
      if (e->image) machine_->Free(e->image);
    }
  }
}
