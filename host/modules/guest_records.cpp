/* guest_records.cpp - native mirrors of a guest module's records, the
 * thunks that run its functions, and the services table it calls. */
#include "guest_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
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
 * so their number is fixed when the host is built (guest_budgets.h). */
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

/* The guest's records are in the 32-bit layout of gauge.h, whose offsets
 * and sizes GAUGE_AT32 and GAUGE_BYTES32 name. */
const uint32_t kVarBytes = GAUGE_BYTES32(ModuleVar), kMouseBytes = GAUGE_BYTES32(MouseRect);
const uint32_t kHeaderBytes = GAUGE_BYTES32(GaugeHeader), kPointerBytes32 = 4;
/* The host's image record: a tag word, then the ImageSize. */
const uint32_t kImageRecordBytes = 4 + sizeof(ImageSize);

/* Copies between a native field and a guest record's bytes found before;
 * a record no longer in guest memory reads as zeros and takes no store. */
/* Whether the mirror's entries hold what the last read left in the fields
 * a read writes (kind .. eventId, handler): the padding between them is
 * nobody's. */
bool SameAsRead(const std::vector<MouseRect> &rects, const std::vector<MouseRect> &read) {
  if (rects.size() != read.size()) return false;
  for (size_t i = 0; i < rects.size(); ++i)
    if (std::memcmp(&rects[i].kind, &read[i].kind, GAUGE_AT32(MouseRect, handler)) != 0 ||
        rects[i].handler != read[i].handler)
      return false;
  return true;
}

void Out(uint8_t *record, uint32_t offset, const void *from, uint32_t bytes) {
  if (record) std::memcpy(record + offset, from, bytes);
}
void In(const uint8_t *record, uint32_t offset, void *to, uint32_t bytes) {
  if (record)
    std::memcpy(to, record + offset, bytes);
  else
    std::memset(to, 0, bytes);
}

}  // namespace

/* A host word's guest word, as a variable's storage was last translated. */
struct GuestRecords::StorageSeen {
  void *storage = nullptr;
  uint32_t guest = 0;
};

/* Each record keeps the host address of its guest bytes, found when it is
 * mirrored (and again after an image is unmapped): a crossing copies
 * fields with no look-up. Null when the bytes left guest memory. */
struct GuestRecords::Element {
  uint32_t guest = 0;
  uint32_t guestBytes = 0;  // the record's size in the guest, by its kind
  uint8_t *at = nullptr;
  StorageSeen seen[3];          // its source variables' storage
  std::vector<uint64_t> bytes;  // the native record, 8-byte aligned
  GaugeElement *native() { return reinterpret_cast<GaugeElement *>(bytes.data()); }
  std::vector<GaugeElement *> children;
  std::vector<FailureRecord> failures;
  std::vector<NonlinearityPoint> scale;
  std::vector<HighlightEntry> highlights;
  uint32_t highlightsGuest = 0;
  std::vector<uint8_t> highlightsRead;  // the guest's entries as last read, when they ended well
  uint32_t image = 0;                   // the guest's copy of the host's image record
  uint32_t text = 0, textBytes = 0;     // the guest's copy of the host's text buffer
  uint8_t *imageAt = nullptr, *textAt = nullptr;
  const GaugeElement *previous = nullptr;  // the host's previous element, as last found
  uint32_t previousGuest = 0;              // and its guest address
};

struct GuestRecords::Var {
  ModuleVar native{};
  uint32_t guest = 0;
  uint8_t *at = nullptr;
  StorageSeen seen;
};

