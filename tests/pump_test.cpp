// The engine-3 fuel pump: the rocker toggles, the pump runs only with power 1
// and the switch ON, the outputs and the pump-off event follow every update,
// and "DOWN" plays 48 ticks after the engine was last seen above 8092.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "dsound.h"
#include "engine3_timeline.h"
#include "hosted_gauge.h"
#include "module_path.h"
#include "named_vars.h"
#include "panel.h"
#include "rocker_declaration.h"
#include "sim_events.h"
#include "sim_tokens.h"
#include "watched_writes.h"

namespace {

const TimelineGauge kPump = {kPumpPowerVar, "ON", {kPumpOkLightVar, kPumpLightVar}};
const uint32_t kPumpOffEvent = kEngine3NoPumpEvent;

struct PumpRun {
  const char *what;
  std::vector<TimelineAct> acts;
  // Without the pump-off events; the lights' changes in the order written.
  std::vector<std::string> expected;
  int32_t power = 1;
  bool partner = true;
  uint32_t to = 1200;
  int failCall = -1, failNth = 0;
  bool everyWrite = false;  // list every write of a light, not only changes
};

/* Loads the pump in a host of its own; returns the timeline's lines without
 * the pump-off event, and the ticks of the updates that sent that event. */
std::vector<std::string> RunPump(const PumpRun &c, std::vector<uint32_t> *offTicks = nullptr) {
  HostedGauge host;  // a new host starts the stand-in sound afresh, without faults
#ifndef _WIN32
  if (c.failCall >= 0) StandInSoundFail(c.failCall, c.failNth);
#endif
  EXPECT_TRUE(host.Load(ModulePath("mox_fuelpump")));
  if (c.partner) {
    // Not 0, so that the first update's writes show.
    host.panel().RegisterPartnerVar(kPumpOkLightVar, 7);
    host.panel().RegisterPartnerVar(kPumpLightVar, 7);
  }
  host.Start();
  host.panel().SetNamed(kPumpPowerVar, c.power);
  std::vector<std::string> lines = RunTimeline(host, kPump, 1000, c.to, c.acts, c.everyWrite);
  if (offTicks) {
    for (const KeyEvent &k : host.panel().keyEvents())
      if (k.id == kPumpOffEvent) offTicks->push_back(k.tick);
  }
  for (const KeyEvent &k : host.panel().keyEvents()) EXPECT_EQ(k.value, 0u) << c.what;
  host.Unload();
  EXPECT_TRUE(host.violations().empty()) << c.what << ": " << host.violations().front();
#ifndef _WIN32
  EXPECT_EQ(StandInSoundLiveObjects(), 0) << c.what << ": sounds left after kill";
#endif
  // The order test keeps the event: it comes after both writes.
  return Heard(c.everyWrite ? lines : Without(lines, "key NO-PUMP"));
}

void Check(const PumpRun &c) { EXPECT_EQ(RunPump(c), Heard(c.expected)) << c.what; }

const PumpRun kToggling = {
    "each press toggles and clicks; two between updates leave it as it was",
    {PressAt(1010), PressAt(1020), PressAt(1030), PressAt(1030)},
    {"1000 pump3_ok 0", "1000 pump3_light 0", "1010 play CLICK", "1010 pump3_ok 1", "1010 pump3_light 1", "1010 ON",
     "1020 play CLICK", "1020 pump3_ok 0", "1020 pump3_light 0", "1020 OFF", "1030 play CLICK"},
    1,
    true,
    1040,
};

TEST(Pump, SwitchTogglesAndStays) {
  SKIP_UNLESS_WRITES_WATCHED();
  Check(kToggling);
}

TEST(Pump, RunsOnlyWithPowerOneAndTheSwitchOn) {
  SKIP_UNLESS_WRITES_WATCHED();
  struct Case {
    int32_t power;
    bool switchOn;
    bool runs;
  } cases[] = {
      {0, false, false}, {1, false, false}, {0, true, false},         {1, true, true},
      {2, true, false},  {-1, true, false}, {INT32_MAX, true, false},
  };
  for (const Case &c : cases) {
    PumpRun run = {"outputs", {}, {}, c.power, true, 1004};
    if (c.switchOn) run.acts.push_back(PressAt(1000));
    std::vector<uint32_t> offTicks;
    std::vector<std::string> lines = RunPump(run, &offTicks);
    std::vector<std::string> expected;
    std::string out = c.runs ? "1" : "0";
    for (const char *name : {kPumpOkLightVar, kPumpLightVar})
      expected.push_back(std::string("1000 ") + name + ' ' + out);
    EXPECT_EQ(Without(Without(lines, "CLICK"), " ON"), expected) << "power " << c.power << " switch " << c.switchOn;
    // The event goes out on every update without the pump, and only then.
    std::vector<uint32_t> expectedTicks;
    if (!c.runs) expectedTicks = {1000, 1001, 1002, 1003, 1004};
    EXPECT_EQ(offTicks, expectedTicks) << "power " << c.power << " switch " << c.switchOn;
  }
}

// Both lights are written on every update, "pump3_ok" first, and a pump
// that does not run sends its event after them.
TEST(Pump, EveryUpdateRewritesBothLightsInOrder) {
  SKIP_UNLESS_WRITES_WATCHED();
  PumpRun off = {"not running: 0, 0, then the event, on every update", {}, {}, 0, true, 1002};
  off.everyWrite = true;
  off.expected = {"1000 pump3_ok 0", "1000 pump3_light 0", "1000 key NO-PUMP",
                  "1001 pump3_ok 0", "1001 pump3_light 0", "1001 key NO-PUMP",
                  "1002 pump3_ok 0", "1002 pump3_light 0", "1002 key NO-PUMP"};
  PumpRun running = {"running: 1, 1 on every update and no event", {PressAt(1000)}, {}, 1, true, 1002};
  running.everyWrite = true;
  running.expected = {"1000 play CLICK", "1000 pump3_ok 1",    "1000 pump3_light 1", "1000 ON",
                      "1001 pump3_ok 1", "1001 pump3_light 1", "1002 pump3_ok 1",    "1002 pump3_light 1"};
  for (const PumpRun &c : {off, running}) Check(c);
}

TEST(Pump, SpoolDownTrailsTheEngineWhileThePumpIsOff) {
  SKIP_UNLESS_WRITES_WATCHED();
  const PumpRun cases[] = {
      {"DOWN 48 ticks after the engine was last seen above 8092",
       {EngineAt(1000, 9000), EngineAt(1020, 8000)},
       {"1000 pump3_ok 0", "1000 pump3_light 0", "1067 play DOWN"},
       0},
      {"never while the engine stays above 8092", {EngineAt(1000, 9000)}, {"1000 pump3_ok 0", "1000 pump3_light 0"}, 0},
      {"NaN is not above 8092",
       {EngineAt(1000, std::nan("")), EngineAt(1020, 0)},
       {"1000 pump3_ok 0", "1000 pump3_light 0"},
       0},
      {"8092 itself never arms it",
       {EngineAt(1000, kEngine3SelfSustainingSpeed), EngineAt(1020, 0)},
       {"1000 pump3_ok 0", "1000 pump3_light 0"},
       0},
      {"a running pump sets no deadline; the count starts when it stops",
       {PressAt(1000), EngineAt(1000, 9000), PressAt(1050), EngineAt(1080, 0)},
       {"1000 play CLICK", "1000 pump3_ok 1", "1000 pump3_light 1", "1000 ON", "1050 play CLICK", "1050 pump3_ok 0",
        "1050 pump3_light 0", "1050 OFF", "1127 play DOWN"}},
      {"running suspends a pending deadline, which fires if the pump stops in time",
       {EngineAt(1000, 9000), EngineAt(1010, 0), PressAt(1020), PressAt(1040)},
       {"1000 pump3_ok 0", "1000 pump3_light 0", "1020 play CLICK", "1020 pump3_ok 1", "1020 pump3_light 1", "1020 ON",
        "1040 play CLICK", "1040 pump3_ok 0", "1040 pump3_light 0", "1040 OFF", "1057 play DOWN"}},
      {"a deadline passed while running never fires, until a later stop re-arms it",
       {EngineAt(1000, 9000), EngineAt(1010, 0), PressAt(1020), PressAt(1070), EngineAt(1100, 9000), EngineAt(1110, 0)},
       {"1000 pump3_ok 0", "1000 pump3_light 0", "1020 play CLICK", "1020 pump3_ok 1", "1020 pump3_light 1", "1020 ON",
        "1070 play CLICK", "1070 pump3_ok 0", "1070 pump3_light 0", "1070 OFF", "1157 play DOWN"}},
      {"power lost while running starts the count too",
       {PressAt(1000), EngineAt(1000, 9000), PowerAt(1030, 0), EngineAt(1040, 100)},
       {"1000 play CLICK", "1000 pump3_ok 1", "1000 pump3_light 1", "1000 ON", "1030 pump3_ok 0", "1030 pump3_light 0",
        "1087 play DOWN"}},
  };
  for (const PumpRun &c : cases) Check(c);
}

// Updates 48 ticks apart land each on the deadline the one before set. The
// update moves the deadline on before it looks at it, so "DOWN" waits until
// an update no longer sees the engine above 8092.
TEST(Pump, UpdatesOnTheDeadlineItselfStillMoveItOn) {
  SKIP_UNLESS_WRITES_WATCHED();
  PumpRun sparse = {"updates only every 48 ticks, the engine above 8092 until 1144",
                    {EngineAt(1000, 9000), EngineAt(1144, 8000)},
                    {"1000 pump3_ok 0", "1000 pump3_light 0", "1144 play DOWN"},
                    0,
                    true,
                    1200};
  for (uint32_t tick = 1000; tick <= sparse.to; ++tick)
    if ((tick - 1000) % 48 != 0) sparse.acts.push_back(SkipAt(tick));
  std::vector<uint32_t> offTicks;
  EXPECT_EQ(RunPump(sparse, &offTicks), Heard(sparse.expected));
  EXPECT_EQ(offTicks, (std::vector<uint32_t>{1000, 1048, 1096, 1144, 1192})) << "one update every 48 ticks";
}

TEST(Pump, WithoutAPartnerTheOutputsAreSkipped) {
  PumpRun alone = kToggling;
  alone.what = "no partner";
  alone.partner = false;
  std::vector<uint32_t> offTicks;
  EXPECT_EQ(RunPump(alone, &offTicks),
            Heard({"1010 play CLICK", "1010 ON", "1020 play CLICK", "1020 OFF", "1030 play CLICK"}));
  EXPECT_EQ(offTicks.size(), 31u);  // 41 updates, 10 of them with the pump running
}

// The stand-in DirectSound's faults are native only.
#ifndef _WIN32
TEST(Pump, WithoutSoundEverythingElseRunsTheSame) {
  SKIP_UNLESS_WRITES_WATCHED();
  PumpRun noDevice = kToggling;
  noDevice.what = "no sound device";
  noDevice.failCall = kSoundCallCreate;
  noDevice.failNth = -1;
  noDevice.expected = Without(kToggling.expected, "play CLICK");
  Check(noDevice);

  PumpRun noDown = {
      "DOWN (the second buffer made) is missing",
      {EngineAt(1000, 9000), EngineAt(1020, 0), PressAt(1100)},
      {"1000 pump3_ok 0", "1000 pump3_light 0", "1100 play CLICK", "1100 pump3_ok 1", "1100 pump3_light 1", "1100 ON"},
      1,
      true,
      1200,
      kSoundCallCreateBuffer,
      2};
  Check(noDown);
}
#endif

class PumpGauge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Load(ModulePath("mox_fuelpump"))) << host.violations().front();
    host.panel().RegisterPartnerVar(kPumpOkLightVar);
    host.panel().RegisterPartnerVar(kPumpLightVar);
    host.Start();
  }
  void TearDown() override { EXPECT_TRUE(host.violations().empty()) << host.violations().front(); }

  HostedGauge host;
};

