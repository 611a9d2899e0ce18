// Turning synthesised samples (-1..1) into the PCM bytes of a data chunk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

// Little-endian signed 16-bit samples. clipped receives how many samples lay outside
// the range and were clamped (a loud sound must report 0).
std::vector<uint8_t> ToPcm16(const std::vector<double> &samples, size_t *clipped);

// Unsigned 8-bit samples centred on 128.
std::vector<uint8_t> ToPcm8(const std::vector<double> &samples, size_t *clipped);

std::vector<int16_t> ReadPcm16(const std::vector<uint8_t> &bytes);

// The fuel pump's spool-down: the starter's recording with its first fadeSamples
// samples scaled linearly from 0 towards full level.
std::vector<uint8_t> FadeInPcm16(const std::vector<uint8_t> &bytes, size_t fadeSamples);

}  // namespace soundgen
