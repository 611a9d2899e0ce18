/* stand_in_controls_native.cpp - the stand-in's controls where the stand-in
 * Windows and DirectSound layer serves the modules (native and browser
 * builds). */
#include "dsound.h"
#include "stand_in.h"
#include "stand_in_controls.h"

// Only the first kind, the last kind and the count are checked here, so the kinds between them
// must be kept in the same order in both lists by hand.
static_assert(int(standin::kCreate) == int(kSoundCallCreate) && int(standin::kRestore) == int(kSoundCallRestore) &&
                  int(standin::kSoundCallCount) == int(kSoundCallKinds),
              "the host's names of the sound calls follow the stand-in's");

namespace standin {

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

}  // namespace standin
