/* modules_folder.cpp - the one reader of $GAUGEHOST_MODULES. */
#include "modules_folder.h"

#include <cstdlib>

std::string ModulesFolder(const std::string &given) {
  if (!given.empty()) return given;
  const char *env = std::getenv("GAUGEHOST_MODULES");
  return env ? env : "";
}
