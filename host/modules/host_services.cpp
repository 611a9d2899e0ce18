/* host_services.cpp - where the panel engine's services tables are kept for
 * module loading. */
#include "host_services.h"

namespace {
PanelServices *published[kHostServicesTables] = {nullptr, nullptr};
}

void PublishHostServices(PanelServices *first, PanelServices *alternate) {
  published[0] = first;
  published[1] = alternate;
}

PanelServices *HostServicesTable(int which) { return published[which == 1 ? 1 : 0]; }
