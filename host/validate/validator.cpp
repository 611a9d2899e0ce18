/* validator.cpp - runs the validator's checks on modules and reports them. */
#include "validator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>

#include "isolated_run.h"
#include "module_file_rules.h"
#include "module_library.h"
#include "text_file.h"
#include "validator_checks.h"
#include "validator_platform.h"

namespace fs = std::filesystem;

namespace {

/* Problems listed under a failed check; the rest are counted. */
const size_t kProblemsShown = 8;

std::ostream *Out(const ValidationOptions &options) { return options.out; }

/* Prints the check's name before it runs, so that a module that takes the
 * validator down leaves the name of the check it died in. */
void Begin(const ValidationOptions &options, const char *name) {
  if (std::ostream *out = Out(options)) *out << "  " << name << " ... " << std::flush;
}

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
  out->flush();
}

CheckResult Skipped(const char *name, const std::string &reason) {
  CheckResult result;
  result.name = name;
  result.skipped = true;
  result.skipReason = reason;
  return result;
}

}  // namespace

bool ParseValidationLevel(const std::string &text, ValidationLevel *level) {
  if (text == "quick")
    *level = ValidationLevel::kQuick;
  else if (text == "normal")
    *level = ValidationLevel::kNormal;
  else if (text == "exhaustive")
    *level = ValidationLevel::kExhaustive;
  else
    return false;
  return true;
}

const char *ValidationLevelName(ValidationLevel level) {
  switch (level) {
    case ValidationLevel::kQuick: return "quick";
    case ValidationLevel::kNormal: return "normal";
    default: return "exhaustive";
  }
}

