/* cli_win32.cpp - the front end's system calls on Windows. */
#include <io.h>

#include "cli_platform.h"

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

/* The program as it was started: the folders beside it are what this build
 * has always looked in. */
std::filesystem::path OwnProgramPath(const char *argv0) { return argv0; }
