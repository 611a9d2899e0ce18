// A designer's own panel as it really is: a tri-jet's panel.cfg written on
// Windows (CR LF, tabs, odd spacing, names in another case than on disk, a
// [Color] section, a gap in the gauge numbers), ten gauges of modules this
// project does not carry, a 24-bit background, all in the simulator's own
// folder tree. It previews with every one of our gauges live and every other
// gauge a labelled box, with no option; its pictures are compared with the
// ones kept in tests/reference/trijet/ (GAUGE_UPDATE_REFERENCES=1 writes them
// again, to be looked at before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "png_writer.h"
#include "screen_render.h"
#include "temp_folder.h"

#ifndef _WIN32
#include "gaugehost_run.h"
#endif

namespace fs = std::filesystem;

namespace {

const std::string kReferences = std::string(GAUGE_SOURCE_DIR) + "/tests/reference/trijet/";

void Le(std::string *out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

/* A .bmp file: 8 bits a pixel with `palette`, or 24 when it is empty;
 * colourAt gives a palette index or, for 24 bits, 0xRRGGBB. */
template <typename ColourAt>
std::string Bmp(int width, int height, const std::vector<uint32_t> &palette, ColourAt colourAt) {
  const int bytes = palette.empty() ? 3 : 1;
  const uint32_t stride = (static_cast<uint32_t>(width) * bytes + 3) & ~3u;
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
  std::string file = "BM";
  Le(&file, offset + stride * height, 4);
  Le(&file, 0, 4);
  Le(&file, offset, 4);
  Le(&file, 40, 4);
  Le(&file, static_cast<uint32_t>(width), 4);
  Le(&file, static_cast<uint32_t>(height), 4);
  Le(&file, 1, 2);
  Le(&file, static_cast<uint32_t>(bytes * 8), 2);
  for (int i = 0; i < 6; ++i) Le(&file, i == 4 ? static_cast<uint32_t>(palette.size()) : 0, 4);
  for (uint32_t c : palette) Le(&file, c, 4);  // stored blue, green, red, 0 as a little-endian 0x00RRGGBB
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) Le(&row, colourAt(x, y), bytes);
    row.resize(stride, '\0');
    file += row;
  }
  return file;
}

/* The main panel's background: two greys in panels, a light frame. */
std::string MainPanelBmp() {
  return Bmp(800, 420, {0x343A40, 0x3C4248, 0x78786E}, [](int x, int y) -> uint32_t {
    if (x < 4 || y < 4 || x >= 796 || y >= 416 || y == 240) return 2;
    return (x / 200 + y / 240) % 2;
  });
}

/* The overhead's, saved as 24 bits a pixel as paint programs do. */
std::string OverheadBmp() {
  return Bmp(400, 300, {}, [](int x, int y) -> uint32_t {
    if (y % 100 < 3) return 0x8C8A80;
    return x < 150 ? 0x5A5E62 : 0x6A6E72;
  });
}

/* Lines joined with CR LF, as an editor on Windows saves them. */
std::string Crlf(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";
  return text;
}

