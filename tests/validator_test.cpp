// The validator: it passes the six gauges and a correct test gauge, and it
// names the check that catches each fault of the faulty test gauges.
#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "gauge_modules.h"
#include "isolated_run.h"
#include "module_file_rules.h"
#include "module_library.h"
#include "module_path.h"
#include "panel.h"
#include "pe_builder.h"
#include "stand_in_controls.h"
#include "temp_folder.h"
#include "validation_probe.h"
#include "validator.h"

namespace fs = std::filesystem;

namespace {

std::string FixturePath(const std::string &name) {
  return std::string(GAUGE_MODULE_DIR) + "/../fixtures/" + name + GAUGE_MODULE_SUFFIX;
}

ValidationOptions Quick(uint64_t seed = 3) {
  ValidationOptions options;
  options.level = ValidationLevel::kQuick;
  options.seed = seed;
  return options;
}

std::set<std::string> Failed(const std::vector<CheckResult> &results) {
  std::set<std::string> failed;
  for (const CheckResult &r : results)
    if (!r.skipped && !r.problems.empty()) failed.insert(r.name);
  return failed;
}

std::string Problems(const std::vector<CheckResult> &results) {
  std::string all;
  for (const CheckResult &r : results)
    for (const std::string &p : r.problems) all += r.name + ": " + p + "\n";
  return all;
}

TEST(Validator, PassesEveryGauge) {
  for (const char *name : kGaugeModules) {
    std::string path = ModulePath(name);
    std::vector<CheckResult> results = ValidateModule(path, path, Quick());
    EXPECT_TRUE(Failed(results).empty()) << name << "\n" << Problems(results);
  }
}

struct FaultCase {
  const char *fixture;
  std::set<std::string> mustFail;
  const char *problem;  // part of the first problem of the first check in mustFail
  ValidationLevel level = ValidationLevel::kQuick;
  bool needsStandIn = false;  // the check puts its faults into the stand-in DirectSound
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.fixture; }

std::string FaultCaseName(const FaultCase &c) {
  return std::string(c.fixture) + (c.level == ValidationLevel::kExhaustive ? "_exhaustive" : "");
}

class ValidatorFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValidatorFault, IsCaughtByItsCheckAndNoOther) {
  const FaultCase &c = GetParam();
  if (c.needsStandIn && !standin::Available())
    GTEST_SKIP() << "the sound checks need the native build's stand-in DirectSound";
  std::string path = FixturePath(c.fixture);
  ValidationOptions options = Quick();
  options.level = c.level;
  std::vector<CheckResult> results = ValidateModule(path, path, options);
  std::set<std::string> failed = Failed(results);
  // Random values may stumble on the same fault; every other check is exact.
  failed.erase("random values");
  EXPECT_EQ(failed, c.mustFail) << Problems(results);
  for (const CheckResult &r : results) {
    if (c.mustFail.empty() || r.name != *c.mustFail.begin()) continue;
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems[0].find(c.problem), std::string::npos) << r.problems[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ValidatorFault,
    ::testing::Values(
        FaultCase{"faulty_none", {}, ""},
        FaultCase{"faulty_nan_needle", {"edge values"}, "got the value nan from its callback"},
        FaultCase{"faulty_text_overrun", {"edge values"}, "token 500 = -1: string 0: text written past its buffer"},
        FaultCase{"faulty_corner_click", {"mouse boxes"}, "MouseUnregister: list was not registered"},
        FaultCase{"faulty_skips_update", {"lifecycle"}, "called ElementsUpdate 0 time(s) in 3 run(s)"},
        // Only the exhaustive level loses the sound buffers; the correct
        // gauge's click sounds too and must pass it.
        FaultCase{"faulty_none", {}, "", ValidationLevel::kExhaustive, true},
        FaultCase{"faulty_lost_sound",
                  {"sound faults"},
                  "buffers lost after every click: losing the sound buffers changed what the gauge does",
                  ValidationLevel::kExhaustive,
                  true}),
    [](const auto &info) { return FaultCaseName(info.param); });

TEST(Validator, AModuleThatStaysInMemoryAfterUnloadFailsTheLoadCycles) {
  // Someone else holds the module open, so unloading never really unloads
  // it and every later load finds the state the last run left.
  std::string path = FixturePath("faulty_none");
  ModuleLibrary other;
  std::string error;
  ASSERT_TRUE(other.Open(path, &error)) << error;
  std::vector<CheckResult> results = ValidateModule(path, path, Quick());
  other.Close();
  EXPECT_EQ(Failed(results), std::set<std::string>{"load cycles"}) << Problems(results);
  EXPECT_FALSE(ModuleLibrary::IsMapped(path));
}

TEST(Validator, TheSameSeedReplaysTheSameRandomValues) {
  std::string path = FixturePath("faulty_text_overrun");
  auto randomProblems = [&](uint64_t seed) {
    for (const CheckResult &r : ValidateModule(path, path, Quick(seed)))
      if (r.name == "random values") return r.problems;
    return std::vector<std::string>();
  };
  std::vector<std::string> first = randomProblems(41);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first[0].find("seed 41, move "), std::string::npos) << first[0];
  EXPECT_EQ(randomProblems(41), first);
  EXPECT_NE(randomProblems(42), first);
}

