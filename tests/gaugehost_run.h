// gaugehost_run.h - runs the gaugehost of the same build as a user would,
// in a folder of the test's own, for the tests of its commands.
#ifndef GAUGE_TESTS_GAUGEHOST_RUN_H
#define GAUGE_TESTS_GAUGEHOST_RUN_H

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.h"

/* A folder of the test's own, made fresh and removed after. */
struct TestFolder : TempFolder {
  TestFolder() : TempFolder("gaugehost-test") {}
};

struct GaugehostResult {
  int status;
  std::string out, err;
};

/* Runs `gaugehost ARGS` with the build's own modules folder (no
 * $GAUGEHOST_MODULES), its standard error kept in `folder`. */
inline GaugehostResult RunGaugehost(const TestFolder &folder, const std::string &args) {
  const std::filesystem::path errFile = folder.path / "gaugehost.err";
  const std::string command = "env -u GAUGEHOST_MODULES " GAUGEHOST_PATH " " + args + " 2>'" + errFile.string() + "'";
  GaugehostResult r;
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream text;
  text << std::ifstream(errFile).rdbuf();
  r.err = text.str();
  std::filesystem::remove(errFile);
  return r;
}

#endif
