/* isolated_run_here.h - for the files of isolated_run: the work run in
 * this process, where no child can be had. */
#ifndef GAUGE_HOST_ISOLATED_RUN_HERE_H
#define GAUGE_HOST_ISOLATED_RUN_HERE_H

#include <functional>
#include <iosfwd>
#include <string>

/* Runs `work` here; what it prints reaches `out`, or nowhere when null. */
std::string RunHere(const std::function<std::string(std::ostream &)> &work, std::ostream *out);

#endif
