/* stand_in_controls.cpp - the names of the stand-in's sound calls, the same
 * in every build; what the controls do is in the platform's file
 * (stand_in_controls_native.cpp, stand_in_controls_win32.cpp). */
#include "stand_in_controls.h"

namespace standin {

namespace {
const char *const kSoundCallNames[kSoundCallCount] = {
    "DirectSoundCreate",
    "SetCooperativeLevel",
    "CreateSoundBuffer",
    "DuplicateSoundBuffer",
    "Lock",
    "QueryInterface (3D buffer)",
    "Play",
    "GetStatus",
    "Restore",
};
}  // namespace

const char *SoundCallName(int call) { return call >= 0 && call < kSoundCallCount ? kSoundCallNames[call] : "?"; }

}  // namespace standin
