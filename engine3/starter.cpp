/* starter.cpp - the engine-3 starter: a rocker that springs back from START to
 * OFF, and the timed start it runs (spool-up, roar loop, spool-down) with its
 * key events and the start light. */
#include "deadline.h"
#include "frame.h"
#include "sound_layer.h"

namespace {

const uint32_t kReleaseDelay = 9;     // ticks until the rocker springs back
const uint32_t kRoarDelay = 102;      // ticks from the start to the roar
const uint32_t kSpoolDownDelay = 48;  // ticks from the cut-out to "DOWN"
/* Below this speed an abort also winds the starter's sounds down. */
const double kAbortWindDownSpeed = 5000.0;

}  // namespace

extern "C" {
static int32_t GAUGE_CALL OnStarterPress(int32_t, int32_t);
GAUGE_ROUTINE_PROTOTYPES(Starter)
}

/* ---- Declaration, in the order the host walks it ----------------------- */

extern GaugeHeader starterHeader;

/* The rocker pressed to START, over the whole face; hidden while at OFF. */
static IconElement StarterStartImage = {
    {kIconKind, 8192, 0, 0, 0, 0, 0, 0, &starterHeader, nullptr, nullptr, nullptr, kHiddenBit | 0x3, 0, 0},
    GAUGE_VAR(0),
    nullptr,
    {0, 0, 0, 0, 0},
    2,
    {0, 0, 0, 0},
};

static GaugeElement *starterFaceChildren[] = {&StarterStartImage.head, nullptr};

/* The rocker at OFF: blank top, START, and the large OFF segment. */
static StaticImageElement StarterFace = {
    {kStaticImageKind, 4096, 0, 0, 0, 0, 0, 0, &starterHeader, nullptr, starterFaceChildren, nullptr, 0x1, 0, 0},
    nullptr,
    {0, 0, 0, 0},
};

static GaugeElement *starterElements[] = {&StarterFace.head, nullptr};

static MouseRect starterMouseRects[] = {
    GAUGE_MOUSE_PARENT(0),
    GAUGE_MOUSE_AREA(0, 0, 56, 94, kCursorPush, kMouseLeftClick, OnStarterPress),
    GAUGE_MOUSE_END,
};

GAUGE_HEADER(starterHeader, Starter, "MOX Jet Engine 3 Starter", starterElements, 57);

GAUGE_LINKAGE(starterHeader, ModuleNothing, ModuleNothing);

static GaugeElement *const root = &StarterFace.head;

static SoundEntry clickSound = {"CLICK", nullptr};
static SoundEntry spoolSound = {"SPOOL", nullptr};
static SoundEntry roarSound = {"ROAR", nullptr};
static SoundEntry downSound = {"DOWN", nullptr};
static SoundEntry *starterSounds[] = {&clickSound, &spoolSound, &roarSound, &downSound, nullptr};

static ModuleVar engineVar = GAUGE_VAR(kTokenEngine3Speed);
static ModuleVar tickVar = GAUGE_VAR(kTokenTick);
/* Bound to "start3_light", which another gauge registers; never read. */
static ModuleVar startLightVar = GAUGE_VAR(0);

/* "startvolts3_on": other gauges write it. 1 power on, 0 off, else neither. */
static int32_t startVoltsOn = 0;

/* ---- Starter state ------------------------------------------------------ */

static int32_t pressCount = 0;  // presses since the last reset
static Deadline releaseTick = kNoDeadline;
static Deadline roarTick = kNoDeadline;
static Deadline spoolDownTick = kNoDeadline;
static int32_t spoolStarted = 0;
static int32_t roarStarted = 0;
static int32_t cutoutLatch = 0;  // engine seen above the cut-out since the last press

/* ---- Handler and update steps ------------------------------------------ */

static void ShowStart(int shown) {
  if (shown)
    StarterStartImage.head.imageFlags &= ~kHiddenBit;
  else
    StarterStartImage.head.imageFlags |= kHiddenBit;
}

