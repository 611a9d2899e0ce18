// dsound_standin.h - inside the stand-in DirectSound: its objects and the
// process-wide state they share with the mixer. Not for modules.
#ifndef GAUGE_PLATFORM_DSOUND_STANDIN_H
#define GAUGE_PLATFORM_DSOUND_STANDIN_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dsound.h"

namespace standin {

class SoundBuffer;

class SoundDevice final : public IDirectSound {
 public:
  SoundDevice();
  HRESULT QueryInterface(REFIID riid, void **object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER buffer, IUnknown *outer) override;
  HRESULT GetCaps(LPDSCAPS caps) override;
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER duplicate) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
  HRESULT Compact() override;
  HRESULT GetSpeakerConfig(LPDWORD config) override;
  HRESULT SetSpeakerConfig(DWORD config) override;
  HRESULT Initialize(LPCGUID device) override;

  void Forget(SoundBuffer *buffer) { buffers_.erase(buffer); }

 private:
  ~SoundDevice();
  ULONG refs_ = 1;
  DWORD level_ = 0;
  std::set<SoundBuffer *> buffers_;
};

class SoundBuffer final : public IDirectSoundBuffer {
 public:
  SoundBuffer(SoundDevice *device, const WAVEFORMATEX &format, DWORD flags, std::shared_ptr<std::vector<uint8_t>> data,
              std::string name);
  HRESULT QueryInterface(REFIID riid, void **object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Initialize(LPDIRECTSOUND device, LPCDSBUFFERDESC desc) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID *part1, LPDWORD bytes1, LPVOID *part2, LPDWORD bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;
  HRESULT Restore() override;

  SoundBuffer *Duplicate() const;
  /* The device went away: the buffer falls silent for good. */
  void Orphan();
  void Lose();
  /* Adds `count` samples at the mix rate to `mix` (from its start; null
   * only moves on) and moves the play position on; a one-shot buffer stops
   * at its end and is rewound. */
  void MixInto(int32_t *mix, uint64_t count, uint32_t mixRate);
  bool sounding() const { return playing_; }
  const std::string &name() const { return name_; }

 private:
  ~SoundBuffer();
  uint32_t frames() const;
  int32_t SampleAt(uint32_t frame) const;

  ULONG refs_ = 1;
  SoundDevice *device_;
  WAVEFORMATEX format_;
  DWORD flags_;
  std::shared_ptr<std::vector<uint8_t>> data_;
  std::string name_;
  uint32_t serial_;
  uint64_t position_ = 0;  // frames, 32.32 fixed point
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_;
};

/* State the objects, the mixer and the C controls share. */
struct SoundWorld {
  int32_t live = 0;
  uint32_t nextSerial = 1;
  std::set<SoundBuffer *> buffers;
  int faults[kSoundCallKinds] = {};
  uint32_t calls[kSoundCallKinds] = {};
  uint32_t wrapNextLock = 0;  // see StandInSoundWrapNextLock
  StandInSoundTrace trace = nullptr;
  /* Mixed and not yet taken: samples from `taken` on, then `silence` zero
   * samples, counted rather than stored (a panel that sounds nothing, as a
   * validation's runs mostly are, then grows no track nobody may take). */
  std::vector<int16_t> mix;
  size_t taken = 0;
  uint64_t silence = 0;
  uint64_t dropped = 0;         // mixed while `mix` was full, never handed out
  uint64_t clockRemainder = 0;  // ticks x mix rate not yet a whole sample
};

SoundWorld &World();
/* Counts the call and answers whether an injected fault makes it fail. */
bool Fails(StandInSoundCall call);
/* The name and bounds of the resource that `address` lies in, when a module
 * looked it up lately. */
bool FindNotedResource(const void *address, std::string *name, const uint8_t **end);

const uint32_t kMixRate = 22050;
/* Samples mixed and not yet taken: ten minutes at most; past that, newer
 * samples are dropped (and counted) while the clock runs on. */
const size_t kMixCap = size_t(kMixRate) * 600;

}  // namespace standin

#endif
