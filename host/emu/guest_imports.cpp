/* guest_imports.cpp - the host's answers to a guest module's Windows calls. */
#include "guest_imports.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "dsound.h"
#include "guest_budgets.h"
#include "guest_machine.h"
#include "guest_module.h"
#include "hex_text.h"
#include "win.h"

namespace {

using Args = GuestMachine::Args;

/* A guest pointer the handler must follow: null stays null; any other
 * address outside guest memory stops the run. */
template <typename T>
T *Ptr(GuestMachine &m, uint32_t addr, const char *what, uint32_t bytes = sizeof(T)) {
  if (!addr) return nullptr;
  uint8_t *p = m.Host(addr, bytes);
  // Abort returns, so the null pointer comes back and each caller goes on as it would for a null
  // guest pointer.
  if (!p) m.Abort(std::string(what) + " points outside guest memory (" + HexAddress(addr) + ")");
  return reinterpret_cast<T *>(p);
}

void Put32(GuestMachine &m, uint32_t addr, uint32_t value, const char *what) {
  // A null or bad address writes nothing; memcpy because a guest address need not be aligned for a
  // host word.
  if (uint32_t *p = Ptr<uint32_t>(m, addr, what)) std::memcpy(p, &value, 4);
}

/* ---- wsprintfA ---- */

/* The user32 formatter: %d %i %u %x %X %c %s %% with '-', '0', width,
 * precision and the l/h size letters; at most kGuestFormatChars characters. */
uint32_t Wsprintf(GuestMachine &m, const Args &a) {
  // The arguments are cdecl words: a[0] the output buffer, a[1] the format, and from a[2] one word
  // for each conversion that takes one.
  uint32_t out = a[0];
  std::string format, text;
  if (!m.String(a[1], &format)) {
    m.Abort("wsprintfA's format is not a string in guest memory");
    return 0;
  }
  int next = 2;
  // The loop stops as soon as the text reaches the limit, so a long format costs at most the limit
  // plus one piece.
  for (size_t i = 0; i < format.size() && text.size() < kGuestFormatChars; ++i) {
    if (format[i] != '%') {
      text += format[i];
      continue;
    }
    std::string conversion = "%";
    ++i;
    while (i < format.size() && std::strchr("-#0", format[i])) conversion += format[i++];
    // A width or precision past what the output may hold is cut to it: the
    // host never spends time on characters it would drop.
    auto number = [&] {
      uint32_t n = 0;
      while (i < format.size() && isdigit(static_cast<unsigned char>(format[i])))
        n = std::min<uint32_t>(n * 10 + uint32_t(format[i++] - '0'), kGuestFormatChars);
      // Each digit is clamped as it is read, so "%99999d" becomes "%1024d" and a long run of
      // digits never overflows n.
      return std::to_string(n);
    };
    if (i < format.size() && isdigit(static_cast<unsigned char>(format[i]))) conversion += number();
    if (i < format.size() && format[i] == '.') {
      conversion += format[i++];
      conversion += number();
    }
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
    // A format that ends inside a conversion prints nothing for it.
    if (i >= format.size()) break;
    char kind = format[i];
    // Width and precision are at most 1024 each, so a piece fits in 1100 bytes, and snprintf cuts
    // any longer one.
    char piece[1100] = "";
    switch (kind) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'c':
        // 'i' becomes 'd' for snprintf; the word 0xFFFFFFFF prints as -1 under %d and as
        // 4294967295 under %u.
        snprintf(piece, sizeof piece, (conversion + (kind == 'i' ? 'd' : kind)).c_str(),
                 kind == 'd' || kind == 'i' ? int32_t(a[next]) : a[next]);
        ++next;
        break;
      case 's': {
        std::string s;
        // The string read stops at the limit; a pointer that is not a string in guest memory
        // prints "(null)" instead of stopping the run.
        if (!m.String(a[next++], &s, kGuestFormatChars)) s = "(null)";
        snprintf(piece, sizeof piece, (conversion + 's').c_str(), s.c_str());
        break;
      }
      // Any other letter, '%' included, prints as itself, with its flags and width dropped, and
      // takes no argument.
      default: piece[0] = kind; piece[1] = '\0';
    }
    text += piece;
  }
  // The last piece can pass the limit, so the text is cut to it; the guest buffer must then hold
  // the text and its terminator.
  if (text.size() > kGuestFormatChars) text.resize(kGuestFormatChars);
  uint8_t *p = m.Host(out, uint32_t(text.size() + 1));
  if (!p) {
    m.Abort("wsprintfA's buffer is outside guest memory");
    return 0;
  }
  std::memcpy(p, text.c_str(), text.size() + 1);
  // The count leaves out the terminator, as wsprintfA's does.
  return uint32_t(text.size());
}

