/* sound_layer.h - the engine-3 modules' sounds: RIFF WAVE resources of the
 * module played through DirectSound, each from static buffers filled once.
 *
 * One source, built into each engine-3 module; every module has its own
 * device and state. A gauge declares its sound table (pointers to its
 * SoundEntry records, ended by a null pointer), opens the layer from its
 * install routine, plays and stops entries from its update routine and mouse
 * handlers, and closes the layer from its kill routine.
 *
 * Every failure ends in silence: a sound whose resource, buffer or device is
 * missing is simply not heard, and its plays and stops answer 0. Results are
 * 1 for success and 0 (or null) for failure throughout; the gauges ignore them.
 * All calls come on the host's thread; the layer takes no lock.
 */
#ifndef ENGINE3_SOUND_LAYER_H
#define ENGINE3_SOUND_LAYER_H

#include <stdint.h>

#include "dsound.h"
#include "win.h"

/* One sound: a zero-initialised LocalAlloc block owned by the layer. The
 * samples stay in the mapped resource and are never copied. */
struct SoundObject {
  const void *waveData;          /* first sample byte of the resource's data chunk */
  uint32_t waveSize;             /* the data chunk's length in bytes */
  int32_t bufferCount;           /* at least 1 */
  int32_t current;               /* the buffer that plays next, 0 at creation */
  IDirectSoundBuffer *buffers[]; /* bufferCount entries; any may be null */
};

/* A gauge's sound, static data of the gauge. */
struct SoundEntry {
  char name[32];       /* RCDATA resource name, at most 31 characters */
  SoundObject *object; /* null until open, when loading failed, after close */
};

/* ---- Called by the gauges ------------------------------------------------ */

/* Creates the module's device and loads every entry of the null-terminated
 * table from `resourceModule`, the module handle the install routine got.
 * A failed device leaves the layer closed and every entry null; a failed
 * entry stays null and the others still load. */
void SoundLayerOpen(SoundEntry *const *table, void *resourceModule);
/* Destroys every entry's sound and releases the device. Does nothing when
 * the device was never made. */
void SoundLayerClose(SoundEntry *const *table);
/* flags 0 plays once, kDsbPlayLooping (1) loops until stopped. 1 when
 * playback started. A one-buffer sound still sounding is not restarted. */
int SoundEntryPlay(SoundEntry *entry, uint32_t flags);
/* Stops every buffer of the entry's sound and rewinds it; 0 when the entry
 * has no sound. */
int SoundEntryStop(SoundEntry *entry);

/* ---- Inside the layer ---------------------------------------------------- */

/* Finds the RCDATA resource `name` in `module` and parses it (see ParseWave
 * in wave.h) within the resource's real size. 1 whenever the resource was
 * found, even if loading, locking or parsing failed: the outputs then hold
 * what the parse left, or null, null, 0. Any output may be null. */
int FindWave(HMODULE module, const char *name, const void **format, const void **data, uint32_t *size);
/* Copies `size` bytes into the buffer from its start through Lock/Unlock. */
int FillBuffer(IDirectSoundBuffer *buffer, const void *data, uint32_t size);
/* A static buffer of the named wave of the resource module, filled, that
 * gives a 3D interface; null on any failure. */
IDirectSoundBuffer *LoadStaticBuffer(IDirectSound *device, const char *name);
/* Null when the wave is not found or memory is short. A count below 1 counts
 * as 1. Buffer 0 may be null (the sound is then silent); buffers 1 and on are
 * duplicates of it, or fresh loads when duplicating fails. */
SoundObject *SoundObjectCreate(IDirectSound *device, const char *name, int32_t count);
/* Releases every buffer and frees the block; null does nothing. */
void SoundObjectDestroy(SoundObject *object);
/* The buffer to play next, restored and refilled if it was lost; null when
 * the only buffer still sounds or nothing can play. With several buffers the
 * next one in turn is taken, cut off first if it still sounds. */
IDirectSoundBuffer *SoundObjectPickBuffer(SoundObject *object);
/* Looping is refused on objects of more than one buffer. */
int SoundObjectPlay(SoundObject *object, uint32_t flags);
/* Stops and rewinds every buffer; 1 unless the object is null. */
int SoundObjectStop(SoundObject *object);

/* ---- Offered to gauges, called by neither -------------------------------- */

/* Finds the named wave, restores the buffer and refills it; 1 only if all
 * three succeed. */
int ReloadBuffer(IDirectSoundBuffer *buffer, const char *name);
/* Each sets the value on the buffer SoundObjectPickBuffer gives, if any:
 * pan -10000..10000, volume -10000..0 (hundredths of a decibel), frequency
 * 100..100000 samples a second (DirectSound 3's ranges, from
 * dsound_values.h in both builds); values outside are clamped. */
void SoundObjectSetPan(SoundObject *object, int32_t pan);
void SoundObjectSetVolume(SoundObject *object, int32_t volume);
void SoundObjectSetFrequency(SoundObject *object, uint32_t frequency);

#endif
