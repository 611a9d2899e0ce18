/* carried_modules.cpp - the registry's names, listed and looked up. A panel
 * naming a module the page lacks would otherwise only hear that /modules has
 * no such file, which names a folder the user never saw. */
#include "carried_modules.h"

#include "static_modules.h"
#include "trace.h"

namespace {

bool Carried(const std::string &module) {
  for (const StaticModule *m = kStaticModules; m->name; ++m)
    if (module == m->name) return true;
  return false;
}

std::string CarriedList() {
  std::string list;
  for (const StaticModule *m = kStaticModules; m->name; ++m) list += std::string(list.empty() ? "" : ", ") + m->name;
  return list;
}

}  // namespace

std::string CarriedModulesJson() {
  std::string json = "[";
  for (const StaticModule *m = kStaticModules; m->name; ++m)
    json += std::string(m == kStaticModules ? "" : ",") + JsonString(m->name);
  return json + "]";
}

std::string UncarriedModule(const PanelFile &file, const std::string &name) {
  for (const PanelWindow &w : file.windows)
    for (const PanelGauge &g : w.gauges)
      if (!Carried(g.module))
        return name + ":" + std::to_string(g.line) + ": this page does not carry the module " + g.module +
               "; it carries " + CarriedList();
  return "";
}
