// module_file_fuzz.cpp - libFuzzer target for what the host reads from a
// module file a designer hands it: the one module file reader both ways,
// collecting every defect (through the module file rules, with the bitmap
// decoder) and refusing at the first (through the emulated backend's
// loader, which then lays the image out as it would in guest memory). Any bytes must give an
// answer; the sanitizers catch a read past the input or the image. Built
// and run by scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "module_file_rules.h"
#include "pe32_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<std::string> problems = CheckModuleBytes(bytes, "fuzz.gau");
  (void)problems;
  Pe32Layout layout;
  std::string error;
  if (ReadPe32Layout(bytes, &layout, &error)) {
    std::vector<uint8_t> image(layout.imageSize);
    LayOutPe32(bytes, layout, 0x10000000, image.data());  // moved: every fix-up applied
  }
  return 0;
}
