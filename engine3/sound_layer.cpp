/* sound_layer.cpp - the engine-3 sound layer over DirectSound: the real one in
 * the Windows build, the stand-in natively. Links no C runtime: memory comes
 * from LocalAlloc, and nothing here needs a constructor to run at load. */
#include "sound_layer.h"

#include <stddef.h>

#include "wave.h"

namespace {

/* The module's device; none at load, after close and when making it failed. */
IDirectSound *device = nullptr;
/* Where every sound is looked up: the module handle given to open. */
HMODULE resourceModule = nullptr;
/* Receives each new buffer's 3D interface. Asking for it only decides
 * whether the buffer is accepted; the reference is released at once. */
IDirectSound3DBuffer *threeDSlot = nullptr;

/* The DirectSound 3 buffer description, which DirectSound knows by its size:
 * 20 bytes in the 32-bit modules (the 64-bit test build's pointer makes it
 * 24 there, and DirectSound refuses any other size). */
const DWORD kBufferDescSize = sizeof(DSBUFFERDESC1);
#if defined(_WIN32) && defined(__i386__)
static_assert(kBufferDescSize == 20, "the 20-byte description");
#endif
const DWORD kStaticBufferFlags = kDsbCapsStatic | kDsbCapsCtrl3D | kDsbCapsCtrlFrequency | kDsbCapsCtrlPan |
                                 kDsbCapsCtrlVolume | kDsbCapsGetCurrentPosition2;
static_assert(kStaticBufferFlags == 0x100F2, "static, 3D, frequency, pan, volume, position");

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

/* A wave as the layer uses it: the format DirectSound reads and the samples. */
struct WaveParts {
  const void *format = nullptr;
  const void *data = nullptr;
  uint32_t size = 0;
};

/* Every reader of a wave asks for all three parts. What the chunk walk finds
 * depends on what it is asked for: an empty "data" chunk before "fmt " ends a
 * walk that wants no format, while one that wants the format goes on to the
 * next "data". Asking alike keeps a sound's samples, its buffer's contents
 * and a refill after a lost buffer on the same chunk. */
int FindWaveParts(const char *name, WaveParts *parts) {
  return FindWave(resourceModule, name, &parts->format, &parts->data, &parts->size);
}

void CopyBytes(void *to, const void *from, uint32_t count) {
  uint8_t *d = static_cast<uint8_t *>(to);
  const uint8_t *s = static_cast<const uint8_t *>(from);
  while (count--) *d++ = *s++;
}

}  // namespace

/* ---- Waves and buffers --------------------------------------------------- */

int FindWave(HMODULE module, const char *name, const void **format, const void **data, uint32_t *size) {
  if (format) *format = nullptr;
  if (data) *data = nullptr;
  if (size) *size = 0;
  if (!name) return 0;
  HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!resource) return 0;
  // Found is enough for 1: a resource that will not load or parse gives a
  // sound object without a buffer, which stays silent.
  HGLOBAL loaded = LoadResource(module, resource);
  const void *image = loaded ? LockResource(loaded) : nullptr;
  if (image) ParseWave(image, SizeofResource(module, resource), format, data, size);
  return 1;
}

int FillBuffer(IDirectSoundBuffer *buffer, const void *data, uint32_t size) {
  if (!buffer || !data || !size) return 0;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0))) return 0;
  // DirectSound hands back exactly `size` bytes in all; the clamps only keep
  // a driver that says otherwise from reading past the wave.
  if (bytes1 > size) bytes1 = size;
  if (bytes2 > size - bytes1) bytes2 = size - bytes1;
  if (part1) CopyBytes(part1, data, bytes1);
  if (part2 && bytes2) CopyBytes(part2, static_cast<const uint8_t *>(data) + bytes1, bytes2);
  buffer->Unlock(part1, bytes1, part2, bytes2);
  return 1;
}

IDirectSoundBuffer *LoadStaticBuffer(IDirectSound *sound, const char *name) {
  if (!sound) return nullptr;
  DSBUFFERDESC1 desc;
  WaveParts wave;
  if (!FindWaveParts(name, &wave)) return nullptr;
  if (!wave.format || !wave.data || !wave.size) return nullptr;
  desc.dwSize = kBufferDescSize;
  desc.dwFlags = kStaticBufferFlags;
  desc.dwBufferBytes = wave.size;
  desc.dwReserved = 0;
  // DirectSound reads the fmt body in place; it stays mapped with the module.
  desc.lpwfxFormat = reinterpret_cast<LPWAVEFORMATEX>(const_cast<void *>(wave.format));

  IDirectSoundBuffer *buffer = nullptr;
  if (FAILED(sound->CreateSoundBuffer(reinterpret_cast<LPCDSBUFFERDESC>(&desc), &buffer, nullptr)) || !buffer)
    return nullptr;
  if (!FillBuffer(buffer, wave.data, wave.size)) {
    buffer->Release();
    return nullptr;
  }
  threeDSlot = nullptr;
  HRESULT query = buffer->QueryInterface(kIidDirectSound3DBuffer, reinterpret_cast<void **>(&threeDSlot));
  if (threeDSlot) {
    threeDSlot->Release();
    threeDSlot = nullptr;
  }
  if (query != S_OK) {
    buffer->Release();
    return nullptr;
  }
  return buffer;
}

int ReloadBuffer(IDirectSoundBuffer *buffer, const char *name) {
  WaveParts wave;
  if (!buffer || !FindWaveParts(name, &wave)) return 0;
  if (FAILED(buffer->Restore())) return 0;
  return FillBuffer(buffer, wave.data, wave.size);
}