/* ---- Resources ---- */

LPCSTR ResourceKey(GuestMachine &m, uint32_t word, std::string *storage) {
  // A word whose high half is zero is an integer resource id passed on as is; any other word is
  // the guest address of a name, read up to 256 characters.
  if (word >> 16 == 0) return MAKEINTRESOURCEA(word);
  if (!m.String(word, storage, 256)) {
    m.Abort("a resource name is not a string in guest memory");
    return nullptr;
  }
  // The name lives in *storage, so the caller's string must outlive the pointer returned.
  return storage->c_str();
}

uint32_t FindResource(GuestMachine &m, const Args &a) {
  // a[0] is the module handle, its base; a handle that is no loaded guest module finds nothing.
  GuestModule *module = GuestModule::AtBase(a[0]);
  if (!module) return 0;
  std::string name, type;
  LPCSTR n = ResourceKey(m, a[1], &name), t = ResourceKey(m, a[2], &type);
  if (!n || !t) return 0;
  // The native search runs on the module's resources, and GuestResource turns its result into the
  // word the guest holds, which LoadResource and SizeofResource turn back through NativeResource.
  return module->GuestResource(FindResourceA(module->resources(), n, t));
}

uint32_t LoadResourceStub(GuestMachine &m, const Args &a) {
  GuestModule *module = GuestModule::AtBase(a[0]);
  HRSRC r = module ? module->NativeResource(a[1]) : nullptr;
  // The guest's handle for the data is its guest address, which is why LockResource just returns
  // its argument.
  return r ? m.GuestOf(r->data) : 0;
}

uint32_t SizeofResourceStub(GuestMachine &, const Args &a) {
  GuestModule *module = GuestModule::AtBase(a[0]);
  HRSRC r = module ? module->NativeResource(a[1]) : nullptr;
  return r ? r->size : 0;
}

/* ---- Memory ---- */

uint32_t LocalAllocStub(GuestMachine &m, const Args &a) {
  // The stand-in's own LocalAlloc keeps the count and the injected faults.
  HLOCAL probe = LocalAlloc(0, 1);
  // A failed probe makes the guest's LocalAlloc fail too, before any guest memory is taken.
  if (!probe) return 0;
  LocalFree(probe);
  return m.Alloc(a[1], GuestMachine::kGuestsBlock);  // the guest heap always zeroes
}

uint32_t LocalFreeStub(GuestMachine &m, const Args &a) {
  // Freeing null does nothing and returns null.
  if (!a[0]) return 0;
  if (m.BlockOwner(a[0]) == GuestMachine::kHostsBlock) {
    // The host's own records: freeing one would let the next allocation
    // write over what the host reads.
    m.Abort("LocalFree of " + HexAddress(a[0]) + ", a block the host allocated, not the module");
    return a[0];
  }
  if (!m.Free(a[0])) return a[0];  // as Windows: the handle back on failure
  return 0;
}

/* ---- DirectSound ---- */

enum class Face { kDevice, kBuffer, k3D };

/* A guest object holds one reference to its native object and counts the
 * guest's own: the native object lives as long as any guest object for it
 * has references. Released (refs 0), a guest object keeps its address while
 * its module is loaded, so that a later call on it is caught as the module's
 * fault, never passed on to a native object that is gone. */