struct GuestRecords::MouseList {
  std::vector<MouseRect> rects;
  std::vector<uint32_t> handlers;  // the guest's, as last thunked
  uint32_t count = 0;              // guest entries mirrored
  /* The guest's entries as last read whole, and the mirror as that read
   * left it: while neither changed, a read has nothing to do. */
  std::vector<uint8_t> guestRead;
  std::vector<MouseRect> rectsRead;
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
  uint32_t guestBytes = kind == kStaticImageKind ? GAUGE_BYTES32(StaticImageElement)
                        : kind == kNeedleKind    ? GAUGE_BYTES32(NeedleElement)
                        : kind == kStringKind    ? GAUGE_BYTES32(StringElement)
                        : kind == kIconKind      ? GAUGE_BYTES32(IconElement)
                                                 : GAUGE_BYTES32(GaugeElement);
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
  elementList_.clear();
  e->guest = guest;
  e->guestBytes = guestBytes;
  e->at = machine_->Host(guest, guestBytes);
  e->bytes.assign((nativeBytes + 7) / 8, 0);
  GaugeElement *n = e->native();
  guestOf_[n] = guest;
  n->kind = int32_t(kind);
  Get(guest + GAUGE_AT32(GaugeElement, bitmapId), &n->bitmapId, 4);
  // x, y, previousX, previousY, offsetX, offsetY
  Get(guest + GAUGE_AT32(GaugeElement, x), &n->x, GAUGE_AT32(GaugeElement, header) - GAUGE_AT32(GaugeElement, x));
  n->header = U32(guest + GAUGE_AT32(GaugeElement, header)) == headerGuest_ ? &header_ : nullptr;
  n->imageFlags = U32(guest + GAUGE_AT32(GaugeElement, imageFlags));
  n->specialFlags = U32(guest + GAUGE_AT32(GaugeElement, specialFlags));
  n->reserved = int32_t(U32(guest + GAUGE_AT32(GaugeElement, reserved)));

