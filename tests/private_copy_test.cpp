// A second gauge from one module loads a copy of the module of its own.
// The copy must be nobody else's: not at a name another run or another user
// can predict, never written through a link planted in its place, and gone
// when the panel goes, also when loading failed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Entries(const fs::path &dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

/* The process's temporary folder moved to `dir` for the life of the scope. */
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const fs::path &dir) {
    if (const char *was = getenv("TMPDIR")) before_ = was;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (before_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", before_.c_str(), 1);
  }

 private:
  std::string before_;
};

class PrivateCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path.empty());
    tmp_ = root_ / "tmp";
    fs::create_directory(tmp_);
  }
  TempFolder folder_{"gauge-copy-test"};
  const fs::path &root_ = folder_.path;
  fs::path tmp_;
};

// Links at every name the copies were once given, pointing at a file that
// must not change: none is followed, and the copies leave nothing behind.
TEST_F(PrivateCopy, APlantedLinkIsNeverFollowedAndNothingStaysBehind) {
  const fs::path victim = root_ / "victim";
  std::ofstream(victim) << "precious";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  for (int n = 0; n < 20; ++n) {
    fs::create_symlink(victim, tmp_ / ("gaugehost-" + std::to_string(n) + "-Vantor.fuel-l-copy.so"));
    fs::create_symlink(victim, tmp_ / ("gaugehost-" + std::to_string(n) + "-README-copy.md"));
  }
  const std::vector<std::string> planted = Entries(tmp_);
  TemporaryFolder folder(tmp_);
  {
    Panel panel;
    std::vector<GaugeLinkage *> records;
    for (int i = 0; i < 4; ++i) {
      HostedGauge &gauge = panel.AddGauge("fuel " + std::to_string(i));
      ASSERT_TRUE(gauge.Load(ModulePath("Vantor.fuel-l"), i > 0)) << gauge.violations().front();
      records.push_back(gauge.linkage());
    }
    for (size_t i = 1; i < records.size(); ++i)
      for (size_t j = 0; j < i; ++j) EXPECT_NE(records[i], records[j]) << "two gauges share one copy's records";
    panel.Start();
    panel.Step(3);
    EXPECT_EQ(Entries(tmp_).size(), planted.size()) << "a copy is lying in the temporary folder while the panel runs";

    // A copy that the loader refuses goes too.
    HostedGauge &bad = panel.AddGauge("not a module");
    EXPECT_FALSE(bad.Load(std::string(GAUGE_SOURCE_DIR) + "/README.md", true));
  }
  EXPECT_EQ(Entries(tmp_).size(), planted.size());
  std::ifstream in(victim);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "precious") << "a copy was written through a planted link";
  EXPECT_EQ(fs::status(victim).permissions() & fs::perms::owner_exec, fs::perms::none);
}

// Four runs at once of a panel that shows one gauge ten times: each run has
// copies of its own, so none overwrites the module under another.
TEST_F(PrivateCopy, FourRunsAtOnceOfAPanelThatRepeatsAGaugeNeverCrash) {
  std::ofstream cfg(root_ / "panel.cfg");
  cfg << "[Window00]\nsize_mm=400,300\nvisible=1\nident=10\n";
  for (int i = 0; i < 10; ++i) cfg << "gauge0" << i << "=Vantor.fuel-l!Vantor.fuel, " << i * 10 << ", 20\n";
  cfg.close();
  for (int round = 0; round < 3; ++round) {
    std::vector<FILE *> runs;
    for (int r = 0; r < 4; ++r) {
      fs::path out = root_ / ("out" + std::to_string(r));
      std::string command = "env -u GAUGEHOST_MODULES TMPDIR=" + tmp_.string() + " " + GAUGEHOST_PATH + " panel " +
                            (root_ / "panel.cfg").string() + " --out " + out.string() + " 2>&1";
      runs.push_back(popen(command.c_str(), "r"));
      ASSERT_NE(runs.back(), nullptr);
    }
    for (FILE *run : runs) {
      std::string output;
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, run)) > 0) output.append(buffer, n);
      int status = pclose(run);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": " << output;
    }
  }
  EXPECT_TRUE(Entries(tmp_).empty()) << "copies were left behind";
}

}  // namespace
#endif
