// The engine-3 starter: the rocker springs back, a press with start power
// runs spool-up, roar and spool-down with the start light and the start and
// abort events, and everything but the sound goes on without a sound device.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "dsound.h"
#include "engine3_timeline.h"
#include "hosted_gauge.h"
#include "module_path.h"
#include "named_vars.h"
#include "rocker_declaration.h"
#include "sim_tokens.h"
#include "stand_in_controls.h"
#include "watched_writes.h"
#ifndef _WIN32
#include "stand_in.h"
#endif

namespace {

// Ties the power variable, the START line and the start light together for RunTimeline.
const TimelineGauge kStarter = {kStarterPowerVar, "START", {kStartLightVar}};
// Marks a run where nothing writes the power variable after Start; no case asks for this power.
const int32_t kNoPowerWritten = INT32_MIN;

// One timeline run of the starter. Ticks from to to are both run, as the 1000 to 1002 cases list
// writes at 1000, 1001 and 1002.
struct StarterRun {
  const char *what;
  std::vector<TimelineAct> acts;
  std::vector<std::string> expected;
  uint32_t from = 1000, to = 1300;
  int32_t power = 1;  // written after start; kNoPowerWritten leaves it alone
  bool partner = true;
  int failCall = -1, failNth = 0;  // a fault of the stand-in sound device
  int failAlloc = 0;               // the nth LocalAlloc of the start fails
  bool everyWrite = false;         // list every write of the light, not only changes
};

/* Loads the starter in a host of its own and runs the case's timeline. */
std::vector<std::string> RunStarter(const StarterRun &c) {
  HostedGauge host;  // a new host starts the stand-in sound afresh, without faults
  // The cases move the engine themselves; the aircraft must not answer the
  // roar by lighting it.
  host.panel().SetModelEnabled(false);
#ifndef _WIN32
  // Faults are armed before Load. The sound layer opens inside Start, as StarterInstall shows, so
  // the faults hit its device, buffers and allocations.
  if (c.failCall >= 0) StandInSoundFail(c.failCall, c.failNth);
  GaugePlatformFailLocalAlloc(c.failAlloc);
#endif
  EXPECT_TRUE(host.Load(ModulePath("mox_jetstarter")));
  if (c.partner) host.panel().RegisterPartnerVar(kStartLightVar);
  host.Start();
#ifndef _WIN32
  // The allocation fault is disarmed once Start returns, so it only reaches allocations made
  // during load and install, and the timeline itself runs without it.
  GaugePlatformFailLocalAlloc(0);
#endif
  // Power is written only after Start, once the gauge has offered the variable. Runs that stay
  // unpowered use kNoPowerWritten or PowerAt acts.
  if (c.power != kNoPowerWritten) host.panel().SetNamed(kStarterPowerVar, c.power);
  std::vector<std::string> lines = RunTimeline(host, kStarter, c.from, c.to, c.acts, c.everyWrite);
  host.Unload();
  EXPECT_TRUE(host.violations().empty()) << c.what << ": " << host.violations().front();
#ifndef _WIN32
  EXPECT_EQ(StandInSoundLiveObjects(), 0) << c.what << ": sounds left after kill";
#endif
  // Check passes both the run and the expectation through Heard, so they are compared in the same
  // form.
  return Heard(lines);
}

void Check(const StarterRun &c) { EXPECT_EQ(RunStarter(c), Heard(c.expected)) << c.what; }

// Traced: the press at 1000 clicks, lights the light, starts SPOOL and shows START. The rocker
// springs back 9 ticks later, at 1009. The roar keys at 1102, 102 ticks after the press. The
// engine passing the cut-out at 1150 clears the light, and 48 ticks later, at 1198, ROAR stops and
// DOWN plays.
const StarterRun kNormalStart = {
    "a press with power runs the start; the engine passing 8092 ends it",
    {PressAt(1000), EngineAt(1150, kEngine3SelfSustainingSpeed + 1)},
    {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1009 play CLICK", "1009 OFF",
     "1102 key LIGHT", "1102 loop ROAR", "1150 start3_light 0", "1198 stop ROAR", "1198 play DOWN"},
};

TEST(Starter, NormalStartTimeline) {
  SKIP_UNLESS_WRITES_WATCHED_BESIDE_SOUNDS();
  Check(kNormalStart);
}

TEST(Starter, StartSequenceEdges) {
  SKIP_UNLESS_WRITES_WATCHED_BESIDE_SOUNDS();
  // In the wrap case, 4294967290 + 9 is 2^32 + 3 and 4294967290 + 102 is 2^32 + 96, so the
  // deadlines land at 3 and 96. In the last case, the positional fields after expected are from,
  // to, power and partner.
  const StarterRun cases[] = {
      {"8092 itself is not above the cut-out: the roar goes on",
       {PressAt(1000), EngineAt(1150, kEngine3SelfSustainingSpeed)},
       {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1009 play CLICK", "1009 OFF",
        "1102 key LIGHT", "1102 loop ROAR"}},
      {"the deadlines follow the tick counter through its wrap",
       {PressAt(4294967290u)},
       {"4294967290 play CLICK", "4294967290 start3_light 1", "4294967290 play SPOOL", "4294967290 START",
        "3 play CLICK", "3 OFF", "96 key LIGHT", "96 loop ROAR"},
       4294967290u,
       200},
      {"engine above 8092 at load: DOWN once, 48 ticks after the first update",
       {EngineAt(1000, 9000)},
       {"1048 stop ROAR", "1048 play DOWN"}},
      {"an infinite engine speed is above 8092", {EngineAt(1000, HUGE_VAL)}, {"1048 stop ROAR", "1048 play DOWN"}},
      // Pressed once the first DOWN (7.1 s) has ended, so the second is heard.
      {"a press with the engine above 8092 re-arms the cut-out",
       {EngineAt(1000, 9000), PressAt(1200)},
       {"1048 stop ROAR", "1048 play DOWN", "1200 play CLICK", "1200 START", "1209 play CLICK", "1209 OFF",
        "1248 stop ROAR", "1248 play DOWN"}},
      {"no power: a press only clicks and flashes START",
       {PressAt(1000)},
       {"1000 play CLICK", "1000 START", "1009 play CLICK", "1009 OFF"},
       1000,
       1300,
       kNoPowerWritten},
      {"three presses between updates neither start nor abort, until a reset",
       {PressAt(1000), PressAt(1000), PressAt(1000), PressAt(1020), PowerAt(1040, 0), PowerAt(1041, 1), PressAt(1050)},
       {"1000 play CLICK", "1000 START", "1009 play CLICK", "1009 OFF", "1020 play CLICK", "1020 START",
        "1029 play CLICK", "1029 OFF", "1050 play CLICK", "1050 start3_light 1", "1050 play SPOOL", "1050 START",
        "1059 play CLICK", "1059 OFF", "1152 key LIGHT", "1152 loop ROAR"}},
      {"without a partner the light is skipped and the rest runs", kNormalStart.acts,
       Without(kNormalStart.expected, kStartLightVar), 1000, 1300, 1, false},
  };
  for (const StarterRun &c : cases) Check(c);
}

// An abort lists the click, the light going to 0 if it was lit, the ABORT key, then the stops and
// DOWN, then START. Which stops and whether DOWN plays depend on the engine speed at the press
// against 5000 and 8092.
TEST(Starter, Aborts) {
  SKIP_UNLESS_WRITES_WATCHED();
  const StarterRun cases[] = {
      {"abort during spool-up stops SPOOL, plays DOWN and cancels the roar",
       {PressAt(1000), PressAt(1050)},
       {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1009 play CLICK", "1009 OFF",
        "1050 play CLICK", "1050 start3_light 0", "1050 key ABORT", "1050 stop SPOOL", "1050 stop ROAR",
        "1050 play DOWN", "1050 START", "1059 play CLICK", "1059 OFF"}},
      {"abort at 5000 leaves SPOOL sounding, and still cancels the roar",
       {EngineAt(1000, 5000), PressAt(1000), PressAt(1050)},
       {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1009 play CLICK", "1009 OFF",
        "1050 play CLICK", "1050 start3_light 0", "1050 key ABORT", "1050 START", "1059 play CLICK", "1059 OFF"}},
      {"abort from 5000 to 8092 keeps the roar looping until an abort below 5000",
       {PressAt(1000), EngineAt(1110, kEngine3SelfSustainingSpeed), PressAt(1120), EngineAt(1200, 3000), PressAt(1200),
        PressAt(1201)},
       {"1000 play CLICK", "1000 start3_light 1",
        "1000 play SPOOL", "1000 START",
        "1009 play CLICK", "1009 OFF",
        "1102 key LIGHT",  "1102 loop ROAR",
        "1120 play CLICK", "1120 start3_light 0",
        "1120 key ABORT",  "1120 START",
        "1129 play CLICK", "1129 OFF",
        "1200 play CLICK", "1200 start3_light 1",
        "1200 play SPOOL", "1200 START",
        "1201 play CLICK", "1201 start3_light 0",
        "1201 key ABORT",  "1201 stop SPOOL",
        "1201 stop ROAR",  "1201 play DOWN",
        "1210 play CLICK", "1210 OFF"}},
      {"a NaN engine speed is neither above 8092 nor below 5000",
       {EngineAt(1000, std::nan("")), PressAt(1000), PressAt(1050)},
       {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1009 play CLICK", "1009 OFF",
        "1050 play CLICK", "1050 start3_light 0", "1050 key ABORT", "1050 START", "1059 play CLICK", "1059 OFF"}},
      {"two presses between updates abort though nothing started; the stops are still called",
       {PressAt(1000), PressAt(1000)},
       {"1000 play CLICK", "1000 key ABORT", "1000 stop SPOOL", "1000 stop ROAR", "1000 play DOWN", "1000 START",
        "1009 play CLICK", "1009 OFF"}},
      {"two presses with the engine above 8092 abort, then the cut-out re-arms",
       {EngineAt(1000, 9000), PressAt(1000), PressAt(1000)},
       {"1000 play CLICK", "1000 key ABORT", "1000 START", "1009 play CLICK", "1009 OFF", "1048 stop ROAR",
        "1048 play DOWN"}},
      {"an abort while DOWN still sounds does not restart it",
       {EngineAt(1000, 9000), EngineAt(1050, 0), PressAt(1060), PressAt(1060)},
       {"1048 stop ROAR", "1048 play DOWN", "1060 play CLICK", "1060 key ABORT", "1060 stop SPOOL", "1060 stop ROAR",
        "1060 START", "1069 play CLICK", "1069 OFF"}},
  };
  for (const StarterRun &c : cases) Check(c);
}

// The light is written in the start, reset and abort cases, on every update
// that takes one, and nowhere else; an abort writes it before its event and
// calls both stops, whether the sounds play or not.
TEST(Starter, LightWritesAndAbortOrder) {
  SKIP_UNLESS_WRITES_WATCHED();
  // Left non-const so that the loop below can set everyWrite. In the reset case, power 0 is
  // written after Start and no acts run, so each update from 1000 to 1002 writes 0.
  StarterRun cases[] = {
      {"the start rewrites 1 on every update while it lasts",
       {PressAt(1000)},
       {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1001 start3_light 1",
        "1002 start3_light 1"},
       1000,
       1002},
      {"the reset rewrites 0 on every update",
       {},
       {"1000 start3_light 0", "1001 start3_light 0", "1002 start3_light 0"},
       1000,
       1002,
       0},
      {"three presses at power 1 leave the light alone",
       {PressAt(1000), PressAt(1000), PressAt(1000)},
       {"1000 play CLICK", "1000 START"},
       1000,
       1002},
      {"an abort: light, event, both stops, DOWN; then idle writes nothing",
       {PressAt(1000), PressAt(1001)},
       {"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1001 play CLICK",
        "1001 start3_light 0", "1001 key ABORT", "1001 stop SPOOL", "1001 stop ROAR", "1001 play DOWN"},
       1000,
       1002},
  };
  for (StarterRun &c : cases) {
    // everyWrite is the last field, so setting it in each initializer would mean spelling out
    // every field before it.
    c.everyWrite = true;
    Check(c);
  }
}

// Only 1 starts and only 0 resets: a press made under any other value is
// still pending when the power comes to 1.
TEST(Starter, OnlyPowerOneStartsAndOnlyZeroResets) {
  SKIP_UNLESS_WRITES_WATCHED_BESIDE_SOUNDS();
  // Power written together with the press at 1000, and whether power 1 at 1020 then finds that
  // press still pending.
  struct Case {
    int32_t power;
    bool startsLater;
  } cases[] = {{0, false}, {2, true}, {-1, true}, {INT32_MAX, true}, {INT32_MIN + 1, true}};
  for (const Case &c : cases) {
    // expected is left empty here because it depends on the case and is built below. The run's own
    // power of 1 is written at Start and replaced at 1000.
    StarterRun run = {"power", {PowerAt(1000, c.power), PressAt(1000), PowerAt(1020, 1)}, {}, 1000, 1030};
    // Every power clicks and shows START at the press and springs back at 1009. Only a press still
    // pending adds the light and SPOOL at 1020.
    std::vector<std::string> expected = {"1000 play CLICK", "1000 START", "1009 play CLICK", "1009 OFF"};
    if (c.startsLater) {
      for (const char *line : {"1020 start3_light 1", "1020 play SPOOL"}) expected.push_back(line);
    }
    EXPECT_EQ(RunStarter(run), Heard(expected)) << "power " << c.power;
  }
}

// The stand-in DirectSound's faults are native only.
#ifndef _WIN32
TEST(Starter, WithoutSoundEverythingElseRunsTheSame) {
  SKIP_UNLESS_WRITES_WATCHED();
  // Each fault run keeps the normal timeline and expects it with only the sound lines removed,
  // through Silent or Without.
  StarterRun noDevice = kNormalStart;
  noDevice.what = "no sound device";
  noDevice.failCall = kSoundCallCreate;
  noDevice.failNth = -1;
  noDevice.expected = Silent(kNormalStart.expected);
  Check(noDevice);

  // Copies noDevice, so failNth stays -1 for the cooperative-level fault as well.
  StarterRun refused = noDevice;
  refused.what = "the device refuses the cooperative level";
  refused.failCall = kSoundCallCooperativeLevel;
  Check(refused);

  StarterRun noSpool = kNormalStart;
  noSpool.what = "SPOOL (the second buffer made) is missing";
  noSpool.failCall = kSoundCallCreateBuffer;
  noSpool.failNth = 2;
  noSpool.expected = Without(kNormalStart.expected, "play SPOOL");
  Check(noSpool);

  // The layer allocates one block per sound, in table order.
  StarterRun noRoar = kNormalStart;
  noRoar.what = "ROAR (the third sound) has no sound at all";
  noRoar.failAlloc = 3;
  noRoar.expected = Without(kNormalStart.expected, " ROAR");
  Check(noRoar);
}
#endif

// Each test gets the starter loaded, the light partner registered and the gauge started; TearDown
// then requires that the host saw no violations.
class StarterGauge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Load(ModulePath("mox_jetstarter"))) << host.violations().front();
    host.panel().RegisterPartnerVar(kStartLightVar);
    host.Start();
  }
  void TearDown() override { EXPECT_TRUE(host.violations().empty()) << host.violations().front(); }

  HostedGauge host;
};