struct GuestObject {
  // Null once the object is dropped; the map entry itself stays until its module is released.
  IUnknown *native;
  Face face;
  uint32_t refs;
  uint32_t bufferBytes;  // what a buffer made by CreateSoundBuffer holds
  uint32_t owner;        // the base of the module whose call made it
};
// A function-local static, so the map exists at its first use whatever order static objects are
// built in.
std::map<uint32_t, GuestObject> &Objects() {
  static std::map<uint32_t, GuestObject> objects;
  return objects;
}
// The guest addresses of the three vtables, indexed by Face, filled by MakeDirectSound when
// GuestImportStub first serves a machine.
uint32_t vtables[3];

/* Bytes in the sound buffers the emulated modules made and hold. */
uint64_t bufferBytesHeld = 0;

/* A guest object for a native interface (whose reference it takes over):
 * a vtable word and a tag. */
uint32_t Wrap(GuestMachine &m, const Args &a, IUnknown *native, Face face, uint32_t bufferBytes = 0) {
  if (!native) return 0;
  // The guest object's first word is its vtable, which guest code reads to make a COM call; its
  // address is the key under which the stubs find it.
  uint32_t obj = m.Alloc(8);
  if (!obj) {
    // Without a guest block the native reference taken over would have no owner, so it is released
    // and the guest gets null.
    native->Release();
    return 0;
  }
  std::memcpy(m.Host(obj, 4), &vtables[int(face)], 4);
  // The return address names the module whose code made the call, so ReleaseGuestObjectsOf finds
  // the object when that module goes; 0 when no module holds it.
  GuestModule *owner = GuestModule::Containing(a.returnAddress());
  Objects()[obj] = GuestObject{native, face, 1, bufferBytes, owner ? owner->base() : 0};
  // Only CreateSoundBuffer passes a size; duplicates and query results add 0 to the total.
  bufferBytesHeld += bufferBytes;
  return obj;
}

/* The live guest object at `obj`, or null with the run stopped. */
GuestObject *Live(GuestMachine &m, uint32_t obj, const char *call) {
  // Only the exact start of an object matches; any other guest address stops the run.
  auto it = Objects().find(obj);
  if (it == Objects().end()) {
    m.Abort(std::string(call) + " on something that is not a DirectSound object");
    return nullptr;
  }
  if (it->second.refs == 0) {
    m.Abort(std::string(call) + " on a DirectSound object the module has released");
    return nullptr;
  }
  return &it->second;
}

template <typename T>
T *Native(GuestMachine &m, uint32_t obj, Face face) {
  // The face check stops a buffer passed where a device is wanted, instead of calling the native
  // object through the wrong interface.
  GuestObject *o = Live(m, obj, "a DirectSound method called");
  if (!o) return nullptr;
  if (o->face != face) {
    m.Abort("a DirectSound method called on something that is not its object");
    return nullptr;
  }
  return static_cast<T *>(o->native);
}

const GUID kIid3D = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID kIidDevice = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID kIidBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

uint32_t QueryInterfaceStub(GuestMachine &m, const Args &a) {
  GuestObject *o = Live(m, a[0], "QueryInterface");
  if (!o) return 0;
  // A null id pointer returns E_INVALIDARG without calling the native object.
  const GUID *iid = Ptr<GUID>(m, a[1], "QueryInterface's interface id");
  if (!iid) return uint32_t(E_INVALIDARG);
  void *out = nullptr;
  HRESULT hr = o->native->QueryInterface(*iid, &out);
  // The new object keeps the face of the object asked unless the id is one of the three known
  // ones.
  Face face = o->face;
  if (!std::memcmp(iid, &kIid3D, sizeof(GUID)))
    face = Face::k3D;
  else if (!std::memcmp(iid, &kIidDevice, sizeof(GUID)))
    face = Face::kDevice;
  else if (!std::memcmp(iid, &kIidBuffer, sizeof(GUID)))
    face = Face::kBuffer;
  // Each success makes a new guest object with its own count of 1, even when the native side
  // returns an interface already wrapped; on failure the guest's word gets 0.
  Put32(m, a[2], SUCCEEDED(hr) ? Wrap(m, a, static_cast<IUnknown *>(out), face) : 0, "QueryInterface's result");
  return uint32_t(hr);
}

