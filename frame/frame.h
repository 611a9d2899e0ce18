/* frame.h - what every gauge module shares: the exported ImportTable, the
 * route to the host's services, the plain forwarding of the seven gauge
 * routines, which each gauge calls from its own routines, and the helper
 * that declares those routines, the GaugeHeader and the Linkage.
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

/* ---- The declaration helper ---------------------------------------------
 * A gauge's routines are named after its prefix: FuelQuery, FuelInstall,
 * ... FuelKill for Fuel. The helper writes what is the same in every gauge;
 * a gauge that does more in a routine writes that one itself and takes the
 * plain ones for the rest. Each expands where it stands, so a gauge keeps
 * its file's order: prototypes, declaration, header, Linkage, routines. */

/* The seven prototypes, inside the gauge's extern "C" block. */
#define GAUGE_ROUTINE_PROTOTYPES(Prefix)                        \
  static void GAUGE_CALL Prefix##Query(void);                   \
  static void GAUGE_CALL Prefix##Install(void *resourceModule); \
  static void GAUGE_CALL Prefix##Initialize(void);              \
  static void GAUGE_CALL Prefix##Update(void);                  \
  static void GAUGE_CALL Prefix##Generate(uint32_t word);       \
  static void GAUGE_CALL Prefix##Draw(void);                    \
  static void GAUGE_CALL Prefix##Kill(void);

/* The gauge's header: the name the panel file gives it, its element list
 * and its default size; version 610 and the host's words. */
#define GAUGE_HEADER(header, Prefix, name, elements, defaultSize) \
  GaugeHeader header = {kHeaderVersion,                           \
                        name,                                     \
                        elements,                                 \
                        Prefix##Query,                            \
                        Prefix##Install,                          \
                        Prefix##Initialize,                       \
                        Prefix##Update,                           \
                        Prefix##Generate,                         \
                        Prefix##Draw,                             \
                        Prefix##Kill,                             \
                        0,                                        \
                        defaultSize,                              \
                        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}

/* The exported Linkage of a module of one gauge, with the module's init and
 * deinit (ModuleNothing for both where it needs none). */
#define GAUGE_LINKAGE(header, init, deinit) GaugeLinkage Linkage = {kModuleId, init, deinit, 0, 0, 0, {&header, 0}}

/* Each routine as plain forwarding to the frame, on the gauge's root
 * element, header and mouse list. */
#define GAUGE_PLAIN_QUERY(Prefix, root) \
  static void GAUGE_CALL Prefix##Query(void) { FrameQuery(root); }
#define GAUGE_PLAIN_INSTALL(Prefix, root, header, mouse) \
  static void GAUGE_CALL Prefix##Install(void *resourceModule) { FrameInstall(root, &header, mouse, resourceModule); }
#define GAUGE_PLAIN_INITIALIZE(Prefix, root) \
  static void GAUGE_CALL Prefix##Initialize(void) { FrameInitialize(root); }
#define GAUGE_PLAIN_UPDATE(Prefix, root) \
  static void GAUGE_CALL Prefix##Update(void) { FrameUpdate(root); }
#define GAUGE_PLAIN_GENERATE(Prefix, root) \
  static void GAUGE_CALL Prefix##Generate(uint32_t word) { FrameGenerate(root, word); }
#define GAUGE_PLAIN_DRAW(Prefix, root) \
  static void GAUGE_CALL Prefix##Draw(void) { FrameDraw(root); }
#define GAUGE_PLAIN_KILL(Prefix, root, header, mouse) \
  static void GAUGE_CALL Prefix##Kill(void) { FrameKill(root, &header, mouse); }

/* All seven plain, in the order the host first calls them. */
#define GAUGE_PLAIN_ROUTINES(Prefix, root, header, mouse) \
  GAUGE_PLAIN_QUERY(Prefix, root)                         \
  GAUGE_PLAIN_INSTALL(Prefix, root, header, mouse)        \
  GAUGE_PLAIN_INITIALIZE(Prefix, root)                    \
  GAUGE_PLAIN_UPDATE(Prefix, root)                        \
  GAUGE_PLAIN_GENERATE(Prefix, root)                      \
  GAUGE_PLAIN_DRAW(Prefix, root)                          \
  GAUGE_PLAIN_KILL(Prefix, root, header, mouse)

#endif
