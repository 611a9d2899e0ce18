/* stand_in_controls.cpp - the stand-in's controls natively; nothing in the
 * Windows build. */
#include "stand_in_controls.h"

#ifndef _WIN32
#include "dsound.h"
#include "stand_in.h"

static_assert(int(standin::kCreate) == int(kSoundCallCreate) && int(standin::kRestore) == int(kSoundCallRestore) &&
                  int(standin::kSoundCallCount) == int(kSoundCallKinds),
              "the host's names of the sound calls follow the stand-in's");
#endif

namespace standin {

namespace {
const char *const kSoundCallNames[kSoundCallCount] = {
    "DirectSoundCreate", "SetCooperativeLevel", "CreateSoundBuffer", "DuplicateSoundBuffer", "Lock",
    "QueryInterface (3D buffer)", "Play", "GetStatus", "Restore",
};
}  // namespace

const char *SoundCallName(int call) { return call >= 0 && call < kSoundCallCount ? kSoundCallNames[call] : "?"; }

#ifndef _WIN32

bool Available() { return true; }
void ResetSound() { StandInSoundReset(); }
void SetSoundTrace(SoundTrace trace) { StandInSoundSetTrace(trace); }
void AdvanceSound(uint32_t ticks, uint32_t ticksPerSecond) { StandInSoundAdvance(ticks, ticksPerSecond); }
uint32_t TakeSound(int16_t *out, uint32_t max) { return StandInSoundTake(out, max); }
uint64_t SoundDropped() { return StandInSoundDropped(); }
int32_t Sounding(const char *name) { return StandInSoundSounding(name); }
int32_t LiveSoundObjects() { return StandInSoundLiveObjects(); }
void FailSoundCall(int call, int nth) { StandInSoundFail(call, nth); }
uint32_t SoundCalls(int call) { return StandInSoundCalls(call); }
void LoseSoundBuffers() { StandInSoundLoseBuffers(); }
void FailAllocation(int nth) { GaugePlatformFailLocalAlloc(nth); }
uint64_t Allocations() { return GaugePlatformAllocationCount(); }

#else

bool Available() { return false; }
void ResetSound() {}
void SetSoundTrace(SoundTrace) {}
void AdvanceSound(uint32_t, uint32_t) {}
uint32_t TakeSound(int16_t *, uint32_t) { return 0; }
uint64_t SoundDropped() { return 0; }
int32_t Sounding(const char *) { return 0; }
int32_t LiveSoundObjects() { return 0; }
void FailSoundCall(int, int) {}
uint32_t SoundCalls(int) { return 0; }
void LoseSoundBuffers() {}
void FailAllocation(int) {}
uint64_t Allocations() { return 0; }

#endif

}  // namespace standin