uint32_t AddRefStub(GuestMachine &m, const Args &a) {
  GuestObject *o = Live(m, a[0], "AddRef");
  if (!o) return 0;
  // The count stops at its limit rather than wrap to 0, which would make a live object look
  // released.
  if (o->refs == UINT32_MAX) {
    m.Abort("AddRef past 4294967295 references");
    return 0;
  }
  return ++o->refs;
}

// Releases the guest object's one native reference and takes its buffer bytes off the shared
// total; refs 0 then marks it released for Live.
void Drop(GuestObject *o) {
  o->refs = 0;
  o->native->Release();
  o->native = nullptr;
  bufferBytesHeld -= o->bufferBytes;
  o->bufferBytes = 0;
}

uint32_t ReleaseStub(GuestMachine &m, const Args &a) {
  GuestObject *o = Live(m, a[0], "Release");
  if (!o) return 0;
  if (o->refs == 1)
    Drop(o);
  else
    --o->refs;
  // Returns the count left, 0 after the last release, as COM's Release does.
  return o->refs;
}

uint32_t CreateDevice(GuestMachine &m, const Args &a) {
  IDirectSound *device = nullptr;
  // The guest's outer object is a guest address, meaningless to the native side, so only whether
  // the guest gave one is passed, as a non-null word.
  static IUnknown *const kSomeOuter = reinterpret_cast<IUnknown *>(uintptr_t(1));
  HRESULT hr =
      DirectSoundCreate(Ptr<GUID>(m, a[0], "DirectSoundCreate's device"), &device, a[2] ? kSomeOuter : nullptr);
  Put32(m, a[1], SUCCEEDED(hr) ? Wrap(m, a, device, Face::kDevice) : 0, "DirectSoundCreate's result");
  return uint32_t(hr);
}

/* A guest buffer description (20 or 36 bytes, a 32-bit format pointer at
 * byte 16) as the stand-in reads one. */
bool ReadDescription(GuestMachine &m, uint32_t addr, DSBUFFERDESC *desc) {
  // The first 20 bytes are read for both layouts; the 3D algorithm id is added only for the
  // 36-byte one.
  const uint8_t *p = Ptr<uint8_t>(m, addr, "the buffer description", 20);
  if (!p) return false;
  uint32_t w[5];
  std::memcpy(w, p, 20);
  *desc = DSBUFFERDESC();
  // The guest's sizes 20 and 36 name its two layouts, and the host's own sizes for them go to the
  // native call; any other size is passed through as the guest gave it.
  desc->dwSize = w[0] == 20 ? sizeof(DSBUFFERDESC1) : w[0] == 36 ? sizeof(DSBUFFERDESC) : w[0];
  desc->dwFlags = w[1];
  desc->dwBufferBytes = w[2];
  desc->dwReserved = w[3];
  // The format must have 18 bytes in guest memory; a null format pointer stays null.
  desc->lpwfxFormat = Ptr<WAVEFORMATEX>(m, w[4], "the buffer description's format", 18);
  // Host(addr, 36) checks the whole record lies in guest memory before its tail is copied.
  if (w[0] == 36 && m.Host(addr, 36)) std::memcpy(&desc->guid3DAlgorithm, m.Host(addr + 20, 16), 16);
  return true;
}

