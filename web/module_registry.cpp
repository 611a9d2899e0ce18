/* module_registry.cpp - the modules linked into the browser's program, by
 * the file names the panel gives them: what a module file would hold. Each
 * module's records carry the prefix its build gave them (web/CMakeLists.txt). */
#include "later_parts.h"
#include "static_modules.h"
#include "win.h"

#define LINKED_MODULE(prefix)                                               \
  extern "C" GaugeLinkage prefix##_Linkage;                                 \
  extern "C" GaugeImportTable prefix##_ImportTable;                         \
  extern "C" const NativeResourceDirectory prefix##_gaugeResourceDirectory; \
  extern "C" const LaterParts prefix##_gaugeLaterParts;

/* Every module of cmake/gauges.cmake, by its target name. */
#include "linked_modules.inc"

#define ENTRY(name, prefix)                                                     \
  {                                                                             \
    name, &prefix##_Linkage, &prefix##_ImportTable,                             \
        const_cast<NativeResourceDirectory *>(&prefix##_gaugeResourceDirectory) \
  }

const StaticModule kStaticModules[] = {
#include "linked_entries.inc"
    {nullptr, nullptr, nullptr, nullptr},
};

#undef ENTRY
#define ENTRY(name, prefix) &prefix##_gaugeLaterParts

const LaterParts *const kLaterParts[] = {
#include "linked_entries.inc"
    nullptr,
};
