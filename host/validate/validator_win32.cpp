/* validator_win32.cpp - the validator's parts for Windows, which has no
 * fork: the build loads only Windows modules, and a module's checks run in
 * this program started again with kValidatorChildFlag (isolated_run). */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "isolated_run.h"
#include "validator_platform.h"

bool LooksLikeNativeModule(const std::string &) { return false; }

bool RunValidationChild(const std::string &path, const ValidationOptions &options, unsigned timeLimitSeconds,
                        const ChildValidation &, std::ostream *printed, std::string *result, std::string *how) {
  // The child runs the validation itself, from its arguments: LEVEL SEED
  // print|quiet MODULE, as RunValidatorChild reads them.
  std::string program = options.childProgram.empty() ? OwnProgram() : options.childProgram;
  return RunChildProgram(program,
                         {kValidatorChildFlag, ValidationLevelName(options.level), std::to_string(options.seed),
                          options.out ? "print" : "quiet", path},
                         printed, result, how, timeLimitSeconds);
}

void ServeValidationChild(const std::string &path, const ValidationOptions &options, const ChildValidation &validate) {
  // The parent passes the lines on as they are, so they must stay "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  EndChildOnCrash();
  ReportChildResult(validate(path, options, ReportChildResult));
}