TEST(Validator, SummaryCountsChecksAndFailsWhenNothingWasValidated) {
  std::ostringstream out;
  ValidationOptions options = Quick();
  options.out = &out;
  ValidationSummary summary = ValidateModules({FixturePath("faulty_none"), FixturePath("no_such_gauge")}, options);
  EXPECT_EQ(summary.failed, 1) << out.str();
  EXPECT_GE(summary.passed, 7) << out.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("no module file at"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(summary.passed) + " passed, 1 failed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(quick, seed 3)"), std::string::npos) << text;
}

// A long validation says where it is: each module with its place in the
// list as it begins, then each check as it begins, in or out of a child.
TEST(Validator, ProgressNamesEachModuleAndCheckAsTheyBegin) {
#ifdef _WIN32
  // A validator in a child process takes minutes under Wine on an emulated
  // processor; its lines feed the same tracker as natively, where both run.
  const bool ways[] = {false};
#else
  const bool ways[] = {false, true};
#endif
  for (bool isolate : ways) {
    std::ostringstream out;
    ValidationOptions options = Quick();
    options.out = &out;
    options.isolate = isolate;
    std::vector<std::string> steps;
    options.progress = [&steps](size_t index, size_t count, const std::string &path, const std::string &check) {
      steps.push_back(std::to_string(index + 1) + "/" + std::to_string(count) + " " +
                      path.substr(path.find_last_of("/\\") + 1) + (check.empty() ? "" : ": " + check));
    };
    ValidateModules({FixturePath("faulty_none"), FixturePath("no_such_gauge")}, options);
    const std::string first = "1/2 " + fs::path(FixturePath("faulty_none")).filename().string();
    const std::string second = "2/2 " + fs::path(FixturePath("no_such_gauge")).filename().string();
    ASSERT_GE(steps.size(), 2u) << out.str();
    EXPECT_EQ(steps[0], first) << isolate;
    EXPECT_EQ(steps.back(), second) << isolate;  // no file: no check begins
    // A child's lines arrive in pieces of the pipe's choosing, and a quick
    // check may end in the piece it began in; in this process each is seen.
    if (!isolate) {
      // A native module has no file rules; a Windows module's come first.
      const size_t at = steps.size() > 1 && steps[1] == first + ": module file" ? 2 : 1;
      ASSERT_GE(steps.size(), at + 3);
      EXPECT_EQ(steps[at], first + ": declaration and start");
      EXPECT_EQ(steps[at + 1], first + ": lifecycle");
    }
    for (const std::string &step : steps) EXPECT_TRUE(step.rfind(first, 0) == 0 || step == second) << step;
  }
}

