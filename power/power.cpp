/* power.cpp - the engine-3 power panel, partner of the starter and the fuel
 * pump: a rocker that powers their circuits, and the three annunciators they
 * report to (START, PUMP OK, PUMP). It owns the lights' names and writes the
 * power names that the two switches own. */
#include "frame.h"

extern "C" {
static int32_t GAUGE_CALL OnPowerSwitchPress(int32_t, int32_t);
GAUGE_ROUTINE_PROTOTYPES(Power)
}

/* ---- Declaration, in the order the host walks it ----------------------- */

extern GaugeHeader powerHeader;

/* An image over the face, hidden at load: the gauge shows it while what it
 * stands for is on. */
#define POWER_IMAGE(bitmap, x, y)                                                                                \
  {                                                                                                              \
    GAUGE_HEAD(kIconKind, bitmap, x, y, powerHeader, nullptr, nullptr, kHiddenBit | 0x3), GAUGE_VAR(0), nullptr, \
        {0, 0, 0, 0, 0}, 2, {0, 0, 0, 0},                                                                        \
  }

/* The rocker pressed to ON, over its well. */
static IconElement PowerOnImage = POWER_IMAGE(8192, 40, 38);
/* Each lit lens over its dark one on the face. */
static IconElement StartLightImage = POWER_IMAGE(8194, 5, 8);
static IconElement PumpOkLightImage = POWER_IMAGE(8196, 43, 8);
static IconElement PumpLightImage = POWER_IMAGE(8198, 81, 8);

#undef POWER_IMAGE

static GaugeElement *powerFaceChildren[] = {&PowerOnImage.head, &StartLightImage.head, &PumpOkLightImage.head,
                                            &PumpLightImage.head, nullptr};

/* Three dark lenses over the rocker at OFF, labelled ENG 3 and POWER. */
static StaticImageElement PowerFace = {
    {kStaticImageKind, 4096, 0, 0, 0, 0, 0, 0, &powerHeader, nullptr, powerFaceChildren, nullptr, 0x1, 0, 0},
    nullptr,
    {0, 0, 0, 0},
};

static GaugeElement *powerElements[] = {&PowerFace.head, nullptr};

/* The rocker's well; the lights take no clicks. */
static MouseRect powerMouseRects[] = {
    GAUGE_MOUSE_PARENT(0),
    GAUGE_MOUSE_AREA(40, 38, 40, 76, kCursorPush, kMouseLeftClick, OnPowerSwitchPress),
    GAUGE_MOUSE_END,
};

GAUGE_HEADER(powerHeader, Power, "engine3_power", powerElements, 57);

GAUGE_LINKAGE(powerHeader, ModuleNothing, ModuleNothing);

static GaugeElement *const root = &PowerFace.head;

/* The lights' names: the starter writes "start3_light", the pump
 * "pump3_ok" and "pump3_light". A light is lit only while its value is 1. */
static int32_t startLight = 0;
static int32_t pumpOk = 0;
static int32_t pumpLight = 0;

/* Bound to the power names that the starter and the pump register. */
static ModuleVar startVoltsVar = GAUGE_VAR(0);
static ModuleVar voltsVar = GAUGE_VAR(0);

/* ---- Power state -------------------------------------------------------- */

static int32_t switchOn = 0;

/* ---- Handler and update ------------------------------------------------- */

static void ShowWhile(IconElement *image, int shown) {
  if (shown)
    image->head.imageFlags &= ~kHiddenBit;
  else
    image->head.imageFlags |= kHiddenBit;
}

/* Bound afresh at every update: a switch loaded after this gauge is found
 * at its first update, and one killed before it is dropped instead of being
 * written through a stale address. */
static void WritePower(ModuleVar *var, const char *name) {
  Panel()->BindNamedVar(var, name);
  if (var->storage) *static_cast<int32_t *>(var->storage) = switchOn;
}

static int32_t GAUGE_CALL OnPowerSwitchPress(int32_t, int32_t) {
  switchOn = !switchOn;
  ShowWhile(&PowerOnImage, switchOn);
  return 0;
}

static void GAUGE_CALL PowerUpdate(void) {
  WritePower(&startVoltsVar, kStarterPowerVar);
  WritePower(&voltsVar, kPumpPowerVar);
  ShowWhile(&StartLightImage, startLight == 1);
  ShowWhile(&PumpOkLightImage, pumpOk == 1);
  ShowWhile(&PumpLightImage, pumpLight == 1);
  FrameUpdate(root);
}

/* ---- The seven routines ------------------------------------------------ */

GAUGE_PLAIN_QUERY(Power, root)

/* The lights are registered at install, before any gauge initializes: the
 * starter and the pump bind them once, in their initialize. */
static void GAUGE_CALL PowerInstall(void *resourceModule) {
  FrameInstall(root, &powerHeader, powerMouseRects, resourceModule);
  Panel()->RegisterNamedVar(&startLight, kNamedVarType32, kStartLightVar);
  Panel()->RegisterNamedVar(&pumpOk, kNamedVarType32, kPumpOkLightVar);
  Panel()->RegisterNamedVar(&pumpLight, kNamedVarType32, kPumpLightVar);
}

GAUGE_PLAIN_INITIALIZE(Power, root)
GAUGE_PLAIN_GENERATE(Power, root)
GAUGE_PLAIN_DRAW(Power, root)

static void GAUGE_CALL PowerKill(void) {
  FrameKill(root, &powerHeader, powerMouseRects);
  Panel()->UnregisterNamedVar(kStartLightVar);
  Panel()->UnregisterNamedVar(kPumpOkLightVar);
  Panel()->UnregisterNamedVar(kPumpLightVar);
}