const std::vector<std::string> kTriJetPanel = {
    "// Tri-jet panel, by its designer. Gauges of other makers included.",
    "[Window Titles]",
    "Window00=Main Panel",
    "Window01=Overhead",
    "Window02 = Radio Stack",
    "Window03=GPS",
    "",
    "[Window00]",
    "file = MAIN_PANEL.BMP",  // main_panel.bmp on disk
    "size_mm=800",
    "position=7",
    "visible=1",
    "ident=10",
    "gauge00=Vantor.fuel-l!Vantor.fuel,  20, 20, 200",
    "gauge01=vantor.avmaster!Vantor.avmaster.gau,\t240 ,20",  // Vantor.avmaster on disk
    "gauge02=Boeing727!Airspeed, 310, 20, 120, 120",
    "gauge03=Boeing727!Attitude, 440, 20, 120, 120",
    "gauge05=Boeing727!Altimeter, 570, 20, 120",  // no gauge04
    "gauge06=SIMICONS!Clock, 700, 20",
    "gauge07=B727_eng!N1_1,\t240, 260, 60, 60",
    "gauge08=B727_eng!N1_2,\t310, 260, 60, 60",
    "gauge09=B727_eng!N1_3,\t380, 260, 60, 60",
    "gauge10=B727_eng!EGT,\t450, 260, 60, 60",
    "",
    "[Window01]",
    "file=overhead.bmp",
    "size_mm=400,300",
    "position=1",
    "ident=20",
    "\tgauge00=engine3_power!engine3_power, 20, 20",
    "\tgauge01=MOX_JetStarter!MOX Jet Engine 3 Starter, 160, 40",
    "\tgauge02=mox_fuelpump!MOX Jet Engine 3 Fuel Pump, 230, 40",
    "\tgauge03=B727_ovhd!APU, 300, 20, 80, 80",
    "",
    "[Window02]",
    "size_mm=501,154",
    "position=4",
    "visible=0",
    "ident=50",
    "gauge00=KORV_NAV_ADF!KORV_NAV_ADF, 0, 0",
    "",
    "[Window03]",
    "size_mm=300,200",
    "position=5",
    "visible=0",
    "ident=60",
    "gauge00=gps_98!GPS, 0, 0, 300, 200",
    "",
    "[Color]",
    "Day=255,255,255",
    "Night=255,0,0",
};

/* <simulator>/Aircraft/TriJet/Panel/ with the panel, <simulator>/gauges/
 * with every module of this build (its folder named in another case than
 * the simulator writes it). Answers the panel file's path. */
std::string SimulatorTree(const TempFolder &folder, const std::vector<std::string> &panel) {
  const fs::path sim = folder.path / "FS98";
  const fs::path panelDir = sim / "Aircraft" / "TriJet" / "Panel";
  fs::create_directories(panelDir);
  fs::create_directories(sim / "gauges");
  for (const fs::directory_entry &e : fs::directory_iterator(GAUGE_MODULE_DIR))
    if (e.path().extension() == GAUGE_MODULE_SUFFIX) fs::copy_file(e.path(), sim / "gauges" / e.path().filename());
  std::ofstream(panelDir / "main_panel.bmp", std::ios::binary) << MainPanelBmp();
  std::ofstream(panelDir / "overhead.bmp", std::ios::binary) << OverheadBmp();
  std::ofstream(panelDir / "panel.cfg", std::ios::binary) << Crlf(panel);
  return (panelDir / "panel.cfg").string();
}

/* Pixels differing by more than a rounding's worth in any channel, as a
 * share of the picture: the Windows build's arithmetic may round a needle's
 * edge the other way. */
double DifferentShare(const Image &a, const Image &b) {
  if (a.width != b.width || a.height != b.height) return 1;
  size_t different = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > 24) {
        ++different;
        break;
      }
  return static_cast<double>(different) / (a.rgba.size() / 4);
}

void ExpectLikeReference(const Image &image, const std::string &name) {
  const std::string reference = kReferences + name + ".png";
  std::string error;
  if (std::getenv("GAUGE_UPDATE_REFERENCES")) {
    fs::create_directories(kReferences);
    ASSERT_TRUE(WritePng(image, reference, &error)) << error;
    return;
  }
  Image kept;
  ASSERT_TRUE(ReadPng(reference, &kept, &error)) << error;
  EXPECT_LE(DifferentShare(image, kept), 0.002) << name << " differs from " << reference;
}

/* Whether `name` is an entry of `folder` as written, not only in another
 * case. */
bool Listed(const fs::path &folder, const std::string &name) {
  for (const fs::directory_entry &e : fs::directory_iterator(folder))
    if (e.path().filename().string() == name) return true;
  return false;
}

/* A gauge or box by the line that places it. */
const PlaceholderGauge *BoxOfLine(const PanelLayout &layout, int line) {
  for (const PlaceholderGauge &box : layout.placeholders)
    if (box.place.line == line) return &box;
  return nullptr;
}