uint32_t CreateBuffer(GuestMachine &m, const Args &a) {
  auto *device = Native<IDirectSound>(m, a[0], Face::kDevice);
  DSBUFFERDESC desc;
  if (!device || !a[1] || !ReadDescription(m, a[1], &desc)) return uint32_t(E_INVALIDARG);
  // The total is checked before the native call, so a refused buffer takes no native memory; the
  // 64-bit sum of 32-bit sizes cannot wrap.
  if (bufferBytesHeld + desc.dwBufferBytes > kGuestSoundBufferBytes) {
    m.Abort("CreateSoundBuffer of " + std::to_string(desc.dwBufferBytes) +
            " bytes: the emulated modules' sound buffers would hold more than " +
            std::to_string(kGuestSoundBufferBytes >> 20) + " MB");
    return uint32_t(E_OUTOFMEMORY);
  }
  static IUnknown *const kSomeOuter = reinterpret_cast<IUnknown *>(uintptr_t(1));
  IDirectSoundBuffer *buffer = nullptr;
  // A null result pointer from the guest goes to the native call as null, which answers it with
  // its own result.
  HRESULT hr = device->CreateSoundBuffer(&desc, a[2] ? &buffer : nullptr, a[3] ? kSomeOuter : nullptr);
  Put32(m, a[2], SUCCEEDED(hr) ? Wrap(m, a, buffer, Face::kBuffer, desc.dwBufferBytes) : 0,
        "CreateSoundBuffer's result");
  return uint32_t(hr);
}

uint32_t DuplicateBuffer(GuestMachine &m, const Args &a) {
  auto *device = Native<IDirectSound>(m, a[0], Face::kDevice);
  // A null original is passed on as null; a non-null one that is not a live buffer stops the run.
  auto *original = a[1] ? Native<IDirectSoundBuffer>(m, a[1], Face::kBuffer) : nullptr;
  if (!device) return uint32_t(E_INVALIDARG);
  IDirectSoundBuffer *copy = nullptr;
  // The copy is wrapped with 0 bytes, so only buffers from CreateSoundBuffer count toward the
  // total.
  HRESULT hr = device->DuplicateSoundBuffer(original, a[2] ? &copy : nullptr);
  Put32(m, a[2], SUCCEEDED(hr) ? Wrap(m, a, copy, Face::kBuffer) : 0, "DuplicateSoundBuffer's result");
  return uint32_t(hr);
}

/* The parts of a buffer a guest has locked: guest copies of the native
 * bytes, written back at Unlock. */
struct Lock {
  // The guest block holding both parts, which is also the key in Locks().
  uint32_t guest;
  uint8_t *native1, *native2;
  DWORD bytes1, bytes2;
};
std::map<uint32_t, Lock> &Locks() {
  static std::map<uint32_t, Lock> locks;
  return locks;
}

uint32_t LockStub(GuestMachine &m, const Args &a) {
  auto *buffer = Native<IDirectSoundBuffer>(m, a[0], Face::kBuffer);
  if (!buffer) return uint32_t(E_INVALIDARG);
  LPVOID p1 = nullptr, p2 = nullptr;
  DWORD b1 = 0, b2 = 0;
  HRESULT hr = buffer->Lock(a[1], a[2], a[3] ? &p1 : nullptr, a[4] ? &b1 : nullptr, a[5] ? &p2 : nullptr,
                            a[6] ? &b2 : nullptr, a[7]);
  uint32_t guest = 0;
  if (SUCCEEDED(hr) && p1) {
    // Both native parts go into one guest block, the second right after the first: with b1 100 and
    // b2 50 the guest gets parts at guest and guest + 100.
    guest = m.Alloc(b1 + b2);
    if (!guest) {
      // Without guest memory the native lock is undone at once, with nothing written, and the
      // guest gets E_OUTOFMEMORY.
      buffer->Unlock(p1, 0, p2, 0);
      hr = E_OUTOFMEMORY;
    } else {
      std::memcpy(m.Host(guest, b1), p1, b1);
      if (p2 && b2) std::memcpy(m.Host(guest + b1, b2), p2, b2);
      Locks()[guest] = Lock{guest, static_cast<uint8_t *>(p1), static_cast<uint8_t *>(p2), b1, b2};
    }
  }
  // On any failure the guest's four out words get 0, so it holds no address for parts it cannot
  // write.
  bool ok = SUCCEEDED(hr) && guest;
  Put32(m, a[3], ok ? guest : 0, "Lock's first part");
  Put32(m, a[4], ok ? b1 : 0, "Lock's first size");
  Put32(m, a[5], ok && p2 ? guest + b1 : 0, "Lock's second part");
  Put32(m, a[6], ok ? b2 : 0, "Lock's second size");
  return uint32_t(hr);
}

