/* stand_in_controls_win32.cpp - the Windows build has no stand-in: the real
 * system serves the modules, so every control answers that it has nothing
 * to control. */
#include "stand_in_controls.h"

namespace standin {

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

}  // namespace standin
