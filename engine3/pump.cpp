/* pump.cpp - the engine-3 fuel pump: a rocker that toggles between OFF and ON,
 * reports the running pump to the panel, and winds down audibly once the
 * engine has run down with the pump off. */
#include "deadline.h"
#include "frame.h"
#include "sound_layer.h"

namespace {

const uint32_t kSpoolDownDelay = 48;  // ticks after the engine is last seen running

}  // namespace

extern "C" {
static int32_t GAUGE_CALL OnPumpSwitchPress(int32_t, int32_t);
GAUGE_ROUTINE_PROTOTYPES(Pump)
}

/* ---- Declaration, in the order the host walks it ----------------------- */

extern GaugeHeader pumpHeader;

/* The rocker pressed to ON, over the whole face; hidden while at OFF. */
static IconElement PumpOnImage = {
    {kIconKind, 8192, 0, 0, 0, 0, 0, 0, &pumpHeader, nullptr, nullptr, nullptr, kHiddenBit | 0x3, 0, 0},
    GAUGE_VAR(0),
    nullptr,
    {0, 0, 0, 0, 0},
    2,
    {0, 0, 0, 0},
};

static GaugeElement *pumpFaceChildren[] = {&PumpOnImage.head, nullptr};

/* The rocker at OFF: blank top, ON, and the large OFF segment. */
static StaticImageElement PumpFace = {
    {kStaticImageKind, 4096, 0, 0, 0, 0, 0, 0, &pumpHeader, nullptr, pumpFaceChildren, nullptr, 0x1, 0, 0},
    nullptr,
    {0, 0, 0, 0},
};

static GaugeElement *pumpElements[] = {&PumpFace.head, nullptr};

static MouseRect pumpMouseRects[] = {
    GAUGE_MOUSE_PARENT(0),
    GAUGE_MOUSE_AREA(0, 0, 56, 94, kCursorPush, kMouseLeftClick, OnPumpSwitchPress),
    GAUGE_MOUSE_END,
};

GAUGE_HEADER(pumpHeader, Pump, "MOX Jet Engine 3 Fuel Pump", pumpElements, 57);

GAUGE_LINKAGE(pumpHeader, ModuleNothing, ModuleNothing);

static GaugeElement *const root = &PumpFace.head;

/* This module's "DOWN" is the faded-in recording. */
static SoundEntry clickSound = {"CLICK", nullptr};
static SoundEntry downSound = {"DOWN", nullptr};
static SoundEntry *pumpSounds[] = {&clickSound, &downSound, nullptr};

static ModuleVar engineVar = GAUGE_VAR(kTokenEngine3Speed);
static ModuleVar tickVar = GAUGE_VAR(kTokenTick);
/* Bound to "pump3_ok" and "pump3_light", which another gauge registers. */
static ModuleVar pumpOkVar = GAUGE_VAR(0);
static ModuleVar pumpLightVar = GAUGE_VAR(0);

/* "volts3_on": other gauges write it; only 1 counts as pump power. */
static int32_t voltsOn = 0;

/* ---- Pump state --------------------------------------------------------- */

static int32_t switchOn = 0;
static Deadline downTick = kNoDeadline;

/* ---- Handler and update ------------------------------------------------- */

static void WriteOutput(ModuleVar *var, int32_t value) {
  if (var->storage) *static_cast<int32_t *>(var->storage) = value;
}

static int32_t GAUGE_CALL OnPumpSwitchPress(int32_t, int32_t) {
  SoundEntryPlay(&clickSound, 0);
  if (switchOn == 0) {
    switchOn = 1;
    PumpOnImage.head.imageFlags &= ~kHiddenBit;
  } else {
    switchOn = 0;
    PumpOnImage.head.imageFlags |= kHiddenBit;
  }
  return 0;
}

static void GAUGE_CALL PumpUpdate(void) {
  Panel()->ReadVar(&engineVar);
  Panel()->ReadVar(&tickVar);
  const double tick = tickVar.v.value;

  if (voltsOn == 1 && switchOn == 1) {
    // Running: the spool-down deadline waits untouched until the pump stops.
    WriteOutput(&pumpOkVar, 1);
    WriteOutput(&pumpLightVar, 1);
  } else {
    WriteOutput(&pumpOkVar, 0);
    WriteOutput(&pumpLightVar, 0);
    Panel()->SendKeyEvent(kEngine3NoPumpEvent, 0);
    // Pushed forward on every such update, so it trails the engine.
    if (engineVar.v.value > kEngine3SelfSustainingSpeed) downTick = DeadlineAfter(tick, kSpoolDownDelay);
    if (DeadlineFires(downTick, tick)) {
      SoundEntryPlay(&downSound, 0);
      downTick = kNoDeadline;
    }
  }
  FrameUpdate(root);
}

/* ---- The seven routines ------------------------------------------------ */

GAUGE_PLAIN_QUERY(Pump, root)

static void GAUGE_CALL PumpInstall(void *resourceModule) {
  FrameInstall(root, &pumpHeader, pumpMouseRects, resourceModule);
  SoundLayerOpen(pumpSounds, resourceModule);
  Panel()->RegisterNamedVar(&voltsOn, kNamedVarType32, kPumpPowerVar);
}

static void GAUGE_CALL PumpInitialize(void) {
  FrameInitialize(root);
  Panel()->BindNamedVar(&pumpOkVar, kPumpOkLightVar);
  Panel()->BindNamedVar(&pumpLightVar, kPumpLightVar);
}

GAUGE_PLAIN_GENERATE(Pump, root)
GAUGE_PLAIN_DRAW(Pump, root)

/* The elements go before the mouse list here, unlike the plain frame. */
static void GAUGE_CALL PumpKill(void) {
  Panel()->ElementsKill(root);
  Panel()->MouseUnregister(pumpMouseRects, &pumpHeader);
  SoundLayerClose(pumpSounds);
  Panel()->UnregisterNamedVar(kPumpPowerVar);
}
