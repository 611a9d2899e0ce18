/* frame.h - what every gauge module shares: the exported ImportTable, the
 * route to the host's services, and the plain forwarding of the seven gauge
 * routines, which each gauge calls from its own routines.
 */
#ifndef GAUGE_FRAME_FRAME_H
#define GAUGE_FRAME_FRAME_H

#include "contract.h"
#include "declare.h"
#include "gauge.h"
#include "named_vars.h"
#include "panel_services.h"
#include "sim_events.h"
#include "sim_tokens.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Exported. The host writes its PanelServices address into entry 0x0F. */
GAUGE_EXPORT extern GaugeImportTable ImportTable;
/* Exported; each gauge defines it with its own init/deinit and header. */
GAUGE_EXPORT extern GaugeLinkage Linkage;

/* The one function that serves as module init and deinit in gauges that
 * need no distinct pair: both do nothing. */
void GAUGE_CALL ModuleNothing(void);

#ifdef __cplusplus
}
#endif

/* The host's table as the host last wrote it. Read afresh at every call: the
 * module keeps no copy, so it follows whatever address the host wrote last. */
static inline PanelServices *Panel(void) { return (PanelServices *)(*(void *volatile *)&ImportTable.entries[0].table); }

/* The address of the root image's size: the word in the root's image field
 * plus 4. Valid only after ElementsInstall has filled that field. */
static inline const ImageSize *RootImageSize(GaugeElement *root) {
  return (const ImageSize *)((const char *)((StaticImageElement *)root)->image + 4);
}

/* Plain forwarding of the routines. A gauge's own routine calls these and
 * adds its own steps before or after. */
void FrameQuery(GaugeElement *root);
void FrameInstall(GaugeElement *root, GaugeHeader *header, MouseRect *mouse, void *resourceModule);
void FrameInitialize(GaugeElement *root);
void FrameUpdate(GaugeElement *root);
void FrameGenerate(GaugeElement *root, uint32_t word);
void FrameDraw(GaugeElement *root);
/* Mouse list first, then the elements. */
void FrameKill(GaugeElement *root, GaugeHeader *header, MouseRect *mouse);

#endif
