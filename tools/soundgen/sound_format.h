// The shipped sounds' common format and lengths: PCM, mono, 22050 samples a second.
// Lengths are in samples (one sample frame = one sample, as the sounds are mono).
#pragma once
#include <cstddef>

namespace soundgen {

constexpr double kRate = 22050.0;
constexpr unsigned kRateHz = 22050;
constexpr unsigned kChannels = 1;

constexpr size_t kClickSamples = 438;     // 8-bit: 438 data bytes, 20 ms
constexpr size_t kSpoolSamples = 176295;  // 16-bit: 352590 data bytes, 8.0 s
constexpr size_t kRoarSamples = 35412;    // 16-bit: 70824 data bytes, 1.6 s
constexpr size_t kDownSamples = 156247;   // 16-bit: 312494 data bytes, 7.1 s

// The fuel pump's spool-down is faded in over its first 1.08 s.
constexpr size_t kPumpFadeSamples = 23814;

// The host's tick counter runs at 18 ticks a second; the starter begins the roar
// loop 102 ticks after it begins the spool-up.
constexpr double kRoarStartSeconds = 102.0 / 18.0;

}  // namespace soundgen