  if (uint32_t list = U32(guest + GAUGE_AT32(GaugeElement, failures))) {
    const uint32_t size = GAUGE_BYTES32(FailureRecord);
    for (int i = 0; i < kMaxListEntries; ++i) {
      FailureRecord f;
      if (!machine_->Host(list + size * uint32_t(i), size)) {
        *error = "the failure list at " + HexAddress(list) + " runs outside guest memory";
        return nullptr;
      }
      Get(list + size * uint32_t(i), &f, size);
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
      mirrorVar(&c->source, guest + GAUGE_AT32(IconElement, source));
      c->callback = As<ValueCallback>(Thunk(kValue, U32(guest + GAUGE_AT32(IconElement, callback)), e));
      Get(guest + GAUGE_AT32(IconElement, zero1), c->zero1, sizeof c->zero1);
      c->stateCount = int32_t(U32(guest + GAUGE_AT32(IconElement, stateCount)));
      Get(guest + GAUGE_AT32(IconElement, zero2), c->zero2, sizeof c->zero2);
      break;
    }
    case kNeedleKind: {
      auto *d = reinterpret_cast<NeedleElement *>(n);
      mirrorVar(&d->source, guest + GAUGE_AT32(NeedleElement, source));
      d->callback = As<ValueCallback>(Thunk(kValue, U32(guest + GAUGE_AT32(NeedleElement, callback)), e));
      Get(guest + GAUGE_AT32(NeedleElement, zero1), d->zero1, sizeof d->zero1);
      Get(guest + GAUGE_AT32(NeedleElement, axisX), &d->axisX, 8);  // axisX, axisY
      d->scaleCount = int32_t(U32(guest + GAUGE_AT32(NeedleElement, scaleCount)));
      d->motion = int32_t(U32(guest + GAUGE_AT32(NeedleElement, motion)));
      if (uint32_t scale = U32(guest + GAUGE_AT32(NeedleElement, scale))) {
        const uint32_t size = GAUGE_BYTES32(NonlinearityPoint);
        uint32_t count = d->scaleCount > 0 && d->scaleCount <= kMaxListEntries ? uint32_t(d->scaleCount) : 0;
        if (!machine_->Host(scale, size * count + 1)) {
          *error = "a needle's scale table at " + HexAddress(scale) + " runs outside guest memory";
          return nullptr;
        }
        e->scale.resize(count + 1);
        for (uint32_t i = 0; i < count; ++i) Get(scale + size * i, &e->scale[i], size);
        d->scale = e->scale.data();
        if (!count) d->scaleCount = 0;  // the core reports the unusable table
      }
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(n);
      for (int i = 0; i < 3; ++i) {
        mirrorVar(&s->sources[i], guest + GAUGE_AT32(StringElement, sources) + kVarBytes * uint32_t(i));
        uint32_t callback = guest + GAUGE_AT32(StringElement, sourceCallbacks) + kPointerBytes32 * uint32_t(i);
        s->sourceCallbacks[i] = As<ValueCallback>(Thunk(kValue, U32(callback), e));
      }
      s->callback = As<StringCallback>(Thunk(kString, U32(guest + GAUGE_AT32(StringElement, callback)), e));
      s->zero1 = int32_t(U32(guest + GAUGE_AT32(StringElement, zero1)));
      Get(guest + GAUGE_AT32(StringElement, boxWidth), &s->boxWidth, 8);  // width, height
      Get(guest + GAUGE_AT32(StringElement, zero2), s->zero2, sizeof s->zero2);
      Get(guest + GAUGE_AT32(StringElement, textColour), &s->textColour, 12);  // text, background, highlight
      Get(guest + GAUGE_AT32(StringElement, zero3), s->zero3, sizeof s->zero3);
      Get(guest + GAUGE_AT32(StringElement, fontFace), s->fontFace, sizeof s->fontFace);
      Get(guest + GAUGE_AT32(StringElement, fontWeight), &s->fontWeight, 16);  // weight, charset, format flags, length
      s->zero4 = int32_t(U32(guest + GAUGE_AT32(StringElement, zero4)));
      Get(guest + GAUGE_AT32(StringElement, zero5), s->zero5, sizeof s->zero5);
      break;
    }
    default: break;
  }
  if (uint32_t list = U32(guest + GAUGE_AT32(GaugeElement, children))) {
    std::vector<uint32_t> guests;
    for (int i = 0; i < kMaxListEntries; ++i) {
      if (!machine_->Host(list + kPointerBytes32 * uint32_t(i), kPointerBytes32)) {
        *error = "a child list at " + HexAddress(list) + " runs outside guest memory";
        return nullptr;
      }
      uint32_t child = U32(list + kPointerBytes32 * uint32_t(i));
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
  var->guest = guest;
  var->at = machine_->Host(guest, kVarBytes);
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
    Get(at, &r.kind, GAUGE_AT32(MouseRect, handler));  // kind .. eventId
    r.handler = As<MouseHandler>(Thunk(kMouse, U32(at + GAUGE_AT32(MouseRect, handler))));
    r.handlerData = int32_t(U32(at + GAUGE_AT32(MouseRect, handlerData)));
    list->rects.push_back(r);
    list->handlers.push_back(U32(at + GAUGE_AT32(MouseRect, handler)));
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
  uint32_t g = machine_->AllocWatchable(4);
  if (!g) return 0;
  storage_[word] = g;
  storageWords_.push_back(StorageWord{word, machine_->Host(g, 4)});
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

const std::vector<GuestRecords::Element *> &GuestRecords::ElementList() {
  if (elementList_.size() != elements_.size()) {
    elementList_.clear();
    for (auto &[guest, e] : elements_) elementList_.push_back(e.get());
  }
  return elementList_;
}

void GuestRecords::KeepPointers() {
  if (machine_->unmaps() == unmapsSeen_) return;
  unmapsSeen_ = machine_->unmaps();
  importsAt_ = machine_->Host(importsGuest_, kImportTableBytes32);
  headerAt_ = headerGuest_ ? machine_->Host(headerGuest_, kHeaderBytes) : nullptr;
  for (auto &[guest, e] : elements_) FindPointers(*e);
  for (auto &[guest, v] : vars_) v->at = machine_->Host(guest, kVarBytes);
}

void GuestRecords::FindPointers(Element &e) {
  e.at = machine_->Host(e.guest, e.guestBytes);
  e.imageAt = e.image ? machine_->Host(e.image, kImageRecordBytes) : nullptr;
  e.textAt = e.text ? machine_->Host(e.text, e.textBytes) : nullptr;
}

void GuestRecords::StorageToGuest() {
  for (const StorageWord &w : storageWords_) Out(w.guest, 0, w.word, 4);
}

void GuestRecords::VarToGuest(ModuleVar *var, StorageSeen &seen, uint8_t *at) {
  // Translated when the host sets it, while it points at live storage: a
  // binding to a gauge since unloaded is left as it was, never followed.
  if (seen.storage != var->storage) seen = {var->storage, GuestStorage(var->storage)};
  Out(at, GAUGE_AT32(ModuleVar, storage), &seen.guest, 4);
  Out(at, GAUGE_AT32(ModuleVar, hostWord), &var->hostWord, 4);
  Out(at, GAUGE_AT32(ModuleVar, v), &var->v, sizeof var->v);
  Out(at, GAUGE_AT32(ModuleVar, hostData), var->hostData, sizeof var->hostData);
}

GuestRecords::Crossing GuestRecords::ServiceReach(Reach reach, uint32_t firstArg) {
  if (reach != Reach::kVar) return Crossing{reach};
  // A variable not mirrored yet is read afresh by the service; one inside
  // an element is the element's: both cross with every record.
  auto it = vars_.find(firstArg);
  return it == vars_.end() ? Crossing{Reach::kAll} : Crossing{Reach::kVar, nullptr, it->second.get()};
}

void GuestRecords::ToGuest(const Crossing &c) {
  KeepPointers();
  switch (c.reach) {
    case Reach::kElement:
      StorageToGuest();
      ElementToGuest(*c.element);
      return;
    case Reach::kElements:
      StorageToGuest();
      for (Element *e : ElementList()) ElementToGuest(*e);
      return;
    case Reach::kVar:
      StorageToGuest();
      VarToGuest(&c.var->native, c.var->seen, c.var->at);
      return;
    case Reach::kAll: break;
  }
  PanelServices *table = static_cast<PanelServices *>(imports_.entries[0].table);
  uint32_t services = 0;
  for (int t = 0; t < 2; ++t)
    if (table == HostServicesTable(t)) services = guestTables[t];
  Out(importsAt_, GAUGE_AT32(ImportEntry, table), &services, 4);
  Out(headerAt_, GAUGE_AT32(GaugeHeader, hostWords), header_.hostWords, sizeof header_.hostWords);
  StorageToGuest();
  for (Element *e : ElementList()) ElementToGuest(*e);
  for (auto &[guest, v] : vars_) VarToGuest(&v->native, v->seen, v->at);
}

void GuestRecords::ElementToGuest(Element &element) {
  Element *e = &element;
  uint8_t *at = e->at;
  GaugeElement *n = e->native();
  Out(at, GAUGE_AT32(GaugeElement, previousX), &n->previousX, 8);  // previousX, previousY
  // A mirror's guest address never changes: found again only when the
  // host points elsewhere, or when it was not found.
  if (n->previous != e->previous || (n->previous && !e->previousGuest)) {
    e->previous = n->previous;
    e->previousGuest = n->previous ? GuestOf(n->previous) : 0;
  }
  Out(at, GAUGE_AT32(GaugeElement, previous), &e->previousGuest, 4);
  switch (n->kind) {
    case kStaticImageKind: {
      auto *s = reinterpret_cast<StaticImageElement *>(n);
      uint32_t image = 0;
      if (s->image) {
        if (!e->image) {
          e->image = machine_->Alloc(kImageRecordBytes);
          e->imageAt = e->image ? machine_->Host(e->image, kImageRecordBytes) : nullptr;
        }
        Out(e->imageAt, 0, s->image, kImageRecordBytes);
        image = e->image;
      }
      Out(at, GAUGE_AT32(StaticImageElement, image), &image, 4);
      Out(at, GAUGE_AT32(StaticImageElement, hostWords), s->hostWords, sizeof s->hostWords);
      break;
    }
    case kIconKind:
      VarToGuest(&reinterpret_cast<IconElement *>(n)->source, e->seen[0],
                 at ? at + GAUGE_AT32(IconElement, source) : nullptr);
      break;
    case kNeedleKind: {
      auto *d = reinterpret_cast<NeedleElement *>(n);
      VarToGuest(&d->source, e->seen[0], at ? at + GAUGE_AT32(NeedleElement, source) : nullptr);
      Out(at, GAUGE_AT32(NeedleElement, hostWords), d->hostWords, sizeof d->hostWords);
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(n);
      for (int i = 0; i < 3; ++i)
        VarToGuest(&s->sources[i], e->seen[i],
                   at ? at + GAUGE_AT32(StringElement, sources) + kVarBytes * uint32_t(i) : nullptr);
      Out(at, GAUGE_AT32(StringElement, savedValues), s->savedValues, sizeof s->savedValues);
      uint32_t text = 0;
      if (s->text) {
        uint32_t bytes = uint32_t(TextCapacity(s) + 1 + kTextGuard);
        if (!e->text || e->textBytes != bytes) {
          if (e->text) machine_->Free(e->text);
          e->text = machine_->Alloc(bytes);
          e->textBytes = e->text ? bytes : 0;
          e->textAt = e->text ? machine_->Host(e->text, bytes) : nullptr;
        }
        Out(e->textAt, 0, s->text, e->textBytes);
        text = e->text;
      }
      Out(at, GAUGE_AT32(StringElement, text), &text, 4);
      break;
    }
    default: break;
  }
}

void GuestRecords::FromGuest(const Crossing &c) {
  KeepPointers();
  switch (c.reach) {
    case Reach::kElement: ElementFromGuest(*c.element); return;
    case Reach::kElements:
      for (Element *e : ElementList()) ElementFromGuest(*e);
      return;
    case Reach::kVar: In(c.var->at, 0, &c.var->native.token, 4); return;
    case Reach::kAll: break;
  }
  for (Element *e : ElementList()) ElementFromGuest(*e);
  for (auto &[guest, v] : vars_) In(v->at, 0, &v->native.token, 4);
  MiceFromGuest();
}

void GuestRecords::MiceFromGuest() {
  for (auto &[guest, list] : mice_) {
    uint32_t count = std::min(list->count, uint32_t(list->rects.size()));
    // One look-up for a list wholly in guest memory; else entry by entry,
    // up to the first that is not.
    const uint8_t *whole = machine_->Host(guest, kMouseBytes * count);
    const size_t guestBytes = size_t(kMouseBytes) * count;
    if (whole && list->guestRead.size() == guestBytes && std::memcmp(list->guestRead.data(), whole, guestBytes) == 0 &&
        SameAsRead(list->rects, list->rectsRead))
      continue;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t *at = whole ? whole + kMouseBytes * i : machine_->Host(guest + kMouseBytes * i, kMouseBytes);
      if (!at) break;
      MouseRect &r = list->rects[i];
      In(at, 0, &r.kind, GAUGE_AT32(MouseRect, handler));  // kind .. eventId
      uint32_t handler;
      In(at, GAUGE_AT32(MouseRect, handler), &handler, 4);
      if (i >= list->handlers.size()) list->handlers.resize(i + 1, 0);
      if (handler != list->handlers[i]) {
        list->handlers[i] = handler;
        r.handler = As<MouseHandler>(Thunk(kMouse, handler));
      }
    }
    if (whole) {
      list->guestRead.assign(whole, whole + guestBytes);
      list->rectsRead = list->rects;
    } else {
      list->guestRead.clear();
    }
  }
}

void GuestRecords::ElementFromGuest(Element &element) {
  Element *e = &element;
  const uint8_t *at = e->at;
  GaugeElement *n = e->native();
  In(at, GAUGE_AT32(GaugeElement, imageFlags), &n->imageFlags, 4);
  switch (n->kind) {
    case kIconKind:
      In(at, GAUGE_AT32(IconElement, source), &reinterpret_cast<IconElement *>(n)->source.token, 4);
      break;
    case kNeedleKind:
      In(at, GAUGE_AT32(NeedleElement, source), &reinterpret_cast<NeedleElement *>(n)->source.token, 4);
      break;
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(n);
      for (int i = 0; i < 3; ++i)
        In(at, GAUGE_AT32(StringElement, sources) + kVarBytes * uint32_t(i), &s->sources[i].token, 4);
      if (s->text && e->text) In(e->textAt, 0, s->text, e->textBytes);
      uint32_t list = 0;
      In(at, GAUGE_AT32(StringElement, highlights), &list, 4);
      if (list != e->highlightsGuest || list) HighlightsFromGuest(*e, s, list);
      break;
    }
    default: break;
  }
}

void GuestRecords::HighlightsFromGuest(Element &e, StringElement *s, uint32_t list) {
  const uint32_t size = GAUGE_BYTES32(HighlightEntry);
  uint32_t available = 0;
  const uint8_t *from = list ? machine_->HostFrom(list, &available) : nullptr;
  // The same list as last read whole, byte for byte up to its end: nothing
  // to do. The list is the module's to change at any time, so it is
  // compared at every crossing.
  if (list && list == e.highlightsGuest && !e.highlightsRead.empty() && available >= e.highlightsRead.size() &&
      std::memcmp(e.highlightsRead.data(), from, e.highlightsRead.size()) == 0)
    return;
  // The entries up to the one that ends the list, or up to the bound.
  uint32_t count = 0;
  bool ended = false;
  while (list && count < uint32_t(kMaxListEntries) && available / size > count) {
    HighlightEntry h;
    std::memcpy(&h, from + size * count++, size);
    if (h.selector == 0) {
      ended = true;
      break;
    }
  }
  const bool whole = ended || count == uint32_t(kMaxListEntries);
  e.highlightsGuest = list;
  e.highlights.clear();
  e.highlightsRead.clear();
  for (uint32_t i = 0; i < count; ++i) {
    HighlightEntry h;
    std::memcpy(&h, from + size * i, size);
    e.highlights.push_back(h);
  }
  if (list && !whole) Fault("a highlight list at " + HexAddress(list) + " runs outside guest memory");
  if (whole && list) e.highlightsRead.assign(from, from + size_t(size) * count);
  if (list && (e.highlights.empty() || e.highlights.back().selector != 0))
    e.highlights.push_back(HighlightEntry{0, -1, -1});
  s->highlights = list ? e.highlights.data() : nullptr;
}

uint64_t GuestRecords::Enter(Kind kind, uint32_t target, const char *what, std::initializer_list<uint32_t> args,
                             void *element) {
  if (dead_) return 0;
  // An element's callback sees its own element current; the rest follows
  // at the end of the routine that evaluates it.
  Element *only = static_cast<Element *>(element);
  const Crossing crossing = only ? Crossing{Reach::kElement, only} : Crossing{Reach::kAll};
  Running().push_back(this);
  ToGuest(crossing);
  GuestMachine::Result result;
  std::string error;
  bool ok = machine_->Call(target, args, kind == kValue || kind == kString, &result, &error);
  FromGuest(crossing);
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

namespace {
/* Whether two operations of the services table are one (their fields'
 * types may differ). */
template <auto A, auto B>
constexpr bool kSameOp = false;
template <auto A>
constexpr bool kSameOp<A, A> = true;
}  // namespace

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

  /* A service's guest word `i` as the host's operation takes an argument
   * of type T. Words that name records become their mirrors; three
   * operations take an argument no type tells apart. */
  template <auto Op, typename T>
  static T Argument(GuestRecords &r, GuestMachine &m, const Args &a, int i, std::string *text) {
    const uint32_t w = a[i];
    if constexpr (kSameOp<Op, &PanelServices::ElementsInstall> && std::is_same_v<T, void *>) {
      GuestModule *module = GuestModule::AtBase(w);
      return module ? static_cast<void *>(module->resources()) : nullptr;
    } else if constexpr (kSameOp<Op, &PanelServices::RegisterNamedVar> && std::is_same_v<T, void *>) {
      void *storage = w ? m.Host(w, 4) : nullptr;
      if (w && !storage) m.Abort("RegisterNamedVar's storage at " + HexAddress(w) + " is outside guest memory");
      return storage;
    } else if constexpr (kSameOp<Op, &PanelServices::MouseInstall> && std::is_same_v<T, MouseRect *>) {
      return r.MirrorMouse(w);  // read afresh: the list the host keeps from now on
    } else if constexpr (std::is_same_v<T, const ImageSize *>) {
      // The root image's size, when the word is its guest record + 4.
      static const ImageSize elsewhere{0, 0};
      Element *root = r.rootList_[0] ? r.elements_[r.GuestOf(r.rootList_[0])].get() : nullptr;
      if (root && root->image && w == root->image + 4 && root->native()->kind == kStaticImageKind) {
        void *record = reinterpret_cast<StaticImageElement *>(root->native())->image;
        if (record) return reinterpret_cast<const ImageSize *>(static_cast<uint8_t *>(record) + 4);
      }
      return &elsewhere;
    } else if constexpr (std::is_same_v<T, MouseRect *>) {
      return Mouse(r, w);
    } else if constexpr (std::is_same_v<T, GaugeElement *>) {
      return ElementAt(r, w);
    } else if constexpr (std::is_same_v<T, GaugeHeader *>) {
      return Header(r, w);
    } else if constexpr (std::is_same_v<T, ModuleVar *>) {
      return r.MirrorVar(w);
    } else if constexpr (std::is_same_v<T, const char *>) {
      bool ok;
      *text = Name(m, w, &ok);
      return ok ? text->c_str() : nullptr;
    } else {
      static_assert(std::is_integral_v<T>, "a service argument with no guest form");
      return T(w);
    }
  }

  /* What a service's guest call crosses with, by what it works on: the
   * element services work on the element tree (and call its callbacks,
   * which cross with their own element), the variable services on their
   * variable; the rest, called at install or on a click, cross with all. */
  template <typename First>
  static constexpr Reach ReachOf() {
    return std::is_same_v<First, GaugeElement *> ? Reach::kElements
           : std::is_same_v<First, ModuleVar *>  ? Reach::kVar
                                                 : Reach::kAll;
  }

  /* An operation's form, read from its field's type: the host's argument
   * types, one guest word each. */
  template <typename Field>
  struct Form;
  template <typename... A>
  struct Form<int32_t (*PanelServices::*)(A...)> {
    static constexpr int kWords = int(sizeof...(A));
    using First = std::tuple_element_t<0, std::tuple<A...>>;
    /* The stub of operation Op of host table `table`: the guest's words
     * in, the records it may touch crossing both ways around it. */
    template <auto Op, size_t... I>
    static GuestMachine::StubHandler Stub(int table, std::index_sequence<I...>) {
      return [table](GuestMachine &m, const Args &a) -> uint32_t {
        GuestRecords *r = Caller(m);
        if (!r) return 0;
        r->FromGuest(r->ServiceReach(ReachOf<First>(), a[0]));
        std::string texts[sizeof...(A)];
        // Braces: the words are read first to last.
        std::tuple<A...> args{Argument<Op, A>(*r, m, a, int(I), &texts[I])...};
        int32_t result = std::apply(HostServicesTable(table)->*Op, args);
        r->ToGuest(r->ServiceReach(ReachOf<First>(), a[0]));
        return uint32_t(result);
      };
    }
  };
  template <auto Op>
  static GuestMachine::StubHandler Stub(int table) {
    using F = Form<decltype(Op)>;
    return F::template Stub<Op>(table, std::make_index_sequence<size_t(F::kWords)>());
  }

  static void Make(GuestMachine &m) {
    struct Entry {
      uint32_t offset;
      const char *name;
      int words;
      GuestMachine::StubHandler stub[2];
    };
#define GUEST_SERVICE(op, offset)                   \
  Entry{offset,                                     \
        #op,                                        \
        Form<decltype(&PanelServices::op)>::kWords, \
        {Stub<&PanelServices::op>(0), Stub<&PanelServices::op>(1)}},
    const Entry ops[] = {GAUGE_PANEL_SERVICES(GUEST_SERVICE)};
#undef GUEST_SERVICE
    uint32_t tableBytes = 0;
    for (const Entry &e : ops) tableBytes = std::max(tableBytes, e.offset + uint32_t(sizeof(uint32_t)));
    for (int t = 0; t < 2; ++t) {
      guestTables[t] = m.AllocReadOnly(tableBytes);
      for (const Entry &e : ops) {
        uint32_t stub = m.AddStub(e.name, e.words, e.stub[t]);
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
  importsAt_ = machine_->Host(importsGuest_, kImportTableBytes32);
  unmapsSeen_ = machine_->unmaps();
  guestOf_[&linkage_] = linkageGuest_;
  guestOf_[&imports_] = importsGuest_;
  for (int i = 0; i < 2; ++i) {
    uint32_t entry = importsGuest_ + GAUGE_BYTES32(ImportEntry) * uint32_t(i);
    imports_.entries[i].id = int32_t(U32(entry + GAUGE_AT32(ImportEntry, id)));
    // Whatever the module declared, as the core would see it: null or not.
    imports_.entries[i].table = U32(entry + GAUGE_AT32(ImportEntry, table)) ? &imports_ : nullptr;
  }
  linkage_.moduleId = int32_t(U32(linkageGuest_ + GAUGE_AT32(GaugeLinkage, moduleId)));
  linkage_.init = As<ModuleHook>(Thunk(kVoid, U32(linkageGuest_ + GAUGE_AT32(GaugeLinkage, init)), nullptr, "init"));
  linkage_.deinit =
      As<ModuleHook>(Thunk(kVoid, U32(linkageGuest_ + GAUGE_AT32(GaugeLinkage, deinit)), nullptr, "deinit"));
  Get(linkageGuest_ + GAUGE_AT32(GaugeLinkage, flags), &linkage_.flags, 12);  // flags, priority, version
  headerGuest_ = U32(linkageGuest_ + GAUGE_AT32(GaugeLinkage, gauges));
  uint32_t second = U32(linkageGuest_ + GAUGE_AT32(GaugeLinkage, gauges) + kPointerBytes32);
  linkage_.gauges[1] = second ? &header_ : nullptr;  // the core reports a second gauge
  if (!headerGuest_) return true;                    // the core reports the empty list
  if (!machine_->Host(headerGuest_, kHeaderBytes)) {
    *error = "the gauge header at " + HexAddress(headerGuest_) + " lies outside guest memory";
    return false;
  }
  linkage_.gauges[0] = &header_;
  headerAt_ = machine_->Host(headerGuest_, kHeaderBytes);
  guestOf_[&header_] = headerGuest_;
  header_.version = int32_t(U32(headerGuest_ + GAUGE_AT32(GaugeHeader, version)));
  if (uint32_t name = U32(headerGuest_ + GAUGE_AT32(GaugeHeader, name))) {
    if (!machine_->String(name, &headerName_, 256)) {
      *error = "the gauge's name at " + HexAddress(name) + " is not a string in guest memory";
      return false;
    }
    header_.name = headerName_.c_str();
  }
  header_.query = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, query)), nullptr, "query"));
  header_.install = As<GaugeInstallRoutine>(
      Thunk(kPointer, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, install)), nullptr, "install"));
  header_.initialize =
      As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, initialize)), nullptr, "initialize"));
  header_.update =
      As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, update)), nullptr, "update"));
  header_.generate = As<GaugeGenerateRoutine>(
      Thunk(kWord, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, generate)), nullptr, "generate"));
  header_.draw = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, draw)), nullptr, "draw"));
  header_.kill = As<GaugeRoutine>(Thunk(kVoid, U32(headerGuest_ + GAUGE_AT32(GaugeHeader, kill)), nullptr, "kill"));
  header_.reserved = int32_t(U32(headerGuest_ + GAUGE_AT32(GaugeHeader, reserved)));
  header_.defaultSize = int32_t(U32(headerGuest_ + GAUGE_AT32(GaugeHeader, defaultSize)));
  if (uint32_t list = U32(headerGuest_ + GAUGE_AT32(GaugeHeader, elements))) {
    if (!machine_->Host(list, 2 * kPointerBytes32)) {
      *error = "the element list at " + HexAddress(list) + " lies outside guest memory";
      return false;
    }
    uint32_t root = U32(list);
    if (root) {
      Element *e = MirrorElement(root, 0, error);
      if (!e) return false;
      rootList_[0] = e->native();
    }
    rootList_[1] = U32(list + kPointerBytes32) ? rootList_[0] : nullptr;  // the core reports a second root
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
