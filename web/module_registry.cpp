/* module_registry.cpp - the modules linked into the browser's program, by
 * the file names the panel gives them: what a module file would hold. Each
 * module's records carry the prefix its build gave them (web/CMakeLists.txt). */
#include "static_modules.h"
#include "win.h"

#define LINKED_MODULE(prefix)                          \
  extern "C" GaugeLinkage prefix##_Linkage;            \
  extern "C" GaugeImportTable prefix##_ImportTable;    \
  extern "C" const NativeResourceDirectory prefix##_gaugeResourceDirectory;

LINKED_MODULE(avmaster)
LINKED_MODULE(fuel)
LINKED_MODULE(navadf)
LINKED_MODULE(starter)
LINKED_MODULE(pump)
LINKED_MODULE(power)

#define ENTRY(name, prefix) \
  {name, &prefix##_Linkage, &prefix##_ImportTable, const_cast<NativeResourceDirectory *>(&prefix##_gaugeResourceDirectory)}

const StaticModule kStaticModules[] = {
    ENTRY("Vantor.avmaster", avmaster),
    ENTRY("Vantor.fuel-l", fuel),
    ENTRY("KORV_NAV_ADF", navadf),
    ENTRY("mox_jetstarter", starter),
    ENTRY("mox_fuelpump", pump),
    ENTRY("engine3_power", power),
    {nullptr, nullptr, nullptr, nullptr},
};
