// dsound_stub.cpp - the stand-in DirectSound of the native build: the device,
// its static buffers and their 3D interface, with reference counts, fault
// injection and a trace of what starts and stops sounding. Mixing is in
// dsound_mixer.cpp.
#include <algorithm>
#include <cstring>
#include <string>

#include "dsound_standin.h"
#include "resource_notes.h"

extern "C" {
// The identifiers each QueryInterface below compares against, byte for byte through SameGuid, so a
// module's own copy of the same identifier also matches.
const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
}

namespace standin {
namespace {

bool SameGuid(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/* The bytes of a PCM format DirectSound reads: WAVEFORMAT and the sample width. */
const size_t kFormatBytes = 16;

/* Resources modules found lately, newest last. Only addresses are kept, never
 * followed: the module may be unloaded by the time a buffer is made. */
struct ResourceNote {
  // Half-open span [begin, end) of the resource's bytes; FindNotedResource tests an address
  // against it without ever reading through it.
  std::string name;
  uintptr_t begin, end;
};
std::vector<ResourceNote> &Notes() {
  static std::vector<ResourceNote> notes;
  return notes;
}
// StandInNoteResource drops the oldest note once 64 are held, so a resource looked up long before
// a buffer is made may no longer be found, and that buffer then gets an empty name.
const size_t kMaxNotes = 64;

// Answers a buffer's query for the 3D interface. Each one holds a reference on its owner buffer
// from construction until its own count reaches zero, so the buffer outlives every 3D interface
// taken from it even after the module releases the buffer itself.
class ThreeDBuffer final : public IDirectSound3DBuffer {
 public:
  explicit ThreeDBuffer(IDirectSoundBuffer *owner) : owner_(owner) {
    owner_->AddRef();
    ++World().live;
  }
  HRESULT QueryInterface(REFIID riid, void **object) override {
    if (!object) return DSERR_INVALIDPARAM;
    if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_IDirectSound3DBuffer)) {
      AddRef();
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_) return refs_;
    owner_->Release();
    --World().live;
    delete this;
    return 0;
  }

 private:
  ~ThreeDBuffer() = default;
  ULONG refs_ = 1;
  IDirectSoundBuffer *owner_;
};

// Accepts only the shapes SampleAt can read: PCM, one or two channels, 8 or 16 bits, and a block
// size that matches them. For example, stereo 16-bit needs nBlockAlign 2 * 16 / 8 = 4; a format
// that says 2 is refused.
bool ValidPcm(const WAVEFORMATEX &f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

void Trace(const char *what, uint32_t serial, const std::string &name, bool looping) {
  if (World().trace) World().trace(what, serial, name.c_str(), looping ? 1 : 0);
}

}  // namespace

// One instance for the whole process, built on first use, so the objects here, the mixer and the C
// controls all see the same counts, faults and buffer set.
SoundWorld &World() {
  static SoundWorld world;
  return world;
}

// The count is taken before the fault is checked, so calls that fail also count. With
// StandInSoundFail(kSoundCallLock, 2), the first Lock takes the fault to 1 and passes, the second
// takes it to 0 and fails, and later Locks pass again. A negative fault is never decremented, so
// every call fails.
bool Fails(StandInSoundCall call) {
  SoundWorld &w = World();
  ++w.calls[call];
  int &fault = w.faults[call];
  if (fault < 0) return true;
  if (fault > 0 && --fault == 0) return true;
  return false;
}

bool FindNotedResource(const void *address, std::string *name, const uint8_t **end) {
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  const std::vector<ResourceNote> &notes = Notes();
  // Newest first, so where two noted spans overlap the later note gives the name.
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
    if (at >= note->begin && at < note->end) {
      *name = note->name;
      *end = reinterpret_cast<const uint8_t *>(note->end);
      return true;
    }
  }
  return false;
}

/* ---- Device -------------------------------------------------------------- */

SoundDevice::SoundDevice() { ++World().live; }
SoundDevice::~SoundDevice() { --World().live; }

