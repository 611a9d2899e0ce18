// Layouts of the shipped sounds. Only the click has the 18-byte fmt chunk (its
// extra-size field reads 36 with nothing after it), and only the fuel pump's
// spool-down lacks the "fact" chunk.
#include "shipped_sounds.h"

namespace soundgen {

const ShippedSound kClickSound{"engine3/res/click.wav", "CLICK", {8, true, 36, true}, 438};
const ShippedSound kSpoolSound{"engine3/res/spool.wav", "SPOOL", {16, false, 0, true}, 352590};
const ShippedSound kRoarSound{"engine3/res/roar.wav", "ROAR", {16, false, 0, true}, 70824};
const ShippedSound kStarterDownSound{"engine3/res/starter_down.wav", "DOWN", {16, false, 0, true}, 312494};
const ShippedSound kPumpDownSound{"engine3/res/pump_down.wav", "DOWN", {16, false, 0, false}, 312494};

const std::vector<const ShippedSound *> &ShippedSounds() {
  static const std::vector<const ShippedSound *> all{&kClickSound, &kSpoolSound, &kRoarSound, &kStarterDownSound,
                                                     &kPumpDownSound};
  return all;
}

}  // namespace soundgen
