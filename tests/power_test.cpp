// The engine-3 power panel, partner of the starter and the fuel pump: its
// lights follow the names it registers, its rocker writes the power names it
// finds, and in one panel with the real switches it powers both.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "hosted_gauge.h"
#include "module_path.h"
#include "named_vars.h"
#include "panel.h"
#include "sim_events.h"

namespace {

const char *const kLights[] = {kStartLightVar, kPumpOkLightVar, kPumpLightVar};

/* Each light's image, found by the lens it is drawn on. */
const GaugeElement *LightOf(const HostedGauge &host, const std::string &name) {
  const int32_t id = name == kStartLightVar ? 8194 : name == kPumpOkLightVar ? 8196 : 8198;
  for (const GaugeElement *e : host.elements())
    if (e->bitmapId == id) return e;
  return nullptr;
}

bool Lit(const HostedGauge &host, const std::string &name) {
  const GaugeElement *light = LightOf(host, name);
  return light && !(light->imageFlags & kHiddenBit);
}

/* Where the rocker is clicked; any point of its well does. */
const int32_t kSwitchX = 60, kSwitchY = 76;

TEST(PowerPanel, EachLightIsLitOnlyWhileItsOwnNameHoldsOne) {
  struct Case {
    const char *name;
    int32_t value;
    bool lit;
  } cases[] = {
      {kStartLightVar, 1, true},          {kPumpOkLightVar, 1, true},          {kPumpLightVar, 1, true},
      {kStartLightVar, 0, false},         {kPumpOkLightVar, 2, false},         {kPumpLightVar, -1, false},
      {kStartLightVar, INT32_MIN, false}, {kPumpOkLightVar, INT32_MAX, false},
  };
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("engine3_power")));
  host.Start();
  host.Update();
  for (const char *light : kLights) EXPECT_FALSE(Lit(host, light)) << light << " lit at load";
  for (const Case &c : cases) {
    // From every light lit, then from every light dark: the light follows
    // the value, whatever it showed before, and no other light moves.
    for (int32_t others : {1, 0}) {
      for (const char *light : kLights) host.panel().SetNamed(light, others);
      host.Update();
      host.panel().SetNamed(c.name, c.value);
      host.Update();
      for (const char *light : kLights) {
        const bool expected = light == std::string(c.name) ? c.lit : others == 1;
        EXPECT_EQ(Lit(host, light), expected) << c.name << " = " << c.value << " (others " << others << "): " << light;
      }
    }
  }
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

/* What a step does before the update that follows it. */
enum class Act { kNone, kClick, kTwoClicks, kStarterArrives, kPumpArrives };

struct PowerStep {
  Act act;
  // Each power name after the update; nothing while nobody registered it.
  std::optional<int32_t> startVolts, volts;
};

struct PowerRun {
  const char *what;
  bool starterFirst, pumpFirst;  // registered before the power gauge starts
  std::vector<PowerStep> steps;
};

TEST(PowerPanel, TheRockerWritesEveryPowerNameItFinds) {
  const std::optional<int32_t> none;
  const PowerRun runs[] = {
      {"OFF at load, then each click writes 1, then 0, into both",
       true,
       true,
       {{Act::kNone, 0, 0}, {Act::kClick, 1, 1}, {Act::kNone, 1, 1}, {Act::kClick, 0, 0}}},
      {"two clicks between updates leave it at OFF", true, true, {{Act::kTwoClicks, 0, 0}}},
      {"nothing is written while nobody registered the names",
       false,
       false,
       {{Act::kNone, none, none}, {Act::kClick, none, none}, {Act::kClick, none, none}}},
      {"a starter loaded after it is powered from its first update",
       false,
       true,
       {{Act::kClick, none, 1}, {Act::kStarterArrives, 1, 1}, {Act::kClick, 0, 0}}},
      {"a pump loaded after it is found, and left OFF while the switch is OFF",
       true,
       false,
       {{Act::kNone, 0, none}, {Act::kPumpArrives, 0, 0}, {Act::kClick, 1, 1}}},
  };
  for (const PowerRun &run : runs) {
    HostedGauge host;
    ASSERT_TRUE(host.Load(ModulePath("engine3_power")));
    // 7 is neither state, so a write of 0 shows.
    if (run.starterFirst) host.panel().RegisterPartnerVar(kStarterPowerVar, 7);
    if (run.pumpFirst) host.panel().RegisterPartnerVar(kPumpPowerVar, 7);
    host.Start();
    int n = 0;
    for (const PowerStep &step : run.steps) {
      switch (step.act) {
        case Act::kNone: break;
        case Act::kTwoClicks: host.Click(kSwitchX, kSwitchY); [[fallthrough]];
        case Act::kClick: EXPECT_EQ(host.Click(kSwitchX, kSwitchY), 0) << run.what; break;
        case Act::kStarterArrives: host.panel().RegisterPartnerVar(kStarterPowerVar, 7); break;
        case Act::kPumpArrives: host.panel().RegisterPartnerVar(kPumpPowerVar, 7); break;
      }
      host.Update();
      ++n;
      EXPECT_EQ(host.panel().Named(kStarterPowerVar), step.startVolts) << run.what << ", step " << n;
      EXPECT_EQ(host.panel().Named(kPumpPowerVar), step.volts) << run.what << ", step " << n;
    }
    EXPECT_TRUE(host.violations().empty()) << run.what << ": " << host.violations().front();
  }
}

