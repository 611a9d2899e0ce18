/* dsound_values.h - the DirectSound numbers the engine-3 sound layer relies
 * on, defined once for both builds.
 *
 * They are DirectSound 3's, which stayed the same until version 9: the
 * modules run on the simulator's machines of that era. The Windows build
 * must not take them from the toolchain's <dsound.h>: that header picks some
 * by its DIRECTSOUND_VERSION, whose default (9) raises the highest buffer
 * frequency to 200000, and a module built with it would clamp to a rate the
 * older DirectSound refuses. The native stand-in takes its limits from
 * here too, so both builds refuse and clamp alike. C++ only; dsound.h
 * includes it once GUID is declared.
 */
#ifndef GAUGE_PLATFORM_DSOUND_VALUES_H
#define GAUGE_PLATFORM_DSOUND_VALUES_H

#ifdef __cplusplus
#include <stdint.h>

/* Buffer description flags (dwFlags of the buffer description). */
const uint32_t kDsbCapsStatic = 0x00000002;
const uint32_t kDsbCapsCtrl3D = 0x00000010;
const uint32_t kDsbCapsCtrlFrequency = 0x00000020;
const uint32_t kDsbCapsCtrlPan = 0x00000040;
const uint32_t kDsbCapsCtrlVolume = 0x00000080;
const uint32_t kDsbCapsGetCurrentPosition2 = 0x00010000;

/* Cooperative levels; the layer asks for the normal one. */
const uint32_t kDssclNormal = 1;

/* Play flags and buffer status bits. */
const uint32_t kDsbPlayLooping = 0x00000001;
const uint32_t kDsbStatusPlaying = 0x00000001;
const uint32_t kDsbStatusBufferLost = 0x00000002;

/* What SetPan, SetVolume (hundredths of a decibel) and SetFrequency (samples
 * a second) accept; a value outside is refused with an invalid-parameter
 * error, so the layer clamps to these before it calls. */
const int32_t kDsbPanLeft = -10000;
const int32_t kDsbPanRight = 10000;
const int32_t kDsbVolumeMin = -10000;
const int32_t kDsbVolumeMax = 0;
const uint32_t kDsbFrequencyMin = 100;
const uint32_t kDsbFrequencyMax = 100000;

/* IID_IDirectSound3DBuffer, spelled out so that a module links no GUID
 * library. */
const GUID kIidDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

#ifdef _WIN32
/* The toolchain's header agrees on everything but the highest frequency,
 * which it gives for DirectSound 9. */
static_assert(kDsbCapsStatic == DSBCAPS_STATIC && kDsbCapsCtrl3D == DSBCAPS_CTRL3D &&
                  kDsbCapsCtrlFrequency == DSBCAPS_CTRLFREQUENCY && kDsbCapsCtrlPan == DSBCAPS_CTRLPAN &&
                  kDsbCapsCtrlVolume == DSBCAPS_CTRLVOLUME &&
                  kDsbCapsGetCurrentPosition2 == DSBCAPS_GETCURRENTPOSITION2,
              "buffer flags");
static_assert(kDssclNormal == DSSCL_NORMAL && kDsbPlayLooping == DSBPLAY_LOOPING &&
                  kDsbStatusPlaying == DSBSTATUS_PLAYING && kDsbStatusBufferLost == DSBSTATUS_BUFFERLOST,
              "level, play flag and status bits");
static_assert(kDsbPanLeft == DSBPAN_LEFT && kDsbPanRight == DSBPAN_RIGHT && kDsbVolumeMin == DSBVOLUME_MIN &&
                  kDsbVolumeMax == DSBVOLUME_MAX && kDsbFrequencyMin == DSBFREQUENCY_MIN,
              "pan, volume and lowest frequency");
#endif

#endif
#endif
