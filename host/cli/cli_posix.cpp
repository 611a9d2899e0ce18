/* cli_posix.cpp - the front end's system calls on Linux and its kind. */
#include <unistd.h>

#include "cli_platform.h"

bool IsTerminal(int fd) { return isatty(fd) != 0; }

std::filesystem::path OwnProgramPath(const char *argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(argv0) : self;
}
