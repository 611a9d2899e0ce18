/* static_modules.h - the registry of modules linked into one program, as the
 * browser build has them: the program that links the modules defines it, and
 * the linked-in backend of the module library looks paths up in it. */
#ifndef GAUGE_HOST_STATIC_MODULES_H
#define GAUGE_HOST_STATIC_MODULES_H

#include "gauge.h"

/* A module linked into the program: its exported records under the names
 * the build gave them, and its resources. The registry is ended by an entry
 * with a null name. */
struct StaticModule {
  const char *name;  // the module's file name without its suffix
  GaugeLinkage *linkage;
  GaugeImportTable *importTable;
  void *resources;
};
extern const StaticModule kStaticModules[];

#endif