#ifndef _WIN32
// The run the sound faults are put into must reach every sound a gauge can
// make: an unpowered starter alone on the panel only ever clicks, so a fault
// in its spool-up, roar or spool-down would never be tried. (The stand-in
// DirectSound, which the faults go into, is what traces the sounds.)
TEST(Validator, ThePoweredRunPlaysEverySoundOfTheStarter) {
  std::string path = ModulePath("mox_jetstarter");
  ::Problems problems;
  ModuleFacts facts;
  ASSERT_TRUE(DiscoverModule(path, &facts, &problems)) << ::testing::PrintToString(problems.Lines());
  Probe probe(path, &problems);
  probe.RegisterPartners(facts);
  ASSERT_TRUE(probe.Start());
  probe.ExercisePowered(facts, "");
  std::set<std::string> played;
  for (const TraceEvent &e : probe.host().panel().trace())
    if (e.kind == "sound" && e.detail == "play") played.insert(e.name);
  probe.Finish("");
  EXPECT_EQ(played, (std::set<std::string>{"CLICK", "SPOOL", "ROAR", "DOWN"}));
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems.Lines());
}
#endif

// A module that crashes or hangs takes only its own child process down: the
// crash or the time limit is reported under the check it happened in, and
// the next module is validated. The Windows build's child is gaugehost
// itself, started again with its hidden flag.
struct IsolationCase {
  const char *fixture;
  const char *reported;
  unsigned timeLimitSeconds;  // past a slow first start under Wine, short for the hang
};

void PrintTo(const IsolationCase &c, std::ostream *os) { *os << c.fixture; }

class ValidatorIsolation : public ::testing::TestWithParam<IsolationCase> {};

TEST_P(ValidatorIsolation, FailsThatModuleAndValidatesTheNext) {
  std::ostringstream out;
  ValidationOptions options = Quick();
  options.out = &out;
  options.isolate = true;
  options.timeLimitSeconds = GetParam().timeLimitSeconds;
#ifdef _WIN32
  options.childProgram = std::string(GAUGE_MODULE_DIR) + "/../host/gaugehost.exe";
#endif
  ValidationSummary summary = ValidateModules({FixturePath(GetParam().fixture), FixturePath("faulty_none")}, options);
  const std::string text = out.str();
  EXPECT_NE(text.find(std::string("  mouse boxes ... ") + GetParam().reported +
                      "\n      the validator's process for this module "),
            std::string::npos)
      << text;
  EXPECT_EQ(summary.failed, 1) << text;
  // The checks that passed before the child died still count.
  size_t passedLines = 0;
  for (size_t at = text.find("... passed"); at != std::string::npos; at = text.find("... passed", at + 1))
    ++passedLines;
  EXPECT_EQ(static_cast<size_t>(summary.passed), passedLines) << text;
  EXPECT_NE(text.find("faulty_none" GAUGE_MODULE_SUFFIX " (quick, seed 3)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  load cycles ... passed"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ValidatorIsolation,
                         ::testing::Values(IsolationCase{"faulty_crash", "CRASHED", 60},
                                           IsolationCase{"faulty_hang", "TIMED OUT", 8}),
                         [](const auto &info) { return std::string(info.param.fixture); });

#ifndef _WIN32
// The time limit is the parent's to keep: work that shuts out SIGALRM and
// then runs on is still ended when its time is up, and what it reported
// before reaches the caller.
TEST(IsolatedRun, EndsWorkThatIgnoresTheAlarmAtItsLimit) {
  std::string result, how;
  bool clean = RunIsolated(
      [](std::ostream &) {
        signal(SIGALRM, SIG_IGN);
        ReportPartialResult("halfway");
        for (int i = 0; i < 60; ++i) usleep(100000);  // six seconds, past the limit
        return std::string("finished");
      },
      nullptr, &result, &how, 1);
  EXPECT_FALSE(clean);
  EXPECT_EQ(how.rfind(kTimedOut, 0), 0u) << how;
  EXPECT_EQ(result, "halfway");
}

// The limit counts the child's processor time: work that waits (as a child
// does on a loaded machine) past its limit on the clock still finishes, and
// work that spins is ended once it has used its limit.
TEST(IsolatedRun, TheLimitIsProcessorTimeNotTheClock) {
  struct Case {
    const char *name;
    std::function<void()> work;
    bool clean;
  } cases[] = {
      {"waits 2 s", [] { usleep(2000000); }, true},
      {"spins",
       [] {
         for (volatile unsigned spin = 0;; spin = spin + 1) {}
       },
       false},
  };
  for (const Case &c : cases) {
    std::string result, how;
    bool clean = RunIsolated(
        [&](std::ostream &) {
          c.work();
          return std::string("finished");
        },
        nullptr, &result, &how, 1);
    EXPECT_EQ(clean, c.clean) << c.name << ": " << how;
    if (!c.clean) EXPECT_NE(how.find("timed out after 1 s of processor time"), std::string::npos) << how;
  }
}
#endif

// The rules of the module file itself, on the delivered .gau files.
TEST(ModuleFileRules, HoldForTheDeliveredFilesAndCatchARenamedOne) {
  const char *dir = std::getenv("GAUGE_WIN32_MODULES");
  if (!dir) GTEST_SKIP() << "GAUGE_WIN32_MODULES names no folder of built .gau files";
  std::string path = std::string(dir) + "/mox_fuelpump.gau";
  if (!std::ifstream(path)) GTEST_SKIP() << path << " is not built";
  EXPECT_TRUE(ModuleLibrary::LooksLikeWindowsModule(path));
  EXPECT_EQ(CheckModuleFile(path), std::vector<std::string>());

  // A designer renamed the file: its export directory still names the old one.
  TempFolder folder;
  std::string renamed = folder.Path("renamed_pump.gau");
  {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(renamed, std::ios::binary);
    out << in.rdbuf();
  }
  std::vector<std::string> problems = CheckModuleFile(renamed);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not its file name \"renamed_pump.gau\""), std::string::npos) << problems[0];
}

