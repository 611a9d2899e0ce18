/* validator_platform.h - what the validator does differently on each
 * system, one file per system as the build chooses: validator_posix.cpp
 * (a forked child), validator_win32.cpp (the program started again); and
 * per processor, module_file_check.cpp or module_file_check_win64.cpp.
 * validator.cpp calls these and nothing of the system itself. */
#ifndef GAUGE_HOST_VALIDATOR_PLATFORM_H
#define GAUGE_HOST_VALIDATOR_PLATFORM_H

#include <functional>
#include <iosfwd>
#include <string>

#include "validator.h"

/* Whether this build loads the file as a shared library of its own system
 * (the Windows build loads only Windows modules). */
bool LooksLikeNativeModule(const std::string &path);

/* The module file check of a Windows module, as this build's processor sees
 * it: a 64-bit test build skips its own 64-bit modules and refuses 32-bit
 * ones, every other build applies the file rules. */
CheckResult CheckModuleFileForThisHost(const std::string &path);

/* A child's work: validates the module at `path` with `options`, telling
 * `report` the running summary after each check, and returns the summary. */
using ReportSummary = std::function<void(const std::string &summary)>;
using ChildValidation =
    std::function<std::string(const std::string &path, const ValidationOptions &options, const ReportSummary &report)>;

/* Runs `validate` for one module in a child process within the time limit:
 * what it prints reaches `printed`, its last reported summary `result`;
 * false, with `how` it ended, when it did not end cleanly. */
bool RunValidationChild(const std::string &path, const ValidationOptions &options, unsigned timeLimitSeconds,
                        const ChildValidation &validate, std::ostream *printed, std::string *result, std::string *how);

/* The child's side, in a process started with kValidatorChildFlag: runs
 * `validate` and hands its summary to the parent as RunValidationChild
 * reads it. */
void ServeValidationChild(const std::string &path, const ValidationOptions &options, const ChildValidation &validate);

#endif
