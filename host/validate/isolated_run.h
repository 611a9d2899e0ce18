/* isolated_run.h - runs a piece of work where a crash or a hang cannot take
 * the caller down: natively in a forked child process, so that a module that
 * crashes or trips a sanitizer ends only that child; in the Windows build,
 * which has no fork, in a child process of a program (the caller's own,
 * started again with a flag that names the work). Either child is ended
 * by the caller (SIGKILL, TerminateProcess) when it runs past its time
 * limit, whatever signals the work ignores. */
#ifndef GAUGE_HOST_ISOLATED_RUN_H
#define GAUGE_HOST_ISOLATED_RUN_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

/* Runs `work`, which prints to the stream it is given and returns a result.
 * What it prints reaches `out` (if not null) as it is printed, so that the
 * last line before a crash is seen. True when the work ended cleanly, with
 * its result in `result`. False when it did not: `how` then says how its
 * process ended (a signal, or an exit status other than 0, as a sanitizer's
 * report gives) and `result` holds the work's result if it got that far. */
bool RunIsolated(const std::function<std::string(std::ostream &out)> &work, std::ostream *out, std::string *result,
                 std::string *how, unsigned timeLimitSeconds);

/* In the work of RunIsolated: its result so far, which the caller gets in
 * `result` if the work dies before it returns (the last one reported wins,
 * and what the work returns is reported last). A result is one line.
 * Elsewhere, and in the Windows build, it does nothing. */
void ReportPartialResult(const std::string &result);

/* What `how` starts with when the work ran past its time limit. */
extern const char kTimedOut[];

#ifdef _WIN32
/* The same for the Windows build: starts `program` with `arguments` and a
 * time limit. What the child prints on its standard output reaches `out` as
 * it is printed; what it passes to ReportChildResult is `result`. `how` says
 * how it ended otherwise: an exception (a crash), an exit status, or the
 * time limit. */
bool RunChildProgram(const std::string &program, const std::vector<std::string> &arguments, std::ostream *out,
                     std::string *result, std::string *how, unsigned timeLimitSeconds);
/* In the child: its result for the parent, written once at the end. */
void ReportChildResult(const std::string &result);
/* In the child: a crash ends the process at once with the exception's code,
 * with no error box or debugger waiting for someone to answer it. */
void EndChildOnCrash();
/* The program this process runs, for starting it again. */
std::string OwnProgram();
#endif

#endif
