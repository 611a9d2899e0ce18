// `gaugehost panel` previews with state: tokens set by number or by name,
// windows opened, ticks run, and a hidden window named with the way to draw
// it rather than skipped without a word.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fstream>
#include <iterator>
#include <string>

#include "gaugehost_run.h"
#include "sim_token_names.h"

namespace {

const std::string kDemo = std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg";

std::string Bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PanelPreview, TheCommandLineGivesTheState) {
  const char kHiddenRadio[] =
      "note: not drawn: [Radio] (window 01) is hidden after 1 tick; --open 01 draws it, --all-windows draws every "
      "window\n";
  struct Case {
    const char *wrong;  // what a designer would get if the case failed
    const char *options;
    int status;
    bool main, radio;  // which windows are drawn
    const char *err;   // found in standard error; "" for nothing said
  } cases[] = {
      {"the radio's window is skipped without a word", "", 0, true, false, kHiddenRadio},
      {"--all-windows leaves a hidden window out", "--all-windows", 0, true, true, ""},
      {"--open by title does not open the window", "--open Radio", 0, true, true, ""},
      {"--open by number does not open the window", "--open 1", 0, true, true, ""},
      {"--ticks runs the wrong number of ticks", "--ticks 36", 0, true, false, "is hidden after 36 ticks"},
      {"a window the panel lacks is opened", "--open 7", 2, false, false,
       "gaugehost panel: --open: the panel has no window 7 (it has 0 \"Main panel\", 1 \"Radio\")\n"},
      {"a misspelt token name is taken", "--set fuelMian=1", 2, false, false,
       "gaugehost panel: --set: no token fuelMian; did you mean fuelMain?"},
      {"a word token takes what is not a word", "--set navFrequency=110.35", 2, false, false,
       "gaugehost panel: --set: token 27 is a word; its value is 1 to 8 hex digits"},
      {"a token takes what is not a number", "--set 291=nan", 2, false, false,
       "gaugehost panel: --set: the value of token 291 is a finite number, not nan\n"},
      {"a setting without its value is taken", "--set 291", 2, false, false,
       "gaugehost panel: --set takes TOKEN=VALUE, not 291\n"},
      {"a negative tick count is taken", "--ticks -1", 2, false, false,
       "gaugehost panel: --ticks takes a whole number from 0 to 10000000, not -1\n"},
  };
  for (const Case &c : cases) {
    TestFolder folder;
    GaugehostResult r = RunGaugehost(folder, "panel '" + kDemo + "' --out '" + folder.path.string() + "' " + c.options);
    EXPECT_EQ(r.status, c.status) << c.wrong << "\n" << r.err;
    EXPECT_EQ(std::filesystem::exists(folder.path / "Main panel.png"), c.main) << c.wrong;
    EXPECT_EQ(std::filesystem::exists(folder.path / "Radio.png"), c.radio) << c.wrong;
    if (*c.err)
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.wrong << "\n" << r.err;
    else
      EXPECT_EQ(r.err, "") << c.wrong;
  }
}

// What --set sets is what the gauges show: the fuel dial and the radio
// differ from the model's start, and a token's name and number are one.
TEST(PanelPreview, SetTokensShowInThePictures) {
  struct Picture {
    std::string options, window;
  };
  auto draw = [](const std::string &options, const std::string &window) {
    TestFolder folder;
    GaugehostResult r =
        RunGaugehost(folder, "panel '" + kDemo + "' --out '" + folder.path.string() + "' --all-windows " + options);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.err;
    return Bytes(folder.path / (window + ".png"));
  };
  const std::string main = draw("", "Main panel"), radio = draw("", "Radio");
  ASSERT_FALSE(main.empty());
  ASSERT_FALSE(radio.empty());
  const std::string fuelByName = draw("--set fuelMain=9000000", "Main panel");
  EXPECT_NE(fuelByName, main) << "the fuel dial did not move";
  EXPECT_EQ(draw("--set 291=9000000", "Main panel"), fuelByName) << "name and number set different tokens";
  EXPECT_NE(draw("--set navFrequency=0x1130 --set adfDigits=350 --ticks 2", "Radio"), radio)
      << "the radio did not show what was set";
}

// Every name --set takes is in docs/simulator.md, where a user finds it.
TEST(PanelPreview, TheDocsListEveryTokenName) {
  const std::string docs = Bytes(std::string(GAUGE_SOURCE_DIR) + "/docs/simulator.md");
  for (const SimTokenName &t : kSimTokenNames) {
    const std::string row = "| `" + std::string(t.name) + "` | " + std::to_string(t.token) + " |";
    EXPECT_NE(docs.find(row), std::string::npos) << row;
  }
}

}  // namespace

#endif
