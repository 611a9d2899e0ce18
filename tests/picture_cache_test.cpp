// Kept pictures: a window drawn from the pictures kept since the last tick,
// redrawn only where a gauge's inputs changed, is the window drawn afresh,
// pixel for pixel, and the part it says changed holds every changed pixel.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "panel.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "scenario.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> FilesIn(const fs::path &dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(KeptPictures, TheDemoScriptsWriteTheSameFilesWithAndWithout) {
  const fs::path demo = fs::path(GAUGE_SOURCE_DIR) / "panels" / "demo";
  for (const char *script : {"windows.txt", "clicks.txt", "engine-start.txt"}) {
    std::map<std::string, std::string> written[2];
    for (int reuse = 0; reuse < 2; ++reuse) {
      const TempFolder folder("gauge-pictures-test");
      const fs::path &dir = folder.path;
      ASSERT_FALSE(dir.empty());
      std::ostringstream out, err;
      ScenarioOptions options;
      options.outDir = dir.string();
      options.moduleDir = GAUGE_MODULE_DIR;
      options.out = &out;
      options.err = &err;
      options.reusePictures = reuse != 0;
      EXPECT_EQ(RunScenarioFile((demo / script).string(), options), kScenarioPassed) << script << err.str();
      written[reuse] = FilesIn(dir);
    }
    EXPECT_FALSE(written[0].empty()) << script;
    ASSERT_EQ(written[0].size(), written[1].size()) << script;
    for (const auto &[name, bytes] : written[0]) {
      auto kept = written[1].find(name);
      ASSERT_NE(kept, written[1].end()) << script << ": " << name;
      EXPECT_TRUE(kept->second == bytes) << script << ": " << name << " differs when pictures are kept";
    }
  }
}

/* The first pixel outside `changed` where `now` and `before` (of the same
 * size) differ, as "x,y"; empty when none does. Row by row, a span at a
 * time: the live panel's test compares every pixel of every window at every
 * tick, and a comparison a pixel at a time made it the slowest test. */
std::string FirstChangeOutside(const Image &now, const Image &before, const WindowRect &changed) {
  const int left = std::clamp(changed.x, 0, now.width);
  const int right = std::clamp(changed.x + changed.width, left, now.width);
  for (int y = 0; y < now.height; ++y) {
    const bool crossed = y >= changed.y && y < changed.y + changed.height && left < right;
    const int spans[2][2] = {{0, crossed ? left : now.width}, {crossed ? right : now.width, now.width}};
    for (const auto &span : spans) {
      const size_t bytes = static_cast<size_t>(span[1] - span[0]) * 4;
      if (bytes == 0 || std::memcmp(PixelAt(now, span[0], y), PixelAt(before, span[0], y), bytes) == 0) continue;
      for (int x = span[0]; x < span[1]; ++x)
        if (std::memcmp(PixelAt(now, x, y), PixelAt(before, x, y), 4) != 0)
          return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

/* What happens on the panel before a tick. */
struct Action {
  int tick;
  enum { kClick, kToken, kWord } kind;
  int a, b, c;  // window, x, y for a click; token, value for the others
};

TEST(KeptPictures, EveryTickOfALivePanelMatchesTheWindowDrawnAfresh) {
  Panel panel;
  PanelLayout layout;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(LoadPanel(std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg", GAUGE_MODULE_DIR, &panel, &layout,
                        &error, &notes))
      << error;
  const Action actions[] = {
      {0, Action::kWord, 27, 0x1030, 0},      // NAV 110.30
      {0, Action::kWord, 16, 0x234, 0},       // ADF 234
      {0, Action::kToken, 291, 6000000, 0},   // MAIN 16.6
      {0, Action::kToken, 293, 7034500, 0},   // AUX 2.5
      {2, Action::kClick, 0, 366, 68},        // avionics master: the radio window opens
      {4, Action::kClick, 1, 452, 107},       // NAV knob
      {5, Action::kClick, 0, 554, 278},       // engine 3 power
      {6, Action::kClick, 0, 446, 275},       // its pump
      {7, Action::kClick, 0, 370, 275},       // START
      {60, Action::kToken, 291, 9020200, 0},  // MAIN full while the engine spools
      {150, Action::kClick, 0, 366, 68},      // the radio window closes
      {160, Action::kClick, 0, 366, 68},      // and opens again
      {170, Action::kClick, 1, 452, 107},
  };
  PanelPictures kept;
  std::vector<Image> before(layout.file.windows.size());
  for (int tick = 0; tick < 240; ++tick) {
    for (const Action &a : actions) {
      if (a.tick != tick) continue;
      if (a.kind == Action::kClick) {
        WindowClick click = ClickAt(layout, &panel, static_cast<size_t>(a.a), a.b, a.c, 0x20000000);
        ASSERT_NE(click.hit.gauge, nullptr) << "tick " << tick;
      } else if (a.kind == Action::kToken) {
        panel.SetToken(a.a, a.b);
      } else {
        panel.SetTokenWord(a.a, static_cast<uint32_t>(a.b));
      }
    }
    panel.Step(1);
    for (size_t w = 0; w < layout.file.windows.size(); ++w) {
      if (!layout.WindowShown(panel, w)) continue;
      Image fresh;
      ASSERT_TRUE(RenderWindow(layout, panel, w, &fresh, &error)) << error;
      ASSERT_TRUE(kept.Render(layout, panel, w, &error)) << error;
      const Image &image = kept.image(w);
      ASSERT_EQ(image.width, fresh.width);
      ASSERT_EQ(image.height, fresh.height);
      ASSERT_TRUE(image.rgba == fresh.rgba) << "window " << w << " at tick " << tick;
      // Outside the part said to have changed, the window is as before.
      const WindowRect changed = kept.changed(w);
      if (before[w].width == image.width) {
        ASSERT_EQ(FirstChangeOutside(image, before[w], changed), "")
            << "window " << w << " tick " << tick << ": a pixel changed unsaid";
      } else {
        EXPECT_EQ(changed.width * changed.height, image.width * image.height) << "a first picture is all new";
      }
      before[w] = image;
    }
  }
}

}  // namespace
#endif
