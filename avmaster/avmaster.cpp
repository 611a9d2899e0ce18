/* avmaster.cpp - the avionics master plate: one push button that shows or
 * hides panel window 50. The button's picture never changes. */
#include "frame.h"

namespace {

const int32_t kAvionicsWindow = 50;
const int32_t kAvionicsHelpId = 0xA307;

}  // namespace

extern "C" {
static double GAUGE_CALL AvionicsMasterButtonValue(ModuleVar *var);
static int32_t GAUGE_CALL OnAvionicsMasterPress(int32_t, int32_t);
static void GAUGE_CALL AvionicsMasterQuery(void);
static void GAUGE_CALL AvionicsMasterInstall(void *resourceModule);
static void GAUGE_CALL AvionicsMasterInitialize(void);
static void GAUGE_CALL AvionicsMasterUpdate(void);
static void GAUGE_CALL AvionicsMasterGenerate(uint32_t word);
static void GAUGE_CALL AvionicsMasterDraw(void);
static void GAUGE_CALL AvionicsMasterKill(void);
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

GaugeHeader avionicsMasterHeader = {
    kHeaderVersion,
    "Vantor.avmaster.gau",
    avionicsMasterElements,
    AvionicsMasterQuery,
    AvionicsMasterInstall,
    AvionicsMasterInitialize,
    AvionicsMasterUpdate,
    AvionicsMasterGenerate,
    AvionicsMasterDraw,
    AvionicsMasterKill,
    0,
    57,
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

GaugeLinkage Linkage = {
    kModuleId, AvionicsMasterModuleInit, AvionicsMasterModuleDeinit, 0, 0, 0, {&avionicsMasterHeader, nullptr},
};

/* ---- Callback and handler ---------------------------------------------- */

/* The button always shows its lit face, whatever the window's state. */
static double GAUGE_CALL AvionicsMasterButtonValue(ModuleVar *) { return 0.0; }

static int32_t GAUGE_CALL OnAvionicsMasterPress(int32_t, int32_t) {
  return Panel()->TogglePanelWindow(kAvionicsWindow);
}

/* ---- The seven routines ------------------------------------------------ */

static GaugeElement *const root = &AvionicsMasterFace.head;

static void GAUGE_CALL AvionicsMasterQuery(void) { FrameQuery(root); }
static void GAUGE_CALL AvionicsMasterInstall(void *resourceModule) {
  FrameInstall(root, &avionicsMasterHeader, avionicsMasterMouseRects, resourceModule);
}
static void GAUGE_CALL AvionicsMasterInitialize(void) { FrameInitialize(root); }
static void GAUGE_CALL AvionicsMasterUpdate(void) { FrameUpdate(root); }
static void GAUGE_CALL AvionicsMasterGenerate(uint32_t word) { FrameGenerate(root, word); }
static void GAUGE_CALL AvionicsMasterDraw(void) { FrameDraw(root); }
static void GAUGE_CALL AvionicsMasterKill(void) { FrameKill(root, &avionicsMasterHeader, avionicsMasterMouseRects); }

/* Two distinct functions that do nothing: this module's init and deinit. */
static void GAUGE_CALL AvionicsMasterModuleInit(void) {}
static void GAUGE_CALL AvionicsMasterModuleDeinit(void) {}
