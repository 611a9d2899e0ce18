/* cli_platform.h - what the front end asks of its system, one file per
 * system as the build chooses (cli_posix.cpp, cli_win32.cpp). */
#ifndef GAUGE_HOST_CLI_PLATFORM_H
#define GAUGE_HOST_CLI_PLATFORM_H

#include <filesystem>

/* Whether the file descriptor is a terminal a person reads. */
bool IsTerminal(int fd);

/* The program this process runs, for the folders installed beside it:
 * where the system says, else `argv0` as it was started. */
std::filesystem::path OwnProgramPath(const char *argv0);

#endif