TEST(RealPanel, PreviewsFromTheSimulatorsTreeWithOurGaugesLiveAndOthersBoxed) {
  TempFolder folder;
  const std::string path = SimulatorTree(folder, kTriJetPanel);
  Panel panel;
  PanelLayout layout;
  std::string error;
  std::vector<std::string> notes;
  // No folder named: the simulator's Gauges folder is found from the panel.
  ASSERT_TRUE(LoadPanel(path, ModulesFolder{"", "", false}, &panel, &layout, &error, &notes)) << error;
  EXPECT_EQ(layout.modules.path, (folder.path / "FS98" / "gauges").string());
  EXPECT_EQ(layout.gauges.size(), 6u) << "every module of ours runs";
  EXPECT_EQ(layout.placeholders.size(), 10u) << "every other maker's gauge is a box";

  // One warning a module not here, at its first line, naming its lines;
  // the 24-bit background at its file= line. Nothing else.
  // One warning a module not here, at its first line, naming its lines;
  // the 24-bit background at its file= line. Nothing else.
  ASSERT_EQ(layout.warnings.size(), 6u) << ::testing::PrintToString(layout.warnings);
  EXPECT_NE(layout.warnings[0].find(path + ":16: no module Boeing727 in "), std::string::npos) << layout.warnings[0];
  EXPECT_NE(layout.warnings[0].find("(lines 16, 17, 18)"), std::string::npos) << layout.warnings[0];
  EXPECT_NE(layout.warnings[1].find(path + ":19: no module SIMICONS in "), std::string::npos) << layout.warnings[1];
  EXPECT_NE(layout.warnings[2].find("(lines 20, 21, 22, 23)"), std::string::npos) << layout.warnings[2];
  EXPECT_NE(layout.warnings[4].find(path + ":33: no module B727_ovhd in "), std::string::npos) << layout.warnings[4];
  EXPECT_NE(layout.warnings[5].find(path + ":47: no module gps_98 in "), std::string::npos) << layout.warnings[5];
  std::string all;
  for (const std::string &w : layout.warnings) all += w + "\n";
  EXPECT_NE(all.find(path + ":26: the background"), std::string::npos) << all;
  EXPECT_NE(all.find("is 24 bits a pixel, uncompressed; the simulator draws only 8 bits a pixel"), std::string::npos)
      << all;

  // Names in another case than on disk load, each with a note.
  std::string said;
  for (const std::string &n : notes) said += n + "\n";
  EXPECT_NE(said.find(":9: background MAIN_PANEL.BMP is found as main_panel.bmp"), std::string::npos) << said;
  EXPECT_NE(said.find(":15: module vantor.avmaster is found as Vantor.avmaster"), std::string::npos) << said;
  EXPECT_NE(said.find(":31: module MOX_JetStarter is found as mox_jetstarter"), std::string::npos) << said;

  // The sizes of boxes: both sides, a width alone (square), none (default).
  struct {
    int line, width, height;
  } sizes[] = {{16, 120, 120}, {18, 120, 120}, {19, kPlaceholderSide, kPlaceholderSide}, {20, 60, 60}};
  for (const auto &s : sizes) {
    const PlaceholderGauge *box = BoxOfLine(layout, s.line);
    ASSERT_NE(box, nullptr) << s.line;
    EXPECT_EQ(box->width, s.width) << s.line;
    EXPECT_EQ(box->height, s.height) << s.line;
  }

  panel.Step(1);
  for (size_t w = 0; w < layout.file.windows.size(); ++w) {
    panel.SetWindowOpen(layout.WindowKey(w), true);
  }
  panel.Step(1);
  const char *names[] = {"main-panel", "overhead", "radio-stack", "gps"};
  for (size_t w = 0; w < layout.file.windows.size(); ++w) {
    Image picture;
    ASSERT_TRUE(RenderWindow(layout, panel, w, &picture, &error)) << error;
    ExpectLikeReference(picture, names[w]);
  }
  for (size_t w = 0; w < layout.file.windows.size(); ++w)
    panel.SetWindowOpen(layout.WindowKey(w), layout.file.windows[w].visible);
  Image screen;
  ASSERT_TRUE(RenderScreen(layout, panel, kScreenDefaultWidth, kScreenDefaultHeight, &screen, &error)) << error;
  ExpectLikeReference(screen, "screen");

  // A click on a box does nothing but say so; one on our gauge still works.
  const size_t trace = panel.trace().size();
  WindowClick box = ClickAt(layout, &panel, 0, 330, 40, kMouseLeftClick);
  ASSERT_NE(box.hit.placeholder, nullptr);
  EXPECT_EQ(box.hit.gauge, nullptr);
  EXPECT_FALSE(box.handled);
  ASSERT_EQ(panel.trace().size(), trace + 1);
  EXPECT_EQ(panel.trace().back().name, "Boeing727!Airspeed");
  EXPECT_NE(panel.trace().back().detail.find("line 16"), std::string::npos);
  EXPECT_EQ(GaugeAt(layout, panel, 0, 260, 60).gauge, &layout.gauges[1]) << "the avionics master under no box";
  panel.Unload();
}

