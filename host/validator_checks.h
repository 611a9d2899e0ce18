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

/* A check fills `problems`; it returns a reason when it does not apply to the
 * module or this build (skipped), else empty. */
typedef std::string (*CheckFunction)(const CheckInput &input, Problems *problems);

struct CheckEntry {
  const char *name;
  ValidationLevel level;  // the lowest level that runs it
  CheckFunction run;
};

/* The checks in the order they run, after the module file and start-up
 * checks. */
extern const CheckEntry kChecks[];
extern const size_t kCheckCount;

#endif
