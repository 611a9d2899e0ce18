// module_file_fuzz.cpp - libFuzzer target for what the validator reads from a
// module file a designer hands it: the PE reader and the bitmap decoder,
// through the module file rules. Any bytes must give an answer; the
// sanitizers catch a read past the input. Built and run by scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "module_file_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<std::string> problems = CheckModuleBytes(bytes, "fuzz.gau");
  (void)problems;
  return 0;
}
