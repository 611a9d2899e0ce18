/* avmaster.cpp - the avionics master plate: one push button that shows or
 * hides panel window 50. The button's picture never changes. */
#include "frame.h"

namespace {

const int32_t kAvionicsHelpId = 0xA307;

}  // namespace

extern "C" {
static double GAUGE_CALL AvionicsMasterButtonValue(ModuleVar *var);
static int32_t GAUGE_CALL OnAvionicsMasterPress(int32_t, int32_t);
GAUGE_ROUTINE_PROTOTYPES(AvionicsMaster)
static void GAUGE_CALL AvionicsMasterModuleInit(void);
static void GAUGE_CALL AvionicsMasterModuleDeinit(void);
}

/* ---- Declaration, in the order the host walks it ----------------------- */

extern GaugeHeader avionicsMasterHeader;

static const FailureRecord avionicsMasterFailures[] = {{2, 0, 0}, {0, 0, 0}};

static IconElement AvionicsMasterButton = {
    {kIconKind, 8192, 11, 35, 0, 0, 0, 0, &avionicsMasterHeader, nullptr, nullptr, avionicsMasterFailures, 0x2, 0, 0},
    GAUGE_VAR(0),
    AvionicsMasterButtonValue,
    {0, 0, 0, 0, 0},
    2,
    {0, 0, 0, 0},
};

static GaugeElement *avionicsMasterFaceChildren[] = {&AvionicsMasterButton.head, nullptr};

static StaticImageElement AvionicsMasterFace = {
    {kStaticImageKind, 4096, 0, 0, 0, 0, 0, 0, &avionicsMasterHeader, nullptr, avionicsMasterFaceChildren, nullptr, 0x1,
     0, 0},
    nullptr,
    {0, 0, 0, 0},
};

static GaugeElement *avionicsMasterElements[] = {&AvionicsMasterFace.head, nullptr};

static MouseRect avionicsMasterMouseRects[] = {
    GAUGE_MOUSE_PARENT(kAvionicsHelpId),
    GAUGE_MOUSE_AREA(11, 35, 27, 27, kCursorPush, kMouseLeftClick, OnAvionicsMasterPress),
    GAUGE_MOUSE_END,
};

GAUGE_HEADER(avionicsMasterHeader, AvionicsMaster, "Vantor.avmaster.gau", avionicsMasterElements, 57);

GAUGE_LINKAGE(avionicsMasterHeader, AvionicsMasterModuleInit, AvionicsMasterModuleDeinit);

/* ---- Callback and handler ---------------------------------------------- */

/* The button always shows its lit face, whatever the window's state. */
static double GAUGE_CALL AvionicsMasterButtonValue(ModuleVar *) { return 0.0; }

static int32_t GAUGE_CALL OnAvionicsMasterPress(int32_t, int32_t) {
  return Panel()->TogglePanelWindow(kAvionicsWindowIdent);
}

/* ---- The seven routines ------------------------------------------------ */

static GaugeElement *const root = &AvionicsMasterFace.head;

GAUGE_PLAIN_ROUTINES(AvionicsMaster, root, avionicsMasterHeader, avionicsMasterMouseRects)

/* Two distinct functions that do nothing: this module's init and deinit. */
static void GAUGE_CALL AvionicsMasterModuleInit(void) {}
static void GAUGE_CALL AvionicsMasterModuleDeinit(void) {}
