/* carried_modules.cpp - the registry's names, listed for the page. */
#include "carried_modules.h"

#include "static_modules.h"
#include "trace.h"

std::string CarriedModulesJson() {
  std::string json = "[";
  for (const StaticModule *m = kStaticModules; m->name; ++m)
    json += std::string(m == kStaticModules ? "" : ",") + JsonString(m->name);
  return json + "]";
}