TEST(PowerPanel, OwnsTheLightsFromInstallToKill) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("engine3_power")));
  // The switches bind the lights once, in their initialize: the names must be
  // there before any gauge of the panel initializes.
  host.Install();
  EXPECT_EQ(host.OwnNamedVars(), (std::vector<std::string>{kPumpLightVar, kPumpOkLightVar, kStartLightVar}));
  host.Initialize();
  host.Update();
  host.Kill();
  for (const char *light : kLights) EXPECT_EQ(host.panel().Named(light), std::nullopt) << light << " left after kill";
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

/* The three engine-3 gauges in one panel, in the order the panel lists them. */
TEST(PowerPanel, PowersTheRealStarterAndPumpAndShowsTheirLights) {
  struct Order {
    const char *what;
    bool powerFirst;
    bool lightsWork;  // the switches found the lights when they initialized
  } orders[] = {
      {"power listed before the switches", true, true},
      // The switches bind their lights once; the power names are found late.
      {"power listed after the switches", false, false},
  };
  for (const Order &order : orders) {
    Panel panel;
    HostedGauge *power = nullptr, *starter = nullptr, *pump = nullptr;
    if (order.powerFirst) power = &panel.AddGauge("power");
    starter = &panel.AddGauge("starter");
    pump = &panel.AddGauge("pump");
    if (!order.powerFirst) power = &panel.AddGauge("power");
    ASSERT_TRUE(power->Load(ModulePath("engine3_power")));
    ASSERT_TRUE(starter->Load(ModulePath("mox_jetstarter")));
    ASSERT_TRUE(pump->Load(ModulePath("mox_fuelpump")));
    panel.Start();
    panel.Step();
    EXPECT_EQ(panel.Named(kStarterPowerVar), 0) << order.what;
    EXPECT_EQ(panel.Named(kPumpPowerVar), 0) << order.what;

    power->Click(kSwitchX, kSwitchY);
    pump->Click(28, 47);     // ON
    starter->Click(28, 47);  // START, with the engine cold
    panel.Step(2);           // the switches act on the power; then the lights show
    EXPECT_EQ(panel.Named(kStarterPowerVar), 1) << order.what;
    EXPECT_EQ(panel.Named(kPumpPowerVar), 1) << order.what;
    for (const char *light : kLights) {
      EXPECT_EQ(panel.Named(light), order.lightsWork ? 1 : 0) << order.what << ": " << light;
      EXPECT_EQ(Lit(*power, light), order.lightsWork) << order.what << ": " << light;
    }
    // The pump's event goes out only while it does not run: powered, it stops.
    const uint32_t tick = panel.tick() - 1;
    for (const KeyEvent &k : panel.keyEvents())
      EXPECT_FALSE(k.id == kEngine3NoPumpEvent && k.tick == tick) << order.what << ": the pump does not run";

    power->Click(kSwitchX, kSwitchY);  // OFF: the start resets, the pump stops
    panel.Step(2);
    for (const char *light : kLights) EXPECT_FALSE(Lit(*power, light)) << order.what << ": " << light;
    EXPECT_TRUE(panel.Violations().empty()) << order.what << ": " << panel.Violations().front();
  }
}

}  // namespace
