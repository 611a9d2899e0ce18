/* panel_services.h - the host's services table, as modules call it.
 *
 * The host writes the address of its PanelServices table into the module's
 * ImportTable entry 0x0F at load. Each operation sits at a fixed byte offset
 * (32-bit build) and follows GAUGE_CALL. The slots before 0x60 and the one at
 * 0x78 are the host's own; modules never call them. Modules ignore every
 * result except TogglePanelWindow's, which the avionics master passes on.
 */
#ifndef GAUGE_FRAME_PANEL_SERVICES_H
#define GAUGE_FRAME_PANEL_SERVICES_H

#include "gauge.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Type code of a 32-bit named variable for RegisterNamedVar. */
#define kNamedVarType32 19

typedef struct PanelServices {
  void *hostSlots[24]; /* 0x00..0x5C [host] */

  /* 0x60 nothing the module relies on. */
  int32_t(GAUGE_CALL *ElementsQuery)(GaugeElement *root);
  /* 0x64 loads the bitmaps the elements name from the resource module and
   * fills the host-owned fields; on return the root's image field is set. */
  int32_t(GAUGE_CALL *ElementsInstall)(GaugeElement *root, void *resourceModule);
  /* 0x68 */
  int32_t(GAUGE_CALL *ElementsInitialize)(GaugeElement *root);
  /* 0x6C refreshes the source variables and calls the callbacks: an element's
   * source-variable callbacks before its string callback. */
  int32_t(GAUGE_CALL *ElementsUpdate)(GaugeElement *root);
  /* 0x70 */
  int32_t(GAUGE_CALL *ElementsGenerate)(GaugeElement *root, uint32_t word);
  /* 0x74 draws the elements that are not hidden. */
  int32_t(GAUGE_CALL *ElementsPlot)(GaugeElement *root);
  void *hostSlot78; /* 0x78 [host] */
  /* 0x7C releases what install took. */
  int32_t(GAUGE_CALL *ElementsKill)(GaugeElement *root);
  /* 0x80 `size` is the address of the root image's ImageSize. */
  int32_t(GAUGE_CALL *MouseInstall)(MouseRect *list, GaugeHeader *header, const ImageSize *size);
  /* 0x84 from now on an event named by a child's flags, in its box, calls
   * its handler. */
  int32_t(GAUGE_CALL *MouseRegister)(MouseRect *list, GaugeHeader *header);
  /* 0x88 no handler of the list runs any more. */
  int32_t(GAUGE_CALL *MouseUnregister)(MouseRect *list, GaugeHeader *header);
  /* 0x8C shows or hides, in turn, the panel window. */
  int32_t(GAUGE_CALL *TogglePanelWindow)(int32_t windowId);
  /* 0x90 the simulator performs the event. */
  int32_t(GAUGE_CALL *SendKeyEvent)(uint32_t eventId, uint32_t value);
  /* 0x94 gauges that bind `name` write the module's 32-bit variable. The
   * module owns the storage until it unregisters the name. */
  int32_t(GAUGE_CALL *RegisterNamedVar)(void *storage, int32_t type, const char *name);
  /* 0x98 readies a standalone record for ReadVar. */
  int32_t(GAUGE_CALL *BindTokenVar)(ModuleVar *var);
  /* 0x9C sets var->storage to the named storage, or null if unregistered. */
  int32_t(GAUGE_CALL *BindNamedVar)(ModuleVar *var, const char *name);
  /* 0xA0 var's value field then holds the current value. */
  int32_t(GAUGE_CALL *ReadVar)(ModuleVar *var);
  /* 0xA4 the name is withdrawn. */
  int32_t(GAUGE_CALL *UnregisterNamedVar)(const char *name);
} PanelServices;

/* The operations modules call, in table order, with their byte offsets in
 * the 32-bit build: the one list a host walks to serve them all. */
#define GAUGE_PANEL_SERVICES(X) \
  X(ElementsQuery, 0x60)        \
  X(ElementsInstall, 0x64)      \
  X(ElementsInitialize, 0x68)   \
  X(ElementsUpdate, 0x6C)       \
  X(ElementsGenerate, 0x70)     \
  X(ElementsPlot, 0x74)         \
  X(ElementsKill, 0x7C)         \
  X(MouseInstall, 0x80)         \
  X(MouseRegister, 0x84)        \
  X(MouseUnregister, 0x88)      \
  X(TogglePanelWindow, 0x8C)    \
  X(SendKeyEvent, 0x90)         \
  X(RegisterNamedVar, 0x94)     \
  X(BindTokenVar, 0x98)         \
  X(BindNamedVar, 0x9C)         \
  X(ReadVar, 0xA0)              \
  X(UnregisterNamedVar, 0xA4)

#if GAUGE_LAYOUT_32
#ifdef __cplusplus
#define GAUGE_OP_AT(field, off) static_assert(offsetof(PanelServices, field) == (off), #field);
#else
#define GAUGE_OP_AT(field, off) _Static_assert(offsetof(PanelServices, field) == (off), #field);
#endif
GAUGE_PANEL_SERVICES(GAUGE_OP_AT)
#undef GAUGE_OP_AT
#endif

#ifdef __cplusplus
}
#endif

#endif
