/* host_services.h - the host's services tables, as module loading meets
 * them.
 *
 * The panel engine (core's services_table.cpp) makes the tables a module
 * calls and writes one into each module's ImportTable. A backend that runs
 * a module where it cannot call a host function directly (the emulator)
 * gives the module stand-ins that forward to these tables, so it must know
 * them: the panel engine publishes them here before it loads a module.
 * Module loading calls no service of its own accord; it only forwards the
 * module's calls.
 */
#ifndef GAUGE_HOST_HOST_SERVICES_H
#define GAUGE_HOST_HOST_SERVICES_H

#include "panel_services.h"

/* Table 0 is the one the host writes at load; table 1 the alternate, which
 * differs only in the number a call through it is logged with. */
const int kHostServicesTables = 2;

/* The panel engine's tables, in that order. */
void PublishHostServices(PanelServices *first, PanelServices *alternate);
/* Table `which` (0 or 1; anything else is 0), or null before the panel
 * engine published its tables. */
PanelServices *HostServicesTable(int which);

#endif