HRESULT SoundDevice::QueryInterface(REFIID riid, void **object) {
  if (!object) return DSERR_INVALIDPARAM;
  if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_IDirectSound)) {
    AddRef();
    *object = static_cast<IDirectSound *>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG SoundDevice::AddRef() { return ++refs_; }

// Orphan clears each buffer's device pointer, so a buffer released after the device is gone skips
// Forget and never touches the deleted device.
ULONG SoundDevice::Release() {
  if (--refs_) return refs_;
  // As with DirectSound, the device's end silences its buffers; they stay
  // objects (and count as live) until their holders release them.
  for (SoundBuffer *buffer : buffers_) buffer->Orphan();
  buffers_.clear();
  delete this;
  return 0;
}

// The injected fault is checked before any argument, so a faulted call fails even with a null
// description and still writes null to the output.
HRESULT SoundDevice::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER out, IUnknown *outer) {
  if (Fails(kSoundCallCreateBuffer)) {
    if (out) *out = nullptr;
    return DSERR_OUTOFMEMORY;
  }
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (!desc) return DSERR_INVALIDPARAM;
  if (outer) return DSERR_NOAGGREGATION;
  // SetCooperativeLevel must have stored a nonzero level first; a new device starts at 0.
  if (!level_) return DSERR_PRIOLEVELNEEDED;
  // As DirectSound does, only the two descriptions' sizes in this build's
  // layout: the DirectSound 3 form (20 bytes in a 32-bit process, 24 in a
  // 64-bit one) and the full one.
  if (desc->dwSize != sizeof(DSBUFFERDESC1) && desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_INVALIDCALL;  // not stood in for
  if (desc->dwReserved || !desc->lpwfxFormat) return DSERR_INVALIDPARAM;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;

  // Stays empty when the format is not inside any noted resource; the buffer is then traced and
  // counted under the empty name.
  std::string name;
  const uint8_t *resourceEnd = nullptr;
  const uint8_t *formatBytes = reinterpret_cast<const uint8_t *>(desc->lpwfxFormat);
  // Only the first 16 bytes are checked and copied; for example, a format 10 bytes before its
  // resource's end gives 10 < 16 and is refused. cbSize and anything past it stay zero in the
  // copy.
  if (FindNotedResource(formatBytes, &name, &resourceEnd) && size_t(resourceEnd - formatBytes) < kFormatBytes)
    return DSERR_INVALIDPARAM;  // the format would be read past its resource
  WAVEFORMATEX format{};
  std::memcpy(&format, formatBytes, kFormatBytes);
  if (!ValidPcm(format)) return DSERR_BADFORMAT;
  if ((desc->dwFlags & DSBCAPS_CTRL3D) && format.nChannels != 1) return DSERR_INVALIDPARAM;

  // The samples start as zeros and live behind a shared pointer, so duplicates made later read and
  // write the same bytes.
  auto data = std::make_shared<std::vector<uint8_t>>(desc->dwBufferBytes);
  SoundBuffer *buffer = new SoundBuffer(this, format, desc->dwFlags, data, name);
  buffers_.insert(buffer);
  *out = buffer;
  return DS_OK;
}

HRESULT SoundDevice::GetCaps(LPDSCAPS caps) {
  if (!caps) return DSERR_INVALIDPARAM;
  caps->dwFlags = 0;
  return DS_OK;
}

HRESULT SoundDevice::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER duplicate) {
  if (Fails(kSoundCallDuplicate)) {
    if (duplicate) *duplicate = nullptr;
    return DSERR_OUTOFMEMORY;
  }
  if (!duplicate) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  // Only a buffer this device made and that is still registered with it can be duplicated; a
  // buffer from another device, or one already released, gives DSERR_INVALIDPARAM.
  auto own = std::find_if(buffers_.begin(), buffers_.end(),
                          [&](SoundBuffer *b) { return static_cast<IDirectSoundBuffer *>(b) == original; });
  if (!original || own == buffers_.end()) return DSERR_INVALIDPARAM;
  SoundBuffer *copy = (*own)->Duplicate();
  buffers_.insert(copy);
  *duplicate = copy;
  return DS_OK;
}

HRESULT SoundDevice::SetCooperativeLevel(HWND window, DWORD level) {
  if (Fails(kSoundCallCooperativeLevel)) return DSERR_INVALIDPARAM;
  // The window is checked only for null. The stored level is what CreateSoundBuffer and Compact
  // test.
  if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  level_ = level;
  return DS_OK;
}

HRESULT SoundDevice::Compact() { return level_ ? DS_OK : DSERR_PRIOLEVELNEEDED; }
HRESULT SoundDevice::GetSpeakerConfig(LPDWORD config) {
  if (!config) return DSERR_INVALIDPARAM;
  *config = 0;
  return DS_OK;
}
HRESULT SoundDevice::SetSpeakerConfig(DWORD) { return DS_OK; }
HRESULT SoundDevice::Initialize(LPCGUID) { return DSERR_ALREADYINITIALIZED; }

/* ---- Buffer -------------------------------------------------------------- */

SoundBuffer::SoundBuffer(SoundDevice *device, const WAVEFORMATEX &format, DWORD flags,
                         std::shared_ptr<std::vector<uint8_t>> data, std::string name)
    : device_(device),
      format_(format),
      flags_(flags),
      data_(std::move(data)),
      name_(std::move(name)),
      serial_(World().nextSerial++),
      frequency_(format.nSamplesPerSec) {
  // Every buffer is registered with the world so StandInSoundLoseBuffers, StandInSoundSounding and
  // the mixer reach it whether or not a device still owns it.
  ++World().live;
  World().buffers.insert(this);
}

