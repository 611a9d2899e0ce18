/* serve_command.h - `gaugehost serve`: the page, running a designer's own
 * panel, served on the loopback, and loaded again in the page whenever the
 * panel file or one of its bitmaps changes on disk (served_folder.h says
 * which files are handed out). */
#ifndef GAUGE_HOST_SERVE_COMMAND_H
#define GAUGE_HOST_SERVE_COMMAND_H

#include <functional>
#include <string>
#include <vector>

struct ServeCommand {
  std::string file;                // the panel file
  std::string webDir;              // the page's files (dist/web)
  int port = 0;                    // 0: any free port
  std::vector<std::string> hosts;  // names the Host header may give besides the loopback's
};

/* Serves until SIGINT or SIGTERM; 0 then. 1 when the panel file or the
 * page's folder is not there or the port cannot be had, each said on
 * stderr. Where the build has no server, says so and answers 1. */
int RunServeCommand(const ServeCommand &command);

#endif