uint32_t UnlockStub(GuestMachine &m, const Args &a) {
  auto *buffer = Native<IDirectSoundBuffer>(m, a[0], Face::kBuffer);
  if (!buffer) return uint32_t(E_INVALIDARG);
  auto it = Locks().find(a[1]);
  // An address Lock never handed out goes to the native Unlock with null parts, and the native
  // result is returned.
  if (it == Locks().end()) return uint32_t(buffer->Unlock(nullptr, a[2], nullptr, a[4]));
  Lock lock = it->second;
  Locks().erase(it);
  // Only what the guest says it wrote is copied back, never more than was locked: a count of 300
  // for a first part of 200 copies 200.
  DWORD b1 = std::min<DWORD>(a[2], lock.bytes1), b2 = std::min<DWORD>(a[4], lock.bytes2);
  std::memcpy(lock.native1, m.Host(lock.guest, lock.bytes1), b1);
  if (lock.native2) std::memcpy(lock.native2, m.Host(lock.guest + lock.bytes1, lock.bytes2), b2);
  // The guest block is freed before the native unlock; the guest's part addresses are no longer
  // valid after this call.
  m.Free(lock.guest);
  return uint32_t(buffer->Unlock(lock.native1, a[2], lock.native2, a[4]));
}

/* A method whose arguments are words or pointers to words: the pointers
 * lie in guest memory, which the host reads and writes in place. */
template <typename T, typename F>
GuestMachine::StubHandler Method(Face face, F call) {
  // Each wrapper checks that a[0] is a live object of its face before the call; a failed check
  // stops the run and returns E_INVALIDARG.
  return [face, call](GuestMachine &m, const Args &a) -> uint32_t {
    T *object = Native<T>(m, a[0], face);
    return object ? uint32_t(call(m, object, a)) : uint32_t(E_INVALIDARG);
  };
}

// A null address gives a null pointer for the native call; any other must lie in guest memory.
DWORD *Word(GuestMachine &m, uint32_t addr) { return Ptr<DWORD>(m, addr, "an output word"); }

