// A gauge's reference as gaugehost info reads it: the areas and names each
// gauge declares, what a click does, valid JSON, clear errors, and
// docs/gauges.md kept in step with the modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "area_names.h"
#include "contract.h"
#include "gauge_info.h"
#include "gauge_modules.h"
#include "hosted_gauge.h"
#include "module_path.h"
#include "named_vars.h"
#include "panel.h"
#include "panel_place.h"
#include "sim_events.h"
#include "strict_json.h"
#include "temp_folder.h"
#include "watched_writes.h"

namespace fs = std::filesystem;

namespace {

GaugeInfo Read(const std::string &module) {
  GaugeInfo info;
  std::string error;
  EXPECT_TRUE(ReadGaugeInfo(ModulePath(module), &info, &error)) << error;
  return info;
}

bool IsJsonObject(const std::string &text) { return StrictJson(text.data(), text.data() + text.size()).WholeObject(); }

// The reference names exactly what the gauge declares: its own mouse list,
// the names it registers and binds (those the engine-3 gauges and their
// partner wire each other with), and nothing seen only in one run.
TEST(GaugeInfo, ListsExactlyTheAreasAndNamesEachGaugeDeclares) {
  struct Case {
    const char *module;
    const char *gauge;
    size_t areas;
    std::vector<std::string> registered, bound;
  } cases[] = {
      {"Vantor.avmaster", "Vantor.avmaster.gau", 1, {}, {}},
      {"Vantor.fuel-l", "Vantor.fuel", 0, {}, {}},
      {"KORV_NAV_ADF", "KORV_NAV_ADF", 32, {}, {}},
      {"engine3_power",
       "engine3_power",
       1,
       {kPumpLightVar, kPumpOkLightVar, kStartLightVar},
       {kStarterPowerVar, kPumpPowerVar}},
      {"mox_jetstarter", "MOX Jet Engine 3 Starter", 1, {kStarterPowerVar}, {kStartLightVar}},
      {"mox_fuelpump", "MOX Jet Engine 3 Fuel Pump", 1, {kPumpPowerVar}, {kPumpLightVar, kPumpOkLightVar}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.module);
    GaugeInfo info = Read(c.module);
    EXPECT_EQ(info.gauge, c.gauge);
    EXPECT_EQ(info.registered, c.registered);
    EXPECT_EQ(info.bound, c.bound);
    EXPECT_TRUE(info.problems.empty()) << info.problems.front();

    HostedGauge host;
    host.panel().SetModelEnabled(false);
    ASSERT_TRUE(host.Load(ModulePath(c.module)));
    host.Start();
    host.Step(3);  // the partner gauge binds its names at its first update
    std::vector<const MouseRect *> children = host.MouseChildren();
    ASSERT_EQ(children.size(), c.areas);
    ASSERT_EQ(info.areas.size(), c.areas);
    for (size_t i = 0; i < children.size(); ++i) {
      const MouseRect &m = *children[i];
      const InfoArea &a = info.areas[i];
      EXPECT_TRUE(a.x == m.x && a.y == m.y && a.width == m.width && a.height == m.height && a.cursor == m.cursor &&
                  a.eventFlags == m.eventFlags)
          << "area " << i;
    }
    std::vector<std::string> own = host.OwnNamedVars();
    std::sort(own.begin(), own.end());
    EXPECT_EQ(info.registered, own);
    EXPECT_EQ(std::set<std::string>(info.bound.begin(), info.bound.end()), host.namedBindRequests());
    EXPECT_EQ(info.width, host.BitmapOf(host.root())->width);
    EXPECT_EQ(info.height, host.BitmapOf(host.root())->height);
    EXPECT_EQ(info.texts.size(), host.Strings().size());
    host.Unload();
  }
}
// The line `gaugehost info` gives is ready to paste: the file without its
// suffix, the gauge's own name and size, and where it must go: the radio in
// the window the avionics master's button toggles, the switches after the
// partner whose lights they look for as they start (not the partner after
// them: it binds their power names at every update).
TEST(GaugeInfo, GivesAPanelLineAndItsPlace) {
  struct Case {
    const char *module;
    const char *line;
    int32_t window;
    std::vector<std::string> partners;
  } cases[] = {
      {"Vantor.avmaster", "gauge00=Vantor.avmaster!Vantor.avmaster.gau, 0, 0, 53, 81", 0, {}},
      {"Vantor.fuel-l", "gauge00=Vantor.fuel-l!Vantor.fuel, 0, 0, 302, 302", 0, {}},
      {"KORV_NAV_ADF", "gauge00=KORV_NAV_ADF!KORV_NAV_ADF, 0, 0, 501, 154", kRadioWindowIdent, {}},
      {"engine3_power", "gauge00=engine3_power!engine3_power, 0, 0, 120, 120", 0, {}},
      {"mox_jetstarter", "gauge00=mox_jetstarter!MOX Jet Engine 3 Starter, 0, 0, 56, 94", 0, {kStartLightVar}},
      {"mox_fuelpump",
       "gauge00=mox_fuelpump!MOX Jet Engine 3 Fuel Pump, 0, 0, 56, 94",
       0,
       {kPumpLightVar, kPumpOkLightVar}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.module);
    const GaugeInfo info = Read(c.module);
    EXPECT_EQ(PanelLine(info), c.line);
    EXPECT_EQ(WindowIdentFor(info.gauge), c.window);
    EXPECT_EQ(info.boundAtStart, c.partners);
    const std::string place = PanelPlacement(info);
    EXPECT_EQ(place.find("ident=" + std::to_string(kRadioWindowIdent)) != std::string::npos, c.window != 0) << place;
    for (const std::string &name : c.partners) EXPECT_NE(place.find(name), std::string::npos) << place;
  }
  // The radio's window is the one the avionics master's button shows.
  const GaugeInfo master = Read("Vantor.avmaster");
  ASSERT_EQ(master.areas.size(), 1u);
  bool shows = false;
  for (const InfoEffect &e : master.areas[0].effects)
    shows |= e.kind == InfoEffect::kWindow && e.id == kRadioWindowIdent && e.value == 1;
  EXPECT_TRUE(shows) << "the avionics master's button does not show window " << kRadioWindowIdent;
}

// Every area of every delivered gauge has a name, and the names keep to the
// gauge's mouse list: one a box, in order, each stepping the way its cursor
// shows (the page's wheel and arrow keys go by the direction).
TEST(GaugeInfo, NamesEveryAreaInTheGaugesOrder) {
  for (const char *module : kGaugeModules) {
    const GaugeInfo info = Read(module);
    size_t count = 0;
    const AreaName *names = AreaNamesOf(info.gauge, &count);
    ASSERT_EQ(count, info.areas.size()) << module << ": names for " << count << " areas";
    std::set<std::string> seen;
    for (size_t i = 0; i < count; ++i) {
      const int want = info.areas[i].cursor == kCursorIncrease ? +1 : info.areas[i].cursor == kCursorDecrease ? -1 : 0;
      EXPECT_EQ(names[i].direction, want) << module << " area " << i << " (" << names[i].name << ")";
      EXPECT_TRUE(seen.insert(names[i].name).second) << module << ": two areas called " << names[i].name;
    }
  }
}

// Each area's click is found in a run of its own, powered; what the gauge
// does every tick anyway is not the click's.
TEST(GaugeInfo, FindsWhatAClickDoes) {
  struct Case {
    const char *what;  // what would be wrong
    const char *module;
    size_t area;
    InfoEffect expected;
    bool present;
  } cases[] = {
      {"the avionics master's button does not show window 50",
       "Vantor.avmaster",
       0,
       {InfoEffect::kWindow, "", 50, 1},
       true},
      {"the NAV ident button sends no ident event",
       "KORV_NAV_ADF",
       30,
       {InfoEffect::kKey, "", kNavIdentEvent, 0},
       true},
      {"the NAV active MHz up area sends no step event",
       "KORV_NAV_ADF",
       17,
       {InfoEffect::kKey, "", kNavWholeUpEvent, 0},
       true},
      {"the NAV standby MHz up area's new text is not seen",
       "KORV_NAV_ADF",
       21,
       {InfoEffect::kText, "109.00", 1, 0},
       true},
      {"the power switch does not power the starter",
       "engine3_power",
       0,
       {InfoEffect::kNamed, kStarterPowerVar, 0, 1},
       true},
      {"the starter, powered, does not light START",
       "mox_jetstarter",
       0,
       {InfoEffect::kNamed, kStartLightVar, 0, 1},
       true},
      {"the pump's every-tick starve event is taken for the click's",
       "mox_fuelpump",
       0,
       {InfoEffect::kKey, "", kEngine3NoPumpEvent, 0},
       false},
      {"the pump, powered, does not light PUMP OK",
       "mox_fuelpump",
       0,
       {InfoEffect::kNamed, kPumpOkLightVar, 0, 1},
       true},
  };
  // A click's named writes are told from the ones of every tick by
  // watching each store; where that cannot be, those rows are left out, named.
  const std::string unseen = WhyWritesUnseen();
  std::string leftOut;
  for (const Case &c : cases) {
    if (c.expected.kind == InfoEffect::kNamed && !unseen.empty()) {
      leftOut += std::string("\n  ") + c.what;
      continue;
    }
    GaugeInfo info = Read(c.module);
    ASSERT_LT(c.area, info.areas.size()) << c.what;
    const std::vector<InfoEffect> &effects = info.areas[c.area].effects;
    bool found = std::any_of(effects.begin(), effects.end(), [&](const InfoEffect &e) {
      return e.kind == c.expected.kind && e.name == c.expected.name && e.id == c.expected.id &&
             e.value == c.expected.value;
    });
    EXPECT_EQ(found, c.present) << c.what << "\n" << GaugeInfoMarkdown(info);
  }
  if (!leftOut.empty()) GTEST_SKIP() << "rows not checked:" << leftOut << "\nbecause " << unseen;
}

// Every module's JSON is one valid object, and so is a reference made of
// hostile names: quotes, control bytes, bytes that are not UTF-8.
TEST(GaugeInfo, JsonIsOneValidObject) {
  for (const char *module : kGaugeModules) EXPECT_TRUE(IsJsonObject(GaugeInfoJson(Read(module)))) << module;

  GaugeInfo hostile;
  hostile.file = "a\"b\\c.gau";
  hostile.gauge = std::string("x\x01\xff|`y\n", 8);
  hostile.registered = {"\xc0\x80"};
  hostile.texts.push_back({0, 0, 10, 10, 4, {27}, std::string("\"\x7f\x80", 3)});
  hostile.areas.push_back({0, 0, 1, 1, -1, 0x20000000u, {{InfoEffect::kNamed, "\xed\xa0\x80", 0, -1}}});
  hostile.problems = {"\t"};
  std::string json = GaugeInfoJson(hostile);
  EXPECT_TRUE(IsJsonObject(json)) << json;
  // A pipe in a name would split a Markdown table's row.
  std::string md = GaugeInfoMarkdown(hostile);
  EXPECT_NE(md.find("\\|"), std::string::npos) << md;
}

TEST(GaugeInfo, BadInputIsAClearError) {
  const TempFolder folder("gauge-info");
  const fs::path &dir = folder.path;
  std::ofstream(dir / "notes.gau") << "a panel designer's notes, not a module\n";
  std::ofstream(dir / "empty.gau");
  struct Case {
    std::string path;
    const char *message;  // found in the error, after the path
  } cases[] = {
    {(dir / "missing.gau").string(), "no module file there"},
    {(dir / "notes.gau").string(), "not a module file"},
    {(dir / "empty.gau").string(), "not a module file"},
#if defined(GAUGE_EMULATED_MODULES)
    // MZ and nothing else: the emulator's loader reads the file itself.
    {(dir / "windows.gau").string(), "no PE signature where the MZ header points"},
#endif
  };
  std::ofstream(dir / "windows.gau") << "MZ";
  for (const Case &c : cases) {
    GaugeInfo info;
    std::string error;
    EXPECT_FALSE(ReadGaugeInfo(c.path, &info, &error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

/* The generated part of docs/gauges.md: the six references, each under the
 * name the module is delivered as. */
std::string Reference() {
  std::string md;
  for (const char *module : kGaugeModules) {
    GaugeInfo info = Read(module);
    info.file = std::string(module) + ".gau";
    md += "\n" + GaugeInfoMarkdown(info);
  }
  return md;
}

const char kBegin[] = "<!-- The reference below is generated from the modules; do not edit it by hand. -->\n";
const char kEnd[] = "<!-- End of the generated reference. -->\n";

// docs/gauges.md never goes stale: its generated part is what the modules
// say now. GAUGE_UPDATE_REFERENCE=1 rewrites it.
TEST(GaugeInfo, ReferenceInTheDocsIsWhatTheModulesSay) {
  // The reference lists what each click writes, which needs every store seen.
  SKIP_UNLESS_WRITES_WATCHED();
  const std::string path = std::string(GAUGE_SOURCE_DIR) + "/docs/gauges.md";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no " << path;
  std::stringstream text;
  text << in.rdbuf();
  std::string doc = text.str();
  size_t begin = doc.find(kBegin), end = doc.find(kEnd);
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos && begin < end)
      << path << " has lost the lines that mark its generated part";
  begin += sizeof kBegin - 1;
  std::string fresh = Reference() + "\n";
  if (doc.compare(begin, end - begin, fresh) == 0) return;
  if (std::getenv("GAUGE_UPDATE_REFERENCE")) {
    std::ofstream(path, std::ios::binary) << doc.substr(0, begin) << fresh << doc.substr(end);
    return;
  }
  ADD_FAILURE() << path << " is stale: the modules now say otherwise. Regenerate it with\n"
                << "  GAUGE_UPDATE_REFERENCE=1 build/native/tests/gauge_tests --gtest_filter=GaugeInfo.Reference*\n"
                << "and review the difference.";
}

}  // namespace
