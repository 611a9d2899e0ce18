/* isolated_run.h - runs a piece of work where a crash cannot take the caller
 * down: natively in a forked child process, so that a module that crashes or
 * trips a sanitizer ends only that child. The Windows build has no fork and
 * runs the work in its own process. */
#ifndef GAUGE_HOST_ISOLATED_RUN_H
#define GAUGE_HOST_ISOLATED_RUN_H

#include <functional>
#include <iosfwd>
#include <string>

/* Runs `work`, which prints to the stream it is given and returns a result.
 * What it prints reaches `out` (if not null) as it is printed, so that the
 * last line before a crash is seen. True when the work ended cleanly, with
 * its result in `result`. False when it did not: `how` then says how its
 * process ended (a signal, or an exit status other than 0, as a sanitizer's
 * report gives) and `result` holds the work's result if it got that far. */
bool RunIsolated(const std::function<std::string(std::ostream &out)> &work, std::ostream *out,
                 std::string *result, std::string *how);

#endif