void MakeDirectSound(GuestMachine &m) {
  using D = IDirectSound;
  using B = IDirectSoundBuffer;
  struct Entry {
    const char *name;
    int words;
    GuestMachine::StubHandler handler;
  };
  // These three begin every vtable, in IUnknown's order.
  const Entry unknown[] = {
      {"QueryInterface", 3, QueryInterfaceStub}, {"AddRef", 1, AddRefStub}, {"Release", 1, ReleaseStub}};
  // Entries follow the interface's method order after the three IUnknown ones, as guest code calls
  // by slot; words counts arguments with the object pointer, so CreateSoundBuffer's 4 are the
  // object, description, result and outer object.
  const Entry device[] = {
      {"IDirectSound::CreateSoundBuffer", 4, CreateBuffer},
      {"IDirectSound::GetCaps", 2,
       Method<D>(Face::kDevice, [](GuestMachine &m, D *d,
                                   const Args &a) { return d->GetCaps(Ptr<DSCAPS>(m, a[1], "GetCaps' record")); })},
      {"IDirectSound::DuplicateSoundBuffer", 3, DuplicateBuffer},
      {"IDirectSound::SetCooperativeLevel", 3,
       Method<D>(Face::kDevice,
                 [](GuestMachine &, D *d, const Args &a) {
                   return d->SetCooperativeLevel(reinterpret_cast<HWND>(uintptr_t(a[1])), a[2]);
                 })},
      {"IDirectSound::Compact", 1,
       Method<D>(Face::kDevice, [](GuestMachine &, D *d, const Args &) { return d->Compact(); })},
      {"IDirectSound::GetSpeakerConfig", 2,
       Method<D>(Face::kDevice,
                 [](GuestMachine &m, D *d, const Args &a) { return d->GetSpeakerConfig(Word(m, a[1])); })},
      {"IDirectSound::SetSpeakerConfig", 2,
       Method<D>(Face::kDevice, [](GuestMachine &, D *d, const Args &a) { return d->SetSpeakerConfig(a[1]); })},
      {"IDirectSound::Initialize", 2,
       Method<D>(Face::kDevice,
                 [](GuestMachine &m, D *d, const Args &a) {
                   return d->Initialize(Ptr<GUID>(m, a[1], "Initialize's device"));
                 })},
  };
  const Entry buffer[] = {
      {"IDirectSoundBuffer::GetCaps", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &m, B *b,
                                   const Args &a) { return b->GetCaps(Ptr<DSBCAPS>(m, a[1], "GetCaps' record")); })},
      {"IDirectSoundBuffer::GetCurrentPosition", 3,
       Method<B>(Face::kBuffer, [](GuestMachine &m, B *b,
                                   const Args &a) { return b->GetCurrentPosition(Word(m, a[1]), Word(m, a[2])); })},
      {"IDirectSoundBuffer::GetFormat", 4,
       Method<B>(Face::kBuffer,
                 [](GuestMachine &m, B *b, const Args &a) {
                   // A size of 0 still has one byte checked, so that Ptr has a range to check; the
                   // native call gets the guest's own size.
                   return b->GetFormat(Ptr<WAVEFORMATEX>(m, a[1], "GetFormat's record", std::max<uint32_t>(a[2], 1)),
                                       a[2], Word(m, a[3]));
                 })},
      {"IDirectSoundBuffer::GetVolume", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &m, B *b,
                                   const Args &a) { return b->GetVolume(reinterpret_cast<LONG *>(Word(m, a[1]))); })},
      {"IDirectSoundBuffer::GetPan", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &m, B *b,
                                   const Args &a) { return b->GetPan(reinterpret_cast<LONG *>(Word(m, a[1]))); })},
      {"IDirectSoundBuffer::GetFrequency", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &m, B *b, const Args &a) { return b->GetFrequency(Word(m, a[1])); })},
      {"IDirectSoundBuffer::GetStatus", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &m, B *b, const Args &a) { return b->GetStatus(Word(m, a[1])); })},
      {"IDirectSoundBuffer::Initialize", 3,
       Method<B>(Face::kBuffer,
                 [](GuestMachine &m, B *b, const Args &a) {
                   DSBUFFERDESC desc;
                   // A null device is passed as null; a non-null one must be a live device object.
                   auto *d = a[1] ? Native<IDirectSound>(m, a[1], Face::kDevice) : nullptr;
                   return b->Initialize(d, a[2] && ReadDescription(m, a[2], &desc) ? &desc : nullptr);
                 })},
      {"IDirectSoundBuffer::Lock", 8, LockStub},
      {"IDirectSoundBuffer::Play", 4,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &a) { return b->Play(a[1], a[2], a[3]); })},
      {"IDirectSoundBuffer::SetCurrentPosition", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &a) { return b->SetCurrentPosition(a[1]); })},
      {"IDirectSoundBuffer::SetFormat", 2,
       Method<B>(Face::kBuffer,
                 [](GuestMachine &m, B *b, const Args &a) {
                   // A format record must have 18 bytes in guest memory.
                   return b->SetFormat(Ptr<WAVEFORMATEX>(m, a[1], "SetFormat's record", 18));
                 })},
      {"IDirectSoundBuffer::SetVolume", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &a) { return b->SetVolume(LONG(a[1])); })},
      {"IDirectSoundBuffer::SetPan", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &a) { return b->SetPan(LONG(a[1])); })},
      {"IDirectSoundBuffer::SetFrequency", 2,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &a) { return b->SetFrequency(a[1]); })},
      {"IDirectSoundBuffer::Stop", 1,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &) { return b->Stop(); })},
      {"IDirectSoundBuffer::Unlock", 5, UnlockStub},
      {"IDirectSoundBuffer::Restore", 1,
       Method<B>(Face::kBuffer, [](GuestMachine &, B *b, const Args &) { return b->Restore(); })},
  };
  // Each vtable is read-only guest memory of 3 + count words, so guest code can read its slots but
  // not write over them.
  auto table = [&](Face face, const Entry *methods, size_t count) {
    uint32_t words = uint32_t(3 + count);
    uint32_t vtable = m.AllocReadOnly(4 * words);
    auto *slots = reinterpret_cast<uint32_t *>(m.Host(vtable, 4 * words));
    for (size_t i = 0; i < 3; ++i) slots[i] = m.AddStub(unknown[i].name, unknown[i].words, unknown[i].handler);
    for (size_t i = 0; i < count; ++i) slots[3 + i] = m.AddStub(methods[i].name, methods[i].words, methods[i].handler);
    vtables[int(face)] = vtable;
  };
  table(Face::kDevice, device, std::size(device));
  table(Face::kBuffer, buffer, std::size(buffer));
  // No 3D method is served, so its table holds only the IUnknown entries.
  table(Face::k3D, nullptr, 0);
}