TEST_F(PumpGauge, DeclaresTheRockerWithOnHiddenAtStart) { ExpectRockerDeclaration(host); }

TEST_F(PumpGauge, TheWholeRockerTakesTheClickAndTheHandlerAnswersZero) { ExpectWholeRockerClickable(host); }

TEST_F(PumpGauge, RoutinesCallTheHostInTheirOrder) {
  EXPECT_EQ(host.CallNames(),
            (std::vector<std::string>{"ElementsQuery", "ElementsInstall", "MouseInstall", "MouseRegister",
                                      "RegisterNamedVar", "ElementsInitialize", "BindNamedVar", "BindNamedVar"}));
#ifndef _WIN32
  EXPECT_GT(StandInSoundLiveObjects(), 0);
#endif
  std::vector<std::string> bound;
  for (const ServiceCall &c : host.calls())
    if (c.op == "BindNamedVar") bound.push_back(reinterpret_cast<const char *>(c.arg2));
  EXPECT_EQ(bound, (std::vector<std::string>{kPumpOkLightVar, kPumpLightVar}));
  host.panel().ClearLog();
  host.Update();
  EXPECT_EQ(host.CallNames(), (std::vector<std::string>{"ReadVar", "ReadVar", "SendKeyEvent", "ElementsUpdate"}));
  host.panel().ClearLog();
  host.Kill();
  EXPECT_EQ(host.CallNames(), (std::vector<std::string>{"ElementsKill", "MouseUnregister", "UnregisterNamedVar"}));
#ifndef _WIN32
  EXPECT_EQ(StandInSoundLiveObjects(), 0);
#endif
  EXPECT_EQ(host.panel().Named(kPumpPowerVar), std::nullopt);
}

}  // namespace
