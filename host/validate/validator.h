/* validator.h - gaugehost's validator: points the strict host at gauge
 * modules and runs a list of checks on each, as a panel designer would before
 * trusting a module in the simulator. A check passes when the module kept to
 * the host's protocol throughout: its declaration, the order of its calls, its
 * text buffers, and what it does with edge and random values, clicks, tick
 * wraps, named variables, reloads and failing sound calls. */
#ifndef GAUGE_HOST_VALIDATOR_H
#define GAUGE_HOST_VALIDATOR_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "modules_folder.h"

enum class ValidationLevel {
  kQuick,       // declaration, lifecycle, every click and edge value once
  kNormal,      // and random values, reload cycles and every sound fault
  kExhaustive,  // many more random values and cycles, faults with lost buffers
};

/* "quick", "normal" or "exhaustive"; false for anything else. */
bool ParseValidationLevel(const std::string &text, ValidationLevel *level);
const char *ValidationLevelName(ValidationLevel level);

struct ValidationOptions {
  ValidationLevel level = ValidationLevel::kNormal;
  /* Seeds the random values; the same seed replays the same values. */
  uint64_t seed = 1;
  /* Where a module named by its bare name is found (modules_folder.h); a
   * module named by its path is the file there. */
  ModulesFolder modules;
  /* One line a check; the problems under a failed one. Null: nowhere. */
  std::ostream *out = nullptr;
  /* Validate each module in a child process of its own, so that a module
   * that crashes, hangs or trips a sanitizer fails its own checks and the
   * others still run: natively a fork, in the Windows build `childProgram`
   * started with kValidatorChildFlag. */
  bool isolate = false;
  /* How long a module's child process may run; 0: by the level (quick and
   * normal 120 s, exhaustive 900 s, far past what any of our modules take). */
  unsigned timeLimitSeconds = 0;
  /* The Windows build's child: a program whose main hands kValidatorChildFlag
   * to RunValidatorChild. Empty: this process's own program. */
  std::string childProgram;
  /* Called as each check's verdict is printed; an isolated child reports its
   * running tally by it, so that a crash keeps the checks done before. */
  std::function<void(const struct CheckResult &)> checked;
  /* Told as each module begins (`check` empty) and as each of its checks
   * begins, for a progress line; only while `out` is set. */
  std::function<void(size_t index, size_t count, const std::string &path, const std::string &check)> progress;
};

/* The hidden first argument that makes gaugehost the validator's child for
 * one module, and what its main does with the arguments after it. */
extern const char kValidatorChildFlag[];
int RunValidatorChild(const std::vector<std::string> &args);

struct ValidationSummary {
  int passed = 0;
  int failed = 0;
  int skipped = 0;  // checks that do not apply to a module or this build
};

/* Validates each module, named by its name or its path, in turn and
 * prints, per module, a line a check and at the end the summary "N passed,
 * M failed". A module whose process died counts one failed check more. */
ValidationSummary ValidateModules(const std::vector<std::string> &modules, const ValidationOptions &options);

/* One check's verdict, for callers that want more than the summary. */
struct CheckResult {
  std::string name;
  bool skipped = false;
  std::string skipReason;
  std::vector<std::string> problems;  // empty when passed
  std::string tally;                  // how much the check exercised, or empty
};

/* Runs every check of the level on one module, without printing. `file` is
 * what the module file checks read; `loadable` what the host loads (the same
 * path, or natively the .so built from the same sources). */
std::vector<CheckResult> ValidateModule(const std::string &file, const std::string &loadable,
                                        const ValidationOptions &options);

/* Every check with its one-line description, as `validate --help` lists
 * them. */
void ListValidationChecks(std::ostream &out);

#endif