TEST_F(StarterGauge, DeclaresTheRockerHiddenAtStart) { ExpectRockerDeclaration(host); }

TEST_F(StarterGauge, TheWholeRockerTakesTheClickAndTheHandlerAnswersZero) { ExpectWholeRockerClickable(host); }

// Install, a single update and Kill each make a fixed sequence of host calls. An update reads two
// variables before it updates the elements.
TEST_F(StarterGauge, RoutinesCallTheHostInTheirOrder) {
  EXPECT_EQ(host.CallNames(),
            (std::vector<std::string>{"ElementsQuery", "ElementsInstall", "MouseInstall", "MouseRegister",
                                      "RegisterNamedVar", "ElementsInitialize", "BindNamedVar"}));
#ifndef _WIN32
  EXPECT_GT(StandInSoundLiveObjects(), 0);
#endif
  host.panel().ClearLog();
  host.Update();
  EXPECT_EQ(host.CallNames(), (std::vector<std::string>{"ReadVar", "ReadVar", "ElementsUpdate"}));
  host.panel().ClearLog();
  host.Kill();
  EXPECT_EQ(host.CallNames(), (std::vector<std::string>{"ElementsKill", "MouseUnregister", "UnregisterNamedVar"}));
#ifndef _WIN32
  EXPECT_EQ(StandInSoundLiveObjects(), 0);
#endif
  // Kill unregisters the power variable, so afterwards the panel holds no value under its name.
  EXPECT_EQ(host.panel().Named(kStarterPowerVar), std::nullopt);
}

