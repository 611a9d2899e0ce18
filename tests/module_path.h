/* module_path.h - where the tests find the modules of the current build: the
 * native shared libraries, or under Wine the real .gau files. */
#ifndef GAUGE_TESTS_MODULE_PATH_H
#define GAUGE_TESTS_MODULE_PATH_H

#include <string>

inline std::string ModulePath(const std::string &name) {
  return std::string(GAUGE_MODULE_DIR) + "/" + name + GAUGE_MODULE_SUFFIX;
}

#endif