/* ---- Sound objects ------------------------------------------------------- */

SoundObject *SoundObjectCreate(IDirectSound *sound, const char *name, int32_t count) {
  WaveParts wave;
  if (!FindWaveParts(name, &wave)) return nullptr;
  if (count < 1) count = 1;
  // A count whose block would not fit in memory fails like LocalAlloc would.
  const size_t header = offsetof(SoundObject, buffers);
  if (size_t(count) > (size_t(-1) - header) / sizeof(IDirectSoundBuffer *)) return nullptr;
  SoundObject *object =
      static_cast<SoundObject *>(LocalAlloc(LMEM_ZEROINIT, header + size_t(count) * sizeof(IDirectSoundBuffer *)));
  if (!object) return nullptr;
  object->bufferCount = count;
  object->waveData = wave.data;
  object->waveSize = wave.size;
  object->current = 0;

  object->buffers[0] = LoadStaticBuffer(sound, name);
  for (int32_t i = 1; i < count; ++i) {
    if (!sound || FAILED(sound->DuplicateSoundBuffer(object->buffers[0], &object->buffers[i])))
      object->buffers[i] = nullptr;
    if (!object->buffers[i]) object->buffers[i] = LoadStaticBuffer(sound, name);
    if (!object->buffers[i]) {
      SoundObjectDestroy(object);
      return nullptr;
    }
  }
  return object;
}

void SoundObjectDestroy(SoundObject *object) {
  if (!object) return;
  for (int32_t i = 0; i < object->bufferCount; ++i) {
    if (object->buffers[i]) {
      object->buffers[i]->Release();
      object->buffers[i] = nullptr;
    }
  }
  LocalFree(object);
}

IDirectSoundBuffer *SoundObjectPickBuffer(SoundObject *object) {
  if (!object) return nullptr;
  IDirectSoundBuffer *buffer = object->buffers[object->current];
  if (!buffer) return nullptr;
  DWORD status = 0;
  if (FAILED(buffer->GetStatus(&status))) status = 0;
  if (status & kDsbStatusPlaying) {
    // A single buffer still sounding is neither restarted nor cut off.
    if (object->bufferCount < 2) return nullptr;
    object->current = (object->current + 1) % object->bufferCount;
    buffer = object->buffers[object->current];
    if (!buffer) return nullptr;
    if (FAILED(buffer->GetStatus(&status))) {
      status = 0;
    } else if (status & kDsbStatusPlaying) {
      buffer->Stop();
      buffer->SetCurrentPosition(0);
    }
  }
  if (status & kDsbStatusBufferLost) {
    if (FAILED(buffer->Restore()) || !FillBuffer(buffer, object->waveData, object->waveSize)) return nullptr;
  }
  return buffer;
}

int SoundObjectPlay(SoundObject *object, uint32_t flags) {
  if (!object) return 0;
  if ((flags & kDsbPlayLooping) && object->bufferCount != 1) return 0;
  IDirectSoundBuffer *buffer = SoundObjectPickBuffer(object);
  if (!buffer) return 0;
  return SUCCEEDED(buffer->Play(0, 0, flags)) ? 1 : 0;
}

int SoundObjectStop(SoundObject *object) {
  if (!object) return 0;
  for (int32_t i = 0; i < object->bufferCount; ++i) {
    if (object->buffers[i]) {
      object->buffers[i]->Stop();
      object->buffers[i]->SetCurrentPosition(0);
    }
  }
  return 1;
}

void SoundObjectSetPan(SoundObject *object, int32_t pan) {
  IDirectSoundBuffer *buffer = SoundObjectPickBuffer(object);
  if (buffer) buffer->SetPan(Clamp(pan, kDsbPanLeft, kDsbPanRight));
}

void SoundObjectSetVolume(SoundObject *object, int32_t volume) {
  IDirectSoundBuffer *buffer = SoundObjectPickBuffer(object);
  if (buffer) buffer->SetVolume(Clamp(volume, kDsbVolumeMin, kDsbVolumeMax));
}

void SoundObjectSetFrequency(SoundObject *object, uint32_t frequency) {
  IDirectSoundBuffer *buffer = SoundObjectPickBuffer(object);
  if (!buffer) return;
  if (frequency < kDsbFrequencyMin) frequency = kDsbFrequencyMin;
  if (frequency > kDsbFrequencyMax) frequency = kDsbFrequencyMax;
  buffer->SetFrequency(frequency);
}

/* ---- The layer ----------------------------------------------------------- */

void SoundLayerOpen(SoundEntry *const *table, void *module) {
  resourceModule = static_cast<HMODULE>(module);
  // Opened once per load; a second open keeps the first device rather than
  // losing it.
  if (device) return;
  IDirectSound *created = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &created, nullptr)) || !created) return;
  if (FAILED(created->SetCooperativeLevel(GetActiveWindow(), kDssclNormal))) {
    created->Release();
    return;
  }
  device = created;
  for (SoundEntry *const *entry = table; entry && *entry; ++entry)
    (*entry)->object = SoundObjectCreate(device, (*entry)->name, 1);
}

void SoundLayerClose(SoundEntry *const *table) {
  if (!device) return;
  for (SoundEntry *const *entry = table; entry && *entry; ++entry) {
    SoundObjectDestroy((*entry)->object);
    (*entry)->object = nullptr;
  }
  device->Release();
  device = nullptr;
}

int SoundEntryPlay(SoundEntry *entry, uint32_t flags) { return entry ? SoundObjectPlay(entry->object, flags) : 0; }

int SoundEntryStop(SoundEntry *entry) { return entry ? SoundObjectStop(entry->object) : 0; }
