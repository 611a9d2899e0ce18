/* validator_checks.h - the validator's checks, each a run (or many) of one
 * module that collects what the module did wrong. */
#ifndef GAUGE_HOST_VALIDATOR_CHECKS_H
#define GAUGE_HOST_VALIDATOR_CHECKS_H

#include <string>

#include "validation_probe.h"
#include "validator.h"

/* What every check is given. */
struct CheckInput {
  std::string path;  // the module the host loads
  ModuleFacts facts;
  ValidationOptions options;
};

/* What a check found and how much it did. */
struct CheckOutcome {
  Problems problems;
  std::string tally;       // how much was exercised, e.g. "2000 moves"; may be empty
  std::string skipReason;  // set when the check does not apply to the module or build
};

typedef void (*CheckFunction)(const CheckInput &input, CheckOutcome *outcome);

struct CheckEntry {
  const char *name;
  const char *description;  // one line, as --help lists it
  ValidationLevel level;    // the lowest level that runs it
  CheckFunction run;        // null for the two the validator runs first itself
};

/* Every check, in the order they run: first the module file and the
 * declaration and start, which decide whether the others can run, then the
 * rest. */
extern const CheckEntry kChecks[];
extern const size_t kCheckCount;

#endif
