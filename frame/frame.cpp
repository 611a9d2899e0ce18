/* frame.cpp - the exported ImportTable and the routines' forwarding. */
#include "frame.h"

extern "C" {
GaugeImportTable ImportTable = {{{kPanelServicesId, nullptr}, {0, nullptr}}};

void GAUGE_CALL ModuleNothing(void) {}
}

void FrameQuery(GaugeElement *root) { Panel()->ElementsQuery(root); }

void FrameInstall(GaugeElement *root, GaugeHeader *header, MouseRect *mouse, void *resourceModule) {
  Panel()->ElementsInstall(root, resourceModule);
  // The root's image field is the host's, filled by the call above.
  Panel()->MouseInstall(mouse, header, RootImageSize(root));
  Panel()->MouseRegister(mouse, header);
}

void FrameInitialize(GaugeElement *root) { Panel()->ElementsInitialize(root); }

void FrameUpdate(GaugeElement *root) { Panel()->ElementsUpdate(root); }

void FrameGenerate(GaugeElement *root, uint32_t word) { Panel()->ElementsGenerate(root, word); }

void FrameDraw(GaugeElement *root) { Panel()->ElementsPlot(root); }

void FrameKill(GaugeElement *root, GaugeHeader *header, MouseRect *mouse) {
  Panel()->MouseUnregister(mouse, header);
  Panel()->ElementsKill(root);
}
