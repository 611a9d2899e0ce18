/* serve_command_none.cpp - `gaugehost serve` in a build without the HTTP
 * server (the Windows builds): it says so. */
#include <iostream>

#include "serve_command.h"

int RunServeCommand(const ServeCommand &) {
  std::cerr << "gaugehost serve: this build of gaugehost has no web server; use the Linux build\n";
  return 1;
}