TEST(RealPanel, StrictMakesAModuleNotHereAnError) {
  TempFolder folder;
  const std::string path = SimulatorTree(folder, kTriJetPanel);
  Panel panel;
  PanelLayout layout;
  std::string error;
  PanelLoadOptions strict;
  strict.strict = true;
  EXPECT_FALSE(LoadPanel(path, ModulesFolder{"", "", false}, &panel, &layout, &error, nullptr, strict));
  for (const char *line : {":16: no module Boeing727", ":19: no module SIMICONS", ":20: no module B727_eng",
                           ":33: no module B727_ovhd", ":47: no module gps_98"})
    EXPECT_NE(error.find(path + line), std::string::npos) << line << " in\n" << error;
  EXPECT_TRUE(panel.gauges().empty());
}

// How a name a panel file gives is found: without regard to case, as the
// simulator's file system does; two files one name apart only in case are a
// mistake naming both; a name not there offers the closest.
TEST(RealPanel, NamesAreFoundAsTheSimulatorFindsThem) {
  struct Case {
    const char *wrong;                                 // what a designer would get if the case failed
    std::vector<std::string> panelFiles, moduleFiles;  // extra files in the panel's and the modules' folders
    std::string window;                                // the lines of [Window00] after size_mm
    bool loads;
    std::string said;  // in an error, a warning or a note
  } cases[] = {
      {"a background in another case is not found",
       {"Panel.bmp"},
       {},
       "file=PANEL.BMP",
       true,
       ":3: background PANEL.BMP is found as Panel.bmp, whose case differs"},
      {"two backgrounds one apart in case are taken silently",
       {"panel.bmp", "PANEL.bmp"},
       {},
       "file=panel.bmp",
       false,
       ":3: background panel.bmp: files that differ only in case, PANEL.bmp and panel.bmp, are one name"},
      {"a misspelt background offers nothing",
       {"main_panel.bmp"},
       {},
       "file=mian_panel.bmp",
       false,
       "mian_panel.bmp: does not exist, in any case, in the panel's folder"},
      {"a misspelt background offers the wrong name",
       {"main_panel.bmp"},
       {},
       "file=mian_panel.bmp",
       false,
       "did you mean main_panel.bmp?"},
      {"a module in another case is not found",
       {},
       {},
       "gauge00=VANTOR.AVMASTER!Vantor.avmaster.gau, 0, 0",
       true,
       ":3: module VANTOR.AVMASTER is found as Vantor.avmaster"},
      {"two modules one apart in case are taken silently",
       {},
       {"VANTOR.AVMASTER"},
       "gauge00=Vantor.avmaster!Vantor.avmaster.gau, 0, 0",
       false,
       "files that differ only in case, VANTOR.AVMASTER"},
      {"a misspelt module offers nothing",
       {},
       {},
       "gauge00=Vantor.avmastr!Vantor.avmaster.gau, 0, 0",
       true,
       "no module Vantor.avmastr in "},
      {"a misspelt module offers the wrong name",
       {},
       {},
       "gauge00=Vantor.avmastr!Vantor.avmaster.gau, 0, 0",
       true,
       "; did you mean Vantor.avmaster?"},
      {"a module not there does not say where it looked and why",
       {},
       {},
       "gauge00=Other!Dial, 0, 0",
       true,
       "(the simulator's gauges folder, as the panel file lies in its Aircraft/TriJet/Panel folder"},
  };
  for (const Case &c : cases) {
    TempFolder folder;
    const std::string path = SimulatorTree(folder, {"[Window00]", "size_mm=300,200", c.window});
    const fs::path panelDir = fs::path(path).parent_path(), gauges = folder.path / "FS98" / "gauges";
    for (const std::string &f : c.panelFiles) std::ofstream(panelDir / f, std::ios::binary) << MainPanelBmp();
    std::error_code ec;  // where the copy would be the file itself, it is not made
    for (const std::string &f : c.moduleFiles)
      fs::copy_file(gauges / ("Vantor.avmaster" GAUGE_MODULE_SUFFIX), gauges / (f + GAUGE_MODULE_SUFFIX), ec);
    // A file system that ignores case (Windows') cannot hold two names
    // one apart in case: there the case cannot arise, and is left out.
    bool held = true;
    for (const std::string &f : c.panelFiles) held = held && Listed(panelDir, f);
    for (const std::string &f : c.moduleFiles) held = held && Listed(gauges, f + GAUGE_MODULE_SUFFIX);
    if (!held) continue;
    Panel panel;
    PanelLayout layout;
    std::string error;
    std::vector<std::string> notes;
    const bool loaded = LoadPanel(path, ModulesFolder{"", "", false}, &panel, &layout, &error, &notes);
    EXPECT_EQ(loaded, c.loads) << c.wrong << ": " << error;
    std::string said = error + "\n";
    for (const std::string &n : notes) said += n + "\n";
    for (const std::string &w : layout.warnings) said += w + "\n";
    EXPECT_NE(said.find(c.said), std::string::npos) << c.wrong << ":\n" << said;
    panel.Unload();
  }
}

