/* bench_gauges.cpp - the gauges and the state the figures give them. */
#include "bench_gauges.h"

#include <unistd.h>

#include "gauge_modules.h"
#include "named_vars.h"
#include "panel.h"
#include "sim_tokens.h"

namespace {

void Nothing(HostedGauge &) {}

// Quantities that put both needles mid-scale, so every callback computes.
void FuelMidScale(HostedGauge &host) {
  host.panel().SetToken(kTokenFuelMain, 4.45e6);  // MAIN needle near 12300
  host.panel().SetToken(kTokenFuelAux, 6.6e6);    // AUX needle near 2300
}

// NAV 113.30, ADF 350.0 in ADF mode.
void RadioTuned(HostedGauge &host) {
  host.panel().SetTokenWord(kTokenNavFrequency, 0x1330);
  host.panel().SetTokenWord(kTokenAdfDigits, 0x0350);
  host.panel().SetToken(kTokenAdfMode, 1.0);
  host.panel().SetTokenWord(kTokenAdfExtension, 0x0000);
}

void StarterPartners(HostedGauge &host) { host.panel().RegisterPartnerVar(kStartLightVar); }
void StarterPowered(HostedGauge &host) { host.panel().SetNamed(kStarterPowerVar, 1); }

void PumpPartners(HostedGauge &host) {
  host.panel().RegisterPartnerVar(kPumpOkLightVar);
  host.panel().RegisterPartnerVar(kPumpLightVar);
}
void PumpPowered(HostedGauge &host) { host.panel().SetNamed(kPumpPowerVar, 1); }

// The switches it powers are there, and every light is lit.
void PowerPartners(HostedGauge &host) {
  host.panel().RegisterPartnerVar(kStarterPowerVar);
  host.panel().RegisterPartnerVar(kPumpPowerVar);
}
void PowerLit(HostedGauge &host) {
  for (const char *light : {kStartLightVar, kPumpOkLightVar, kPumpLightVar}) host.panel().SetNamed(light, 1);
}

/* The gauges that need a state to do their real work; every other gauge of
 * the list runs as it starts. */
const BenchGauge kPrepared[] = {
    {"Vantor.fuel-l", Nothing, FuelMidScale},
    {"KORV_NAV_ADF", Nothing, RadioTuned},
    {"mox_jetstarter", StarterPartners, StarterPowered},
    {"mox_fuelpump", PumpPartners, PumpPowered},
    {"engine3_power", PowerPartners, PowerLit},
};

}  // namespace

const std::vector<BenchGauge> &BenchGauges() {
  static const std::vector<BenchGauge> gauges = [] {
    std::vector<BenchGauge> all;
    for (const char *name : kGaugeModules) {
      BenchGauge gauge = {name, Nothing, Nothing};
      for (const BenchGauge &prepared : kPrepared)
        if (std::string(name) == prepared.name) gauge = prepared;
      all.push_back(gauge);
    }
    return all;
  }();
  return gauges;
}

const BenchGauge *FindBenchGauge(const std::string &name) {
  for (const BenchGauge &g : BenchGauges())
    if (name == g.name) return &g;
  return nullptr;
}

std::string BenchModuleDir(bool delivered) {
  return delivered ? std::string(GAUGE_SOURCE_DIR) + "/build/win32/modules" : std::string(GAUGE_MODULE_DIR);
}

std::string BenchModulePath(const BenchGauge &gauge, bool delivered) {
  return BenchModuleDir(delivered) + "/" + gauge.name + (delivered ? ".gau" : ".so");
}

bool BenchModuleExists(const BenchGauge &gauge, bool delivered) {
  return access(BenchModulePath(gauge, delivered).c_str(), R_OK) == 0;
}

bool OpenBenchGauge(HostedGauge &host, const BenchGauge &gauge, bool delivered) {
  if (!BenchModuleExists(gauge, delivered) || !host.Load(BenchModulePath(gauge, delivered))) return false;
  gauge.beforeStart(host);
  host.Start();
  gauge.afterStart(host);
  host.Step();
  return host.phase() == GaugePhase::kInitialized;
}

std::vector<MouseRect> ChildRects(const HostedGauge &host) {
  std::vector<MouseRect> rects;
  const MouseRect *list = host.mouseList();
  if (!list) return rects;
  // The same bound as the host's: a longer list is not terminated.
  for (int i = 1; i < 256 && list[i].kind == kMouseChild; ++i) rects.push_back(list[i]);
  return rects;
}

void ClickCentre(HostedGauge &host, const MouseRect &rect) {
  host.Click(rect.x + rect.width / 2, rect.y + rect.height / 2, rect.eventFlags);
}