static void WriteStartLight(int32_t on) {
  if (startLightVar.storage) *static_cast<int32_t *>(startLightVar.storage) = on;
}

static int32_t GAUGE_CALL OnStarterPress(int32_t, int32_t) {
  Panel()->ReadVar(&tickVar);
  releaseTick = DeadlineAfter(tickVar.v.value, kReleaseDelay);
  SoundEntryPlay(&clickSound, 0);
  ShowStart(1);
  // From 3 on every count acts alike, so stopping short of overflow changes
  // nothing a pilot can see.
  if (pressCount < 0x7FFFFFFF) ++pressCount;
  cutoutLatch = 0;
  return 0;
}

static void StarterPresses(double engine, double tick) {
  if (pressCount == 2) {
    pressCount = 0;
    WriteStartLight(0);
    Panel()->SendKeyEvent(kEngine3AbortEvent, 0);
    // The aborted press must not bring the roar in later.
    roarTick = kNoDeadline;
    if (startVoltsOn == 1 && engine < kAbortWindDownSpeed) {
      SoundEntryStop(&spoolSound);
      SoundEntryStop(&roarSound);
      SoundEntryPlay(&downSound, 0);
    }
  } else if (startVoltsOn == 0 || engine > kEngine3SelfSustainingSpeed) {
    pressCount = 0;
    WriteStartLight(0);
  } else if (startVoltsOn == 1 && pressCount == 1) {
    WriteStartLight(1);
    if (!spoolStarted) {
      roarTick = DeadlineAfter(tick, kRoarDelay);
      SoundEntryPlay(&spoolSound, 0);
      spoolStarted = 1;
    }
  }
}

static void GAUGE_CALL StarterUpdate(void) {
  Panel()->ReadVar(&engineVar);
  Panel()->ReadVar(&tickVar);
  const double engine = engineVar.v.value;
  const double tick = tickVar.v.value;

  if (DeadlineFires(releaseTick, tick)) {
    SoundEntryPlay(&clickSound, 0);
    releaseTick = kNoDeadline;
    ShowStart(0);
  }
  if (DeadlineFires(roarTick, tick) && !roarStarted) {
    roarTick = kNoDeadline;
    Panel()->SendKeyEvent(kEngine3LightEvent, 0);
    SoundEntryPlay(&roarSound, kDsbPlayLooping);
    roarStarted = 1;
  }
  StarterPresses(engine, tick);
  if (pressCount == 0) {
    spoolStarted = 0;
    roarStarted = 0;
  }
  if (engine > kEngine3SelfSustainingSpeed && !cutoutLatch) {
    spoolDownTick = DeadlineAfter(tick, kSpoolDownDelay);
    cutoutLatch = 1;
  }
  if (DeadlineFires(spoolDownTick, tick)) {
    SoundEntryStop(&roarSound);
    SoundEntryPlay(&downSound, 0);
    spoolDownTick = kNoDeadline;
  }
  FrameUpdate(root);
}

/* ---- The seven routines ------------------------------------------------ */

GAUGE_PLAIN_QUERY(Starter, root)

static void GAUGE_CALL StarterInstall(void *resourceModule) {
  FrameInstall(root, &starterHeader, starterMouseRects, resourceModule);
  SoundLayerOpen(starterSounds, resourceModule);
  Panel()->RegisterNamedVar(&startVoltsOn, kNamedVarType32, kStarterPowerVar);
}

static void GAUGE_CALL StarterInitialize(void) {
  FrameInitialize(root);
  Panel()->BindNamedVar(&startLightVar, kStartLightVar);
}

GAUGE_PLAIN_GENERATE(Starter, root)
GAUGE_PLAIN_DRAW(Starter, root)

/* The elements go before the mouse list here, unlike the plain frame. */
static void GAUGE_CALL StarterKill(void) {
  Panel()->ElementsKill(root);
  Panel()->MouseUnregister(starterMouseRects, &starterHeader);
  SoundLayerClose(starterSounds);
  Panel()->UnregisterNamedVar(kStarterPowerVar);
}