/* The host's services with two of them wrapped: each notes how far the
 * sound layer had opened when the gauge called it. */
PanelServices *hostServices;
struct SoundSoFar {
  uint32_t devices, buffers;
  bool operator==(const SoundSoFar &o) const { return devices == o.devices && buffers == o.buffers; }
};
// Set by the wrappers below. Because the wrappers are plain function pointers in a service table
// and cannot capture, they reach the host's services through the global hostServices.
SoundSoFar atMouseRegister, atRegisterNamedVar;
SoundSoFar SoundNow() { return {standin::SoundCalls(standin::kCreate), standin::SoundCalls(standin::kCreateBuffer)}; }
int32_t GAUGE_CALL NotingMouseRegister(MouseRect *list, GaugeHeader *header) {
  atMouseRegister = SoundNow();
  return hostServices->MouseRegister(list, header);
}
int32_t GAUGE_CALL NotingRegisterNamedVar(void *storage, int32_t type, const char *name) {
  atRegisterNamedVar = SoundNow();
  return hostServices->RegisterNamedVar(storage, type, name);
}

// Install takes the mouse first, then opens the sounds, and only then offers
// "startvolts3_on" to the panel: a partner that writes power at once finds
// a starter whose sounds are ready.
TEST(StarterInstall, OpensItsSoundsBetweenTheMouseAndItsPowerVariable) {
  if (!standin::Available())
    GTEST_SKIP() << "the real DirectSound does not say when the sound layer opens; the stand-in counts its calls";
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("mox_jetstarter"))) << host.violations().front();
  host.panel().RegisterPartnerVar(kStartLightVar);
  // Entry 0 of the import table is the services table the gauge calls. It is swapped for a copy
  // holding the two noting wrappers only for Start, then restored, so Unload goes straight to the
  // host's services.
  hostServices = static_cast<PanelServices *>(host.importTable()->entries[0].table);
  static PanelServices noting;
  noting = *hostServices;
  noting.MouseRegister = NotingMouseRegister;
  noting.RegisterNamedVar = NotingRegisterNamedVar;
  host.importTable()->entries[0].table = &noting;
  host.Start();
  host.importTable()->entries[0].table = hostServices;
  EXPECT_EQ(atMouseRegister, (SoundSoFar{0, 0})) << "the sound layer opened before the mouse was taken";
  // One device and four buffers, one for each of CLICK, SPOOL, ROAR and DOWN, must all exist
  // before the power variable is offered.
  EXPECT_EQ(atRegisterNamedVar, (SoundSoFar{1, 4}))
      << "the power variable was offered before the device and its four sounds were made";
  host.Unload();
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

}  // namespace