/* ---- The table of what is served ---- */

struct Served {
  const char *dll, *function;
  int words;
  GuestMachine::StubHandler handler;
};

// DLL names compare without case, as the Windows loader does; function names compare exactly.
bool SameName(const std::string &a, const char *b) {
  return a.size() == std::strlen(b) &&
         std::equal(a.begin(), a.end(), b, [](char x, char y) { return tolower(x) == tolower(y); });
}

}  // namespace

// Called when the module at `base` is unloaded, for every object its calls made.
void ReleaseGuestObjectsOf(GuestMachine &machine, uint32_t base) {
  // The module's code goes with it, so nothing of it can call its released
  // objects any more: their blocks go back to the heap, which the machine's
  // later modules share.
  for (auto it = Objects().begin(); it != Objects().end();) {
    if (it->second.owner != base) {
      ++it;
      continue;
    }
    // An object still referenced drops its native reference here; a released one has already
    // dropped it.
    if (it->second.refs) Drop(&it->second);
    machine.Free(it->first);
    // erase returns the next entry, so the loop goes on without skipping one.
    it = Objects().erase(it);
  }
}

uint32_t GuestImportStub(GuestMachine &machine, const std::string &dll, const std::string &function) {
  // The stubs belong to one machine; a different machine clears them and gets the DirectSound
  // vtables built anew in its own memory.
  static GuestMachine *madeFor = nullptr;
  static std::map<std::string, uint32_t> stubs;
  // words is each function's count of argument words, or kCdecl for wsprintfA, whose count varies
  // with its format.
  static const Served served[] = {
      {"user32.dll", "wsprintfA", GuestMachine::kCdecl, Wsprintf},
      {"user32.dll", "GetActiveWindow", 0, [](GuestMachine &, const Args &) -> uint32_t { return 0x1000; }},
      {"kernel32.dll", "FindResourceA", 3, FindResource},
      {"kernel32.dll", "LoadResource", 2, LoadResourceStub},
      {"kernel32.dll", "LockResource", 1, [](GuestMachine &, const Args &a) { return a[0]; }},
      {"kernel32.dll", "SizeofResource", 2, SizeofResourceStub},
      {"kernel32.dll", "LocalAlloc", 2, LocalAllocStub},
      {"kernel32.dll", "LocalFree", 1, LocalFreeStub},
      {"dsound.dll", "DirectSoundCreate", 3, CreateDevice},
  };
  if (madeFor != &machine) {
    madeFor = &machine;
    stubs.clear();
    MakeDirectSound(machine);
  }
  for (const Served &s : served) {
    if (!SameName(dll, s.dll) || function != s.function) continue;
    // A stub is made at its first request and then shared by every module that imports the same
    // function.
    uint32_t &stub = stubs[s.function];
    if (!stub) stub = machine.AddStub(s.function, s.words, s.handler);
    return stub;
  }
  // 0 marks an import that is not in the table.
  return 0;
}
