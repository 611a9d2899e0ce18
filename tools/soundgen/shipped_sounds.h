// The five wave files committed for the engine-3 modules, and the layout of each.
#pragma once
#include <cstdint>
#include <vector>

#include "wave_file.h"

namespace soundgen {

struct ShippedSound {
  const char *path;  // relative to the repository root
  const char *name;  // the resource name the module looks the sound up by
  WaveLayout layout;
  uint32_t dataBytes;
};

extern const ShippedSound kClickSound;
extern const ShippedSound kSpoolSound;
extern const ShippedSound kRoarSound;
extern const ShippedSound kStarterDownSound;
extern const ShippedSound kPumpDownSound;

const std::vector<const ShippedSound *> &ShippedSounds();

}  // namespace soundgen
