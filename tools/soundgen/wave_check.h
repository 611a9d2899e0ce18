// Re-reading a written wave file and checking every header field against the
// layout it must have, so that a change to the writer cannot slip a wrong file in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shipped_sounds.h"

namespace soundgen {

// True when the file is exactly the expected RIFF WAVE layout; otherwise problem
// says what differs. data receives the data chunk's bytes.
bool CheckWave(const std::vector<uint8_t> &file, const ShippedSound &expected, std::vector<uint8_t> *data,
               std::string *problem);

}  // namespace soundgen