TEST(ModuleFileRules, AFileThatIsNoWindowsModuleSaysSo) {
  TempFolder folder;
  const std::string path = folder.Write("not_a_module.gau", "MZ but nothing more");
  std::vector<std::string> problems = CheckModuleFile(path);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not a readable Windows module"), std::string::npos) << problems[0];
}

// A file that fails its module file check is never handed to the loader,
// and a file that is no module at all says so, not that it is for another
// processor. The loadable is a working gauge: were the file's verdict
// ignored, its checks would run and pass.
struct UnloadableCase {
  const char *name;
  std::string bytes;
  const char *problem;
};

void PrintTo(const UnloadableCase &c, std::ostream *os) { *os << c.name; }

#ifdef _WIN64
std::string Pe32Bytes() {
  const BuiltModule module("pe32.gau");
  return std::string(module.bytes.begin(), module.bytes.end());
}
#endif

class UnloadableFile : public ::testing::TestWithParam<UnloadableCase> {};

TEST_P(UnloadableFile, FailsItsFileCheckAndIsNeverLoaded) {
  const UnloadableCase &c = GetParam();
  TempFolder folder;
  const std::string path = folder.Write(std::string(c.name) + ".gau", c.bytes);
  std::vector<CheckResult> results = ValidateModule(path, FixturePath("faulty_none"), Quick());
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ(results[0].name, "module file");
  ASSERT_FALSE(results[0].problems.empty());
  EXPECT_NE(results[0].problems[0].find(c.problem), std::string::npos) << results[0].problems[0];
  for (size_t i = 1; i < results.size(); ++i)
    EXPECT_TRUE(results[i].skipped) << results[i].name << " ran on a file that failed its check";
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnloadableFile,
    ::testing::Values(UnloadableCase{"empty", "", "not a module file"},
                      UnloadableCase{"text", "[Window00]\ngauge00=x!y, 0, 0\n", "not a module file"},
                      UnloadableCase{"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a module file"},
                      UnloadableCase{"mz_and_nothing_more", "MZ but nothing more", "not a readable Windows module"},
#ifdef _WIN64
                      // The 64-bit test build skips the rules only for a 64-bit module.
                      UnloadableCase{"pe32", Pe32Bytes(),
                                     "a 32-bit module: this 64-bit test build of gaugehost loads only 64-bit builds"},
#endif
                      UnloadableCase{"mz_text", "MZ, said the text file.\n", "not a readable Windows module"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