std::vector<CheckResult> ValidateModule(const std::string &file, const std::string &loadable,
                                        const ValidationOptions &options) {
  std::vector<CheckResult> results;
  auto record = [&](CheckResult result) {
    End(options, result);
    if (options.checked) options.checked(result);
    results.push_back(std::move(result));
  };

  bool fileFailed = false;
  if (ModuleLibrary::LooksLikeWindowsModule(file)) {
    Begin(options, "module file");
    CheckResult result = CheckModuleFileForThisHost(file);
    fileFailed = !result.problems.empty();
    record(result);
  } else if (!LooksLikeNativeModule(file)) {
    // An empty file, a text or a picture: the loader's own message would
    // only say it is for another processor.
    Begin(options, "module file");
    CheckResult result;
    result.name = "module file";
    result.problems.push_back(NotAModuleFile(file));
    fileFailed = true;
    record(result);
  }
  if (fileFailed) {
    // A broken file is never handed to the loader: what it would run is
    // anyone's guess.
    size_t skipped = 0;
    for (size_t i = 0; i < kCheckCount; ++i) {
      if (kChecks[i].level > options.level || kChecks[i].name == std::string("module file")) continue;
      results.push_back(Skipped(kChecks[i].name, "the module file failed its check"));
      ++skipped;
    }
    if (std::ostream *out = Out(options))
      *out << "  the other " << skipped << " checks need a module file that passes: skipped, the file is not loaded\n";
    return results;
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
  if (!started && start.problems.empty()) start.problems.push_back("the gauge did not start");
  record(start);

  if (!started) {
    size_t skipped = 0;
    for (size_t i = 0; i < kCheckCount; ++i) {
      if (kChecks[i].level > options.level || !kChecks[i].run) continue;
      results.push_back(Skipped(kChecks[i].name, "the gauge does not start"));
      ++skipped;
    }
    if (std::ostream *out = Out(options))
      *out << "  the other " << skipped << " checks need a gauge that starts: skipped\n";
    return results;
  }

  for (size_t i = 0; i < kCheckCount; ++i) {
    const CheckEntry &check = kChecks[i];
    if (check.level > options.level || !check.run) continue;
    Begin(options, check.name);
    CheckOutcome outcome;
    check.run(input, &outcome);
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

namespace {

void Tally(const CheckResult &result, ValidationSummary *summary) {
  if (result.skipped)
    ++summary->skipped;
  else if (result.problems.empty())
    ++summary->passed;
  else
    ++summary->failed;
}

/* One module: its header line, a line a check, and what they add up to. */
ValidationSummary ValidateOneFile(const std::string &path, const ValidationOptions &options) {
  ValidationSummary summary;
  std::ostream *out = Out(options);
  if (out) *out << path << " (" << ValidationLevelName(options.level) << ", seed " << options.seed << ")\n";
  std::error_code ec;
  const std::string why = WhyUnreadable(path);
  if (!why.empty()) {
    if (out) *out << "  load ... FAILED\n      no module file at " << path << " (it " << why << ")\n";
    ++summary.failed;
    return summary;
  }
  // A Windows module this build cannot run: its file's rules, and why it
  // goes no further.
  const std::string cannot = WhyCannotRun(path);
  if (!cannot.empty()) {
    Begin(options, "module file");
    CheckResult file;
    file.name = "module file";
    file.problems = CheckModuleFile(path);
    End(options, file);
    if (options.checked) options.checked(file);
    Tally(file, &summary);
    if (out) *out << "  declaration and start ... FAILED\n      " << cannot << "\n";
    ++summary.failed;
    return summary;
  }
  for (const CheckResult &result : ValidateModule(path, path, options)) Tally(result, &summary);
  return summary;
}

/* Passes what is printed on to another stream and remembers whether the
 * last line was finished: a child that died in a check left its line open.
 * A line left open at "  NAME ... " is a check begun, told to `begun`. */
class LineTracker : public std::streambuf {
 public:
  explicit LineTracker(std::ostream *to, std::function<void(const std::string &)> begun = nullptr)
      : to_(to), begun_(std::move(begun)) {}
  bool midLine() const { return midLine_; }

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    char one = static_cast<char>(c);
    Track(&one, 1);
    if (to_) to_->put(one);
    return c;
  }
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    Track(s, n);
    if (to_) to_->write(s, n);
    return n;
  }
  int sync() override {
    if (to_) to_->flush();
    return 0;
  }

 private:
  void Track(const char *s, std::streamsize n) {
    if (n <= 0) return;
    midLine_ = s[n - 1] != '\n';
    if (!begun_) return;
    line_.append(s, static_cast<size_t>(n));
    size_t end = line_.rfind('\n');
    if (end != std::string::npos) line_.erase(0, end + 1);
    static const std::string kBegun = " ... ";
    if (line_.size() > kBegun.size() + 2 && line_.compare(0, 2, "  ") == 0 &&
        line_.compare(line_.size() - kBegun.size(), kBegun.size(), kBegun) == 0)
      begun_(line_.substr(2, line_.size() - 2 - kBegun.size()));
  }

  std::ostream *to_;
  std::function<void(const std::string &)> begun_;
  std::string line_;  // the line printed so far
  bool midLine_ = false;
};

std::string EncodeSummary(const ValidationSummary &s) {
  return std::to_string(s.passed) + " " + std::to_string(s.failed) + " " + std::to_string(s.skipped);
}

bool DecodeSummary(const std::string &text, ValidationSummary *s) {
  return std::sscanf(text.c_str(), "%d %d %d", &s->passed, &s->failed, &s->skipped) == 3;
}

unsigned TimeLimit(const ValidationOptions &options) {
  if (options.timeLimitSeconds) return options.timeLimitSeconds;
  return options.level == ValidationLevel::kExhaustive ? 900 : 120;
}

/* A child's validation of one module, its running summary reported
 * after each check. */
std::string ValidateInChild(const std::string &path, const ValidationOptions &options, const ReportSummary &report) {
  ValidationOptions child = options;
  ValidationSummary running;
  child.checked = [&running, &report](const CheckResult &result) {
    Tally(result, &running);
    report(EncodeSummary(running));
  };
  return EncodeSummary(ValidateOneFile(path, child));
}

}  // namespace

const char kValidatorChildFlag[] = "--validator-child";

int RunValidatorChild(const std::vector<std::string> &args) {
  // LEVEL SEED print|quiet MODULE, as the Windows build's RunValidationChild
  // writes them.
  ValidationOptions options;
  if (args.size() != 4 || !ParseValidationLevel(args[0], &options.level)) return 2;
  options.seed = std::strtoull(args[1].c_str(), nullptr, 10);
  options.out = args[2] == "print" ? &std::cout : nullptr;
  ServeValidationChild(args[3], options, ValidateInChild);
  return 0;
}

ValidationSummary ValidateModules(const std::vector<std::string> &modules, const ValidationOptions &options) {
  ValidationSummary total;
  std::ostream *out = Out(options);
  for (size_t index = 0; index < modules.size(); ++index) {
    const std::string &module = modules[index];
    if (options.progress) options.progress(index, modules.size(), module, "");
    ValidationSummary one;
    std::string path, error;
    std::error_code ec;
    // A file that is there but no module, or one this build cannot run, is
    // judged by the checks, which say so; one that is not there goes no
    // further.
    if (!ResolveModule(module, options.modules, "", &path, &error) && (path.empty() || !fs::exists(path, ec))) {
      if (out)
        *out << module << " (" << ValidationLevelName(options.level) << ", seed " << options.seed
             << ")\n  load ... FAILED\n      " << error << "\n";
      ++total.failed;
      continue;
    }
    std::function<void(const std::string &)> begun;
    if (options.progress)
      begun = [&](const std::string &check) { options.progress(index, modules.size(), path, check); };
    LineTracker tracker(out, begun);
    std::ostream tracked(&tracker);
    if (options.isolate) {
      std::string result, how;
      bool clean = RunValidationChild(path, options, TimeLimit(options), ValidateInChild, &tracked, &result, &how);
      bool counted = DecodeSummary(result, &one);
      if (!clean || !counted) {
        // A check that was running when the process died left its line open.
        if (out) {
          if (tracker.midLine()) *out << (how.rfind(kTimedOut, 0) == 0 ? "TIMED OUT\n" : "CRASHED\n");
          *out << "      the validator's process for this module " << (how.empty() ? "gave no result" : how) << "\n";
        }
        ++one.failed;
      }
    } else {
      ValidationOptions printed = options;
      if (out) printed.out = &tracked;
      one = ValidateOneFile(path, printed);
    }
    total.passed += one.passed;
    total.failed += one.failed;
    total.skipped += one.skipped;
  }
  if (out) {
    if (total.skipped) *out << total.skipped << " checks did not apply and were skipped\n";
    *out << total.passed << " passed, " << total.failed << " failed\n";
  }
  return total;
}

void ListValidationChecks(std::ostream &out) {
  out << "  The checks, in the order they run:\n";
  for (size_t i = 0; i < kCheckCount; ++i)
    out << "    " << kChecks[i].name << (kChecks[i].level == ValidationLevel::kQuick ? "" : " (from normal)") << ": "
        << kChecks[i].description << "\n";
}
