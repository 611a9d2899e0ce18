/* validator_posix.cpp - the validator's parts for a system with fork: a
 * native module is an ELF shared library, and a module's checks run in a
 * forked child (isolated_run). */
#include <fstream>
#include <iostream>

#include "isolated_run.h"
#include "validator_platform.h"

bool LooksLikeNativeModule(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {0, 0, 0, 0};
  in.read(magic, 4);
  return in.gcount() == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

bool RunValidationChild(const std::string &path, const ValidationOptions &options, unsigned timeLimitSeconds,
                        const ChildValidation &validate, std::ostream *printed, std::string *result, std::string *how) {
  std::ostream *out = options.out;
  return RunIsolated(
      [&](std::ostream &to) {
        ValidationOptions child = options;
        child.out = out ? &to : nullptr;
        return validate(path, child, ReportPartialResult);
      },
      printed, result, how, timeLimitSeconds);
}

void ServeValidationChild(const std::string &path, const ValidationOptions &options, const ChildValidation &validate) {
  std::cout << validate(path, options, [](const std::string &) {}) << "\n";
}
