/* module_file_check.cpp - the module file check where the host's processor
 * is the simulator's, or a native host: the file rules, all of them. */
#include "module_file_rules.h"
#include "validator_platform.h"

CheckResult CheckModuleFileForThisHost(const std::string &path) {
  CheckResult result;
  result.name = "module file";
  result.problems = CheckModuleFile(path);
  return result;
}