SoundBuffer::~SoundBuffer() {
  World().buffers.erase(this);
  --World().live;
}

// The copy gets a fresh serial and starts stopped at position 0 and not lost; only volume, pan and
// frequency carry over.
SoundBuffer *SoundBuffer::Duplicate() const {
  // A duplicate shares the samples but plays on its own.
  SoundBuffer *copy = new SoundBuffer(device_, format_, flags_, data_, name_);
  copy->volume_ = volume_;
  copy->pan_ = pan_;
  copy->frequency_ = frequency_;
  return copy;
}

void SoundBuffer::Orphan() {
  device_ = nullptr;
  playing_ = looping_ = false;
}

void SoundBuffer::Lose() {
  lost_ = true;
  playing_ = looping_ = false;
  // The zeros are written to the shared samples, so they reach every duplicate of this buffer as
  // well.
  std::fill(data_->begin(), data_->end(), 0);
}

// A trailing partial frame is ignored: 1001 bytes at a block size of 4 give 250 frames.
uint32_t SoundBuffer::frames() const { return uint32_t(data_->size() / format_.nBlockAlign); }

HRESULT SoundBuffer::QueryInterface(REFIID riid, void **object) {
  if (!object) return DSERR_INVALIDPARAM;
  if (SameGuid(riid, IID_IDirectSound3DBuffer)) {
    *object = nullptr;
    if (Fails(kSoundCallQuery3D) || !(flags_ & DSBCAPS_CTRL3D)) return E_NOINTERFACE;
    *object = static_cast<IDirectSound3DBuffer *>(new ThreeDBuffer(this));
    return S_OK;
  }
  if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_IDirectSoundBuffer)) {
    AddRef();
    *object = static_cast<IDirectSoundBuffer *>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG SoundBuffer::AddRef() { return ++refs_; }

ULONG SoundBuffer::Release() {
  if (--refs_) return refs_;
  if (device_) device_->Forget(this);
  delete this;
  return 0;
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_;
  caps->dwBufferBytes = DWORD(data_->size());
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  // The fraction of the 32.32 position is dropped and the frame is turned back into bytes:
  // position (100 << 32) plus a half, with a block size of 4, reports 400. Play and write cursors
  // are always equal here.
  DWORD at = DWORD(position_ >> 32) * format_.nBlockAlign;
  if (play) *play = at;
  if (write) *write = at;
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
  DWORD size = sizeof(WAVEFORMATEX) < sizeAllocated ? DWORD(sizeof(WAVEFORMATEX)) : sizeAllocated;
  if (format) std::memcpy(format, &format_, size);
  // With no format pointer, reports the full structure size, so a caller can ask how much room it
  // needs.
  if (sizeWritten) *sizeWritten = format ? size : DWORD(sizeof(WAVEFORMATEX));
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  *volume = volume_;
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  *pan = pan_;
  return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  *frequency = frequency_;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
  if (Fails(kSoundCallGetStatus)) {
    if (status) *status = 0;
    return DSERR_INVALIDPARAM;
  }
  if (!status) return DSERR_INVALIDPARAM;
  *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (lost_ ? DSBSTATUS_BUFFERLOST : 0) |
            (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT SoundBuffer::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID *part1, LPDWORD bytes1, LPVOID *part2, LPDWORD bytes2,
                          DWORD flags) {
  // Outputs are cleared before anything else, so every failing path leaves null pointers and zero
  // sizes behind.
  if (part1) *part1 = nullptr;
  if (bytes1) *bytes1 = 0;
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  if (Fails(kSoundCallLock)) return DSERR_INVALIDCALL;
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  if (lost_) return DSERR_BUFFERLOST;
  DWORD size = DWORD(data_->size());
  if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  // The checks run after the flags have replaced offset or size, so DSBLOCK_ENTIREBUFFER passes
  // any requested byte count.
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A test asked for a lock that wraps, so that a holder's copy into the
  // second part is seen: the span is moved to start near the end.
  DWORD wrap = World().wrapNextLock;
  // Read and cleared once the arguments have passed the checks above. For example, with a size of
  // 1000, wrap 100 and 300 bytes, the offset becomes 900: part 1 is 100 bytes at 900 and part 2 is
  // 200 bytes at the start.
  World().wrapNextLock = 0;
  if (wrap > 0 && wrap < bytes) offset = size - wrap;
  DWORD first = size - offset < bytes ? size - offset : bytes;
  // A span that runs past the end needs somewhere to put the second part; for example, an offset
  // of 900 for 300 bytes in 1000 gives first = 100 and needs part2.
  if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  *part1 = data_->data() + offset;
  *bytes1 = first;
  if (first < bytes) {
    *part2 = data_->data();
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
  const uint8_t *begin = data_->data();
  const uint8_t *end = begin + data_->size();
  const uint8_t *p1 = static_cast<const uint8_t *>(part1);
  const uint8_t *p2 = static_cast<const uint8_t *>(part2);
  // Nothing is copied back: Lock handed out pointers straight into the samples. This only checks
  // that part 1 lies in the buffer and that part 2, if given, starts at the buffer's start and
  // stays below part 1.
  if (!p1 || p1 < begin || p1 >= end || bytes1 > size_t(end - p1)) return DSERR_INVALIDPARAM;
  if (p2 && (p2 != begin || bytes2 > size_t(p1 - begin))) return DSERR_INVALIDPARAM;
  return DS_OK;
}

// The checks run in this order: injected fault, orphaned, lost, then the reserved arguments. The
// position is kept, so Play after Stop resumes where the buffer was, and Play while sounding only
// updates looping.
HRESULT SoundBuffer::Play(DWORD reserved1, DWORD priority, DWORD flags) {
  if (Fails(kSoundCallPlay)) return DSERR_GENERIC;
  if (!device_) return DSERR_UNINITIALIZED;
  if (lost_) return DSERR_BUFFERLOST;
  if (reserved1 || priority) return DSERR_INVALIDPARAM;
  playing_ = true;
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  Trace("play", serial_, name_, looping_);
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  if (position >= data_->size()) return DSERR_INVALIDPARAM;
  // Rounded down to a whole frame with a zero fraction: 1003 at a block size of 4 becomes frame
  // 250.
  position_ = uint64_t(position / format_.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) { return DSERR_INVALIDCALL; }

HRESULT SoundBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = volume;
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = pan;
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // The value is checked after the substitution, so 0 always succeeds with the format's own rate.
  if (frequency == 0) frequency = format_.nSamplesPerSec;  // 0 restores the original
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  frequency_ = frequency;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  // Every call is reported, also of a buffer that was not sounding: what a
  // gauge asks for is part of what it does.
  Trace("stop", serial_, name_, looping_);
  playing_ = looping_ = false;
  return DS_OK;
}

HRESULT SoundBuffer::Restore() {
  if (Fails(kSoundCallRestore)) return DSERR_BUFFERLOST;
  if (!device_) return DSERR_UNINITIALIZED;
  // Restore fails on a buffer whose device has gone, so an orphaned buffer that was lost stays
  // lost.
  lost_ = false;  // the samples stay zero until the holder refills them
  return DS_OK;
}

}  // namespace standin

using namespace standin;

extern "C" {

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND *out, LPUNKNOWN outer) {
  if (Fails(kSoundCallCreate)) {
    if (out) *out = nullptr;
    return DSERR_NODRIVER;
  }
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // A non-null device identifier is refused whatever it holds; a successful call gives a new
  // device with a count of 1.
  if (device) return DSERR_NODRIVER;  // only the default device is stood in for
  *out = new SoundDevice();
  return DS_OK;
}

void StandInNoteResource(LPCSTR name, const void *data, uint32_t size) {
  std::vector<ResourceNote> &notes = Notes();
  if (notes.size() == kMaxNotes) notes.erase(notes.begin());
  // An integer resource is named by a '#' followed by its number in decimal, so a trace shows it
  // the same way each time.
  std::string text = IS_INTRESOURCE(name) ? "#" + std::to_string(uintptr_t(name)) : name;
  uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  notes.push_back(ResourceNote{text, begin, begin + size});
}

void StandInSoundFail(int call, int nth) {
  // A call kind out of range is ignored rather than written past the array.
  if (call >= 0 && call < kSoundCallKinds) World().faults[call] = nth;
}

uint32_t StandInSoundCalls(int call) { return call >= 0 && call < kSoundCallKinds ? World().calls[call] : 0; }

// The trace, the serial counter, the live count and the buffers' own state all survive a reset, so
// serial numbers keep rising from one run to the next.
void StandInSoundReset(void) {
  SoundWorld &w = World();
  std::fill(std::begin(w.faults), std::end(w.faults), 0);
  std::fill(std::begin(w.calls), std::end(w.calls), 0);
  w.wrapNextLock = 0;
  w.mix.clear();  // keeps its memory: the next run's mix reuses it
  w.taken = 0;
  w.silence = 0;
  w.dropped = 0;
  w.clockRemainder = 0;
}

void StandInSoundWrapNextLock(uint32_t firstBytes) { World().wrapNextLock = firstBytes; }

int32_t StandInSoundLiveObjects(void) { return World().live; }

void StandInSoundLoseBuffers(void) {
  // This reaches orphaned buffers too, since it walks the world's set and not any device's.
  for (SoundBuffer *buffer : World().buffers) buffer->Lose();
}

void StandInSoundSetTrace(StandInSoundTrace trace) { World().trace = trace; }

}  // extern "C"
