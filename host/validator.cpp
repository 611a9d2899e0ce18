/* validator.cpp - runs the validator's checks on modules and reports them. */
#include "validator.h"

#include <filesystem>
#include <ostream>

#include "module_file_rules.h"
#include "validator_checks.h"

namespace fs = std::filesystem;

namespace {

/* Problems listed under a failed check; the rest are counted. */
const size_t kProblemsShown = 8;

// Every printing step goes through this; a null stream makes the whole run quiet.
std::ostream *Out(const ValidationOptions &options) { return options.out; }

/* Prints the check's name before it runs, so that a module that takes the
 * validator down leaves the name of the check it died in. */
void Begin(const ValidationOptions &options, const char *name) {
  if (std::ostream *out = Out(options)) *out << "  " << name << " ... " << std::flush;
}

// Finishes the line that Begin opened: "skipped" with its reason, "passed" with the tally in
// brackets when there is one, or "FAILED" with at most kProblemsShown problems. For example, 11
// problems print 8 lines and then "... and 3 more".
void End(const ValidationOptions &options, const CheckResult &result) {
  std::ostream *out = Out(options);
  if (!out) return;
  if (result.skipped) {
    *out << "skipped: " << result.skipReason << "\n";
  } else if (result.problems.empty()) {
    *out << "passed" << (result.tally.empty() ? "" : " (" + result.tally + ")") << "\n";
  } else {
    *out << "FAILED\n";
    for (size_t i = 0; i < result.problems.size() && i < kProblemsShown; ++i)
      *out << "      " << result.problems[i] << "\n";
    if (result.problems.size() > kProblemsShown)
      *out << "      ... and " << result.problems.size() - kProblemsShown << " more\n";
  }
  // The verdict reaches the stream before the next check begins, so a crash in that check cannot
  // hide this result.
  out->flush();
}

// Returns a result with no problems and the skipped flag set, which the callers count as skipped
// rather than passed.
CheckResult Skipped(const char *name, const std::string &reason) {
  CheckResult result;
  result.name = name;
  result.skipped = true;
  result.skipReason = reason;
  return result;
}

}  // namespace

// The match is exact; any other text returns false and leaves *level unchanged.
bool ParseValidationLevel(const std::string &text, ValidationLevel *level) {
  if (text == "quick") *level = ValidationLevel::kQuick;
  else if (text == "normal") *level = ValidationLevel::kNormal;
  else if (text == "exhaustive") *level = ValidationLevel::kExhaustive;
  else return false;
  return true;
}

// Every value other than quick or normal is named "exhaustive".
const char *ValidationLevelName(ValidationLevel level) {
  switch (level) {
    case ValidationLevel::kQuick: return "quick";
    case ValidationLevel::kNormal: return "normal";
    default: return "exhaustive";
  }
}

// `file` is what the module-file rules read, and `loadable` is what gets loaded and exercised; the
// two differ only when ValidateModules found a native .so for a Windows module.
std::vector<CheckResult> ValidateModule(const std::string &file, const std::string &loadable,
                                        const ValidationOptions &options) {
  std::vector<CheckResult> results;
  auto record = [&](CheckResult result) {
    End(options, result);
    results.push_back(std::move(result));
  };

  if (LooksLikeWindowsModule(file)) {
    Begin(options, "module file");
    CheckResult result;
    result.name = "module file";
    result.problems = CheckModuleFile(file);
    record(result);
  }

  Begin(options, "declaration and start");
  CheckInput input;
  input.path = loadable;
  input.options = options;
  Problems startProblems;
  bool started = DiscoverModule(loadable, &input.facts, &startProblems);
  CheckResult start;
  start.name = "declaration and start";
  start.problems = startProblems.Lines();
  // DiscoverModule can fail without listing a problem, so this line keeps a failed start from
  // counting as passed.
  if (!started && start.problems.empty()) start.problems.push_back("the gauge did not start");
  record(start);

  // Each check at or below the level is recorded as skipped without being run or printed, and one
  // summary line stands for all of them.
  if (!started) {
    size_t skipped = 0;
    for (size_t i = 0; i < kCheckCount; ++i) {
      // A check runs when its lowest level is at or below the chosen one; for example, a normal
      // check runs under normal and exhaustive.
      if (kChecks[i].level > options.level) continue;
      results.push_back(Skipped(kChecks[i].name, "the gauge does not start"));
      ++skipped;
    }
    if (std::ostream *out = Out(options))
      *out << "  the other " << skipped << " checks need a gauge that starts: skipped\n";
    return results;
  }

  for (size_t i = 0; i < kCheckCount; ++i) {
    const CheckEntry &check = kChecks[i];
    if (check.level > options.level) continue;
    Begin(options, check.name);
    CheckOutcome outcome;
    check.run(input, &outcome);
    // A skip reason counts only when no problems were collected; otherwise the check is reported
    // as failed and the reason is dropped.
    if (!outcome.skipReason.empty() && outcome.problems.empty()) {
      record(Skipped(check.name, outcome.skipReason));
      continue;
    }
    CheckResult result;
    result.name = check.name;
    result.problems = outcome.problems.Lines();
    result.tally = outcome.tally;
    record(result);
  }
  return results;
}

// Totals are counted per check result across all paths, and a path with no file adds one failure.
ValidationSummary ValidateModules(const std::vector<std::string> &paths, const ValidationOptions &options) {
  ValidationSummary summary;
  std::ostream *out = Out(options);
  for (const std::string &path : paths) {
    if (out)
      *out << path << " (" << ValidationLevelName(options.level) << ", seed " << options.seed << ")\n";
    std::error_code ec;
    // The error_code overload keeps an unreadable path from throwing; it is reported like a
    // missing file.
    if (!fs::is_regular_file(path, ec)) {
      if (out) *out << "  load ... FAILED\n      no module file at " << path << "\n";
      ++summary.failed;
      continue;
    }
    std::string loadable = path;
#ifndef _WIN32
    // A Linux host cannot load a Windows DLL: it reads the file's rules from
    // the .gau and exercises the native build of the same sources.
    if (LooksLikeWindowsModule(path)) {
      // The native build is looked for in the --modules folder, or else beside the DLL, with the
      // same name ending in .so; for example, a/radio.dll gives a/radio.so.
      fs::path dir = options.nativeModuleDir.empty() ? fs::path(path).parent_path() : fs::path(options.nativeModuleDir);
      fs::path native = dir / fs::path(path).filename().replace_extension(".so");
      // With no native build, only the file rules run; their result counts, and the start adds one
      // more failure, so such a module always contributes two results.
      if (!fs::is_regular_file(native, ec)) {
        Begin(options, "module file");
        CheckResult file;
        file.name = "module file";
        file.problems = CheckModuleFile(path);
        End(options, file);
        file.problems.empty() ? ++summary.passed : ++summary.failed;
        if (out)
          *out << "  declaration and start ... FAILED\n      a Windows module: this native validator runs its "
                  "native build, and there is none at "
               << native.string() << " (name its folder with --modules)\n";
        ++summary.failed;
        continue;
      }
      loadable = native.string();
    }
#endif
    for (const CheckResult &result : ValidateModule(path, loadable, options)) {
      if (result.skipped) ++summary.skipped;
      else if (result.problems.empty()) ++summary.passed;
      else ++summary.failed;
    }
  }
  if (out) {
    // The skipped line is printed only when at least one check was skipped.
    if (summary.skipped) *out << summary.skipped << " checks did not apply and were skipped\n";
    *out << summary.passed << " passed, " << summary.failed << " failed\n";
  }
  return summary;
}
