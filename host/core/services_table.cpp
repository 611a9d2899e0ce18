/* services_table.cpp - the PanelServices tables the host writes into a
 * module's ImportTable. Each operation forwards to the active PanelHost; the
 * two tables differ only in the number they log, so a test can tell which
 * table address a module used. */
#include "panel_host.h"

namespace {

#define HOST_OP(name, sig, args, a, b)                                        \
  template <int T>                                                           \
  int32_t GAUGE_CALL name sig {                                              \
    PanelHost *host = PanelHost::Active();                                   \
    if (!host) return 0;                                                     \
    host->NoteCall(#name, (uintptr_t)(a), (uintptr_t)(b), T);                \
    return host->name args;                                                  \
  }

HOST_OP(ElementsQuery, (GaugeElement * r), (r), r, 0)
HOST_OP(ElementsInstall, (GaugeElement * r, void *m), (r, m), r, m)
HOST_OP(ElementsInitialize, (GaugeElement * r), (r), r, 0)
HOST_OP(ElementsUpdate, (GaugeElement * r), (r), r, 0)
HOST_OP(ElementsGenerate, (GaugeElement * r, uint32_t w), (r, w), r, w)
HOST_OP(ElementsPlot, (GaugeElement * r), (r), r, 0)
HOST_OP(ElementsKill, (GaugeElement * r), (r), r, 0)
HOST_OP(MouseInstall, (MouseRect * l, GaugeHeader *h, const ImageSize *s), (l, h, s), l, s)
HOST_OP(MouseRegister, (MouseRect * l, GaugeHeader *h), (l, h), l, h)
HOST_OP(MouseUnregister, (MouseRect * l, GaugeHeader *h), (l, h), l, h)
HOST_OP(TogglePanelWindow, (int32_t id), (id), id, 0)
HOST_OP(SendKeyEvent, (uint32_t id, uint32_t v), (id, v), id, v)
HOST_OP(RegisterNamedVar, (void *s, int32_t t, const char *n), (s, t, n), s, n)
HOST_OP(BindTokenVar, (ModuleVar * v), (v), v, 0)
HOST_OP(BindNamedVar, (ModuleVar * v, const char *n), (v, n), v, n)
HOST_OP(ReadVar, (ModuleVar * v), (v), v, 0)
HOST_OP(UnregisterNamedVar, (const char *n), (n), n, 0)

#undef HOST_OP

template <int T>
PanelServices MakeTable() {
  PanelServices t = {};
  t.ElementsQuery = ElementsQuery<T>;
  t.ElementsInstall = ElementsInstall<T>;
  t.ElementsInitialize = ElementsInitialize<T>;
  t.ElementsUpdate = ElementsUpdate<T>;
  t.ElementsGenerate = ElementsGenerate<T>;
  t.ElementsPlot = ElementsPlot<T>;
  t.ElementsKill = ElementsKill<T>;
  t.MouseInstall = MouseInstall<T>;
  t.MouseRegister = MouseRegister<T>;
  t.MouseUnregister = MouseUnregister<T>;
  t.TogglePanelWindow = TogglePanelWindow<T>;
  t.SendKeyEvent = SendKeyEvent<T>;
  t.RegisterNamedVar = RegisterNamedVar<T>;
  t.BindTokenVar = BindTokenVar<T>;
  t.BindNamedVar = BindNamedVar<T>;
  t.ReadVar = ReadVar<T>;
  t.UnregisterNamedVar = UnregisterNamedVar<T>;
  return t;
}

PanelServices tables[2] = {MakeTable<0>(), MakeTable<1>()};

}  // namespace

PanelServices *HostServicesTable(int which) { return &tables[which == 1 ? 1 : 0]; }