// Every mistake of a panel file in one run, each at its own line: the
// reader's, a background's at its file= line, a module's, a gauge its
// module has not got. One file holds every row's line.
TEST(RealPanel, EveryMistakeOfAFileIsSaidInOneRun) {
  struct Row {
    const char *wrong;  // what a designer would get if the row failed
    std::string line;   // in [Window00], or a section of its own
    std::string said;   // at that line
  } rows[] = {
      {"a comma left out is quoted cut before the mistake", "gauge00=Vantor.avmaster!Vantor.avmaster.gau 342, 100",
       "a gauge is FILE!GAUGE, x, y[, width[, height]], not 'Vantor.avmaster!Vantor.avmaster.gau 342, 100'; a comma "
       "is missing at column 44, before '342'"},
      {"a second wrong number is hidden behind the first", "gauge01=Vantor.fuel-l!Vantor.fuel, 10, ten",
       "gauge y must be a whole number in -8192..8192, not 'ten'"},
      {"a gauge its module has not got is missed", "gauge02=mox_fuelpump!Fuel Pump, 0, 0",
       "mox_fuelpump has no gauge named \"Fuel Pump\""},
      {"a wrong visible is missed", "visible=maybe", "visible must be 0 or 1, not 'maybe'"},
      {"a background's mistake is said at the window's header", "file=missing.bmp",
       "missing.bmp: does not exist, in any case, in the panel's folder"},
      {"a second window's mistake is missed", "[Window01]", "[Window01] has no size_mm"},
      {"a 4-bit background is said without its depth", "[Window02]\nsize_mm=100\nfile=four.bmp",
       "is 4 bits a pixel, uncompressed; the simulator draws only 8 bits a pixel"},
  };
  TempFolder folder;
  std::vector<std::string> lines = {"[Window00]", "size_mm=300,200"};
  std::vector<int> at;  // the line each row's mistake is said at: its last
  for (const Row &r : rows) {
    size_t start = 0;
    for (size_t end; (end = r.line.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(r.line.substr(start, end - start));
    lines.push_back(r.line.substr(start));
    at.push_back(static_cast<int>(lines.size()));
  }
  std::string four = MainPanelBmp();
  four[14 + 14] = 4;  // its depth: the reader must say it, not only "not 8 bits"
  folder.Write("four.bmp", four);
  const std::string path = folder.Write("panel.cfg", Crlf(lines));
  Panel panel;
  PanelLayout layout;
  std::string error;
  EXPECT_FALSE(LoadPanel(path, GAUGE_MODULE_DIR, &panel, &layout, &error, nullptr));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string want = path + ":" + std::to_string(at[i]) + ": ";
    const size_t found = error.find(want);
    ASSERT_NE(found, std::string::npos) << rows[i].wrong << ": nothing at line " << at[i] << " in\n" << error;
    const std::string line = error.substr(found, error.find('\n', found) - found);
    EXPECT_NE(line.find(rows[i].said), std::string::npos) << rows[i].wrong << ":\n" << line;
  }
  EXPECT_TRUE(panel.gauges().empty());
}

#ifndef _WIN32
// As a designer runs it: no option, from the simulator's tree.
TEST(RealPanel, TheCommandLineTakesThePanelAsItIs) {
  TempFolder tree;
  const std::string path = SimulatorTree(tree, kTriJetPanel);
  TestFolder out;
  // The 24-bit background is a mistake the simulator would not forgive;
  // the gauges of other makers are none, but are listed.
  GaugehostResult check = RunGaugehost(out, "panel '" + path + "' --check");
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.err.find(":26: the background "), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("no module gps_98 in "), std::string::npos) << check.err;
  std::ofstream(fs::path(path).parent_path() / "overhead.bmp", std::ios::binary) << MainPanelBmp();
  check = RunGaugehost(out, "panel '" + path + "' --check");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("no problems found (5 modules not here, drawn as boxes)"), std::string::npos)
      << check.out << check.err;

  GaugehostResult strict = RunGaugehost(out, "panel '" + path + "' --check --strict");
  EXPECT_EQ(strict.status, 1) << strict.out << strict.err;

  GaugehostResult screen = RunGaugehost(out, "panel '" + path + "' --screen 512x384 --out '" + out.Path("s") + "'");
  EXPECT_EQ(screen.status, 0) << screen.out << screen.err;
  Image picture;
  std::string error;
  ASSERT_TRUE(ReadPng(out.Path("s/screen.png"), &picture, &error)) << error;
  EXPECT_EQ(picture.width, 512);
  EXPECT_EQ(picture.height, 384);

  GaugehostResult bad = RunGaugehost(out, "panel '" + path + "' --screen 0x9");
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_NE(bad.err.find("--screen takes WIDTHxHEIGHT"), std::string::npos) << bad.err;
}
#endif

// The 3 x 3 positions, as docs/panels.md states them.
TEST(RealPanel, APositionIsACellOfTheScreen) {
  struct {
    int position, x, y;
  } cases[] = {{0, 0, 0},     {1, 400, 0}, {2, 800, 0},   {3, 0, 250},  {4, 400, 250},
               {5, 800, 250}, {6, 0, 500}, {7, 400, 500}, {8, 800, 500}};
  for (const auto &c : cases) {
    const ScreenPlace at = PlaceOnScreen(c.position, 200, 100, 1000, 600);
    EXPECT_EQ(at.x, c.x) << c.position;
    EXPECT_EQ(at.y, c.y) << c.position;
  }
}

}  // namespace
