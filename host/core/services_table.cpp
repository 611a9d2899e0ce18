/* services_table.cpp - the PanelServices tables the host writes into a
 * module's ImportTable. Each operation forwards to the gauge of the active
 * panel whose routine or handler runs now. The services are the list in
 * panel_services.h; only their signatures are written here again. The two
 * tables differ only in the number they log, so a test can tell which
 * table address a module used. Private to core: nothing else calls a
 * service. Module loading forwards a module's calls to them
 * (host_services.h). */
#include "host_services.h"
#include "hosted_gauge.h"
#include "panel.h"
#include "panel_services.h"

/* The one way into the services of HostedGauge. */
struct ServicesAccess {
  /* The gauge a call comes from. A call while no routine runs (a thread of
   * the module's own, say) is the lone gauge's in a panel of one, and the
   * panel's violation in a panel of several. */
  static HostedGauge *Caller(const char *op) {
    Panel *panel = Panel::Active();
    if (!panel) return nullptr;
    if (panel->current()) return panel->current();
    if (panel->mode() == PanelMode::kOneGauge && !panel->gauges().empty()) return panel->gauges().front();
    panel->Violation(std::string(op) + " called while no gauge of the panel runs");
    return nullptr;
  }
  static void Note(HostedGauge *host, const char *op, uintptr_t a, uintptr_t b, int table) {
    host->NoteCall(op, a, b, table);
  }
#define HOST_FORWARD(name, offset)                       \
  template <typename... Args>                            \
  static int32_t name(HostedGauge *host, Args... args) { \
    return host->name(args...);                          \
  }
  GAUGE_PANEL_SERVICES(HOST_FORWARD)
#undef HOST_FORWARD
};

namespace {

#define HOST_UNPAREN(...) __VA_ARGS__
#define HOST_OP(name, sig, args, a, b)                                    \
  template <int T>                                                        \
  int32_t GAUGE_CALL name sig {                                           \
    HostedGauge *host = ServicesAccess::Caller(#name);                    \
    if (!host) return 0;                                                  \
    ServicesAccess::Note(host, #name, (uintptr_t)(a), (uintptr_t)(b), T); \
    return ServicesAccess::name(host, HOST_UNPAREN args);                 \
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
#undef HOST_UNPAREN

template <int T>
PanelServices MakeTable() {
  PanelServices t = {};
#define HOST_ENTRY(name, offset) t.name = name<T>;
  GAUGE_PANEL_SERVICES(HOST_ENTRY)
#undef HOST_ENTRY
  return t;
}

PanelServices tables[2] = {MakeTable<0>(), MakeTable<1>()};

}  // namespace

void HostedGauge::PublishServicesTables() { PublishHostServices(&tables[0], &tables[1]); }
