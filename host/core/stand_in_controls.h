/* stand_in_controls.h - the one way the host reaches the controls of the
 * native build's stand-in platform: the stand-in DirectSound's clock, mix,
 * trace and faults, and LocalAlloc's faults. The Windows build runs the real
 * DirectSound and LocalAlloc, which have none of these: there Available() is
 * false, every query answers 0 and every control does nothing. */
#ifndef GAUGE_HOST_STAND_IN_CONTROLS_H
#define GAUGE_HOST_STAND_IN_CONTROLS_H

#include <cstdint>

namespace standin {

/* Whether the controls reach a stand-in: true natively. */
bool Available();

/* The calls of the sound layer a fault can be put into, in the stand-in's
 * order. */
enum SoundCall {
  kCreate,
  kCooperativeLevel,
  kCreateBuffer,
  kDuplicate,
  kLock,
  kQuery3D,
  kPlay,
  kGetStatus,
  kRestore,
  kSoundCallCount
};
/* What the validator calls each one in its messages. */
const char *SoundCallName(int call);

/* A fresh mix and clock, no faults, no trace; live objects are kept. */
void ResetSound();
/* Every play and stop call: `what` is "play" or "stop". Null: none. */
using SoundTrace = void (*)(const char *what, uint32_t buffer, const char *name, int looping);
void SetSoundTrace(SoundTrace trace);
/* Moves the sound on by ticks / ticksPerSecond seconds. */
void AdvanceSound(uint32_t ticks, uint32_t ticksPerSecond);
/* The samples mixed since the last call (22050 a second, mono 16 bits),
 * at most `max`; how many. */
uint32_t TakeSound(int16_t *out, uint32_t max);
/* Samples the mixer dropped while ten minutes were waiting to be taken. */
uint64_t SoundDropped();
/* How many buffers of the sound resource `name` sound now. */
int32_t Sounding(const char *name);

/* DirectSound objects alive. */
int32_t LiveSoundObjects();
/* The nth call of that kind from now fails (1 the next, 0 none, negative
 * every one). */
void FailSoundCall(int call, int nth);
/* Calls of that kind since the last reset. */
uint32_t SoundCalls(int call);
/* Every live buffer is lost, as when another application takes the sound
 * hardware. */
void LoseSoundBuffers();

/* The nth LocalAlloc from now fails (0 none). */
void FailAllocation(int nth);
/* LocalAlloc calls so far. */
uint64_t Allocations();

}  // namespace standin

#endif
