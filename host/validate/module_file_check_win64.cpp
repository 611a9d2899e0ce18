/* module_file_check_win64.cpp - the module file check in the 64-bit
 * Windows build. That host is a test build: it loads 64-bit builds of
 * gauges, which the simulator never does, so the rules of a simulator's
 * module file are for the 32-bit files and the hosts that read them. */
#include <fstream>

#include "module_file_rules.h"
#include "module_library.h"
#include "validator_platform.h"

namespace {

const uint16_t kI386 = 0x14C, kAmd64 = 0x8664;

/* The processor a Windows module's header names, or 0 when the file is no
 * module (not MZ with a PE signature where its header points). */
uint16_t PeMachine(const std::string &path) {
  if (!ModuleLibrary::IsPeFile(path)) return 0;
  std::ifstream in(path, std::ios::binary);
  unsigned char head[64] = {}, machine[2] = {};
  in.read(reinterpret_cast<char *>(head), sizeof head);
  const uint32_t pe = head[60] | head[61] << 8 | head[62] << 16 | static_cast<uint32_t>(head[63]) << 24;
  if (!in.seekg(pe + 4) || !in.read(reinterpret_cast<char *>(machine), 2)) return 0;
  return static_cast<uint16_t>(machine[0] | machine[1] << 8);
}

}  // namespace

CheckResult CheckModuleFileForThisHost(const std::string &path) {
  CheckResult result;
  result.name = "module file";
  const uint16_t machine = PeMachine(path);
  if (machine == kAmd64) {
    result.skipped = true;
    result.skipReason = "a 64-bit test build of the module; the simulator loads only 32-bit ones";
    return result;
  }
  if (machine == kI386)
    result.problems.push_back(
        "a 32-bit module: this 64-bit test build of gaugehost loads only 64-bit builds; "
        "validate it with the 32-bit gaugehost");
  else
    result.problems = CheckModuleFile(path);  // says what is wrong with the file
  if (result.problems.empty()) result.problems.push_back("not a module for this host's processor");
  return result;
}
