/* area_names.cpp - the names of the delivered gauges' areas, each table in
 * its gauge's mouse-list order. */
#include "area_names.h"

#include <cstring>

namespace {

// Entries follow the radio's mouse list one for one, so inserting or moving an area here misnames
// every area after it. The two sides of a digit or knob share one control and differ only in
// direction, while transfers and ident knobs are pushes with direction 0.
const AreaName kRadio[] = {
    {"ADF active 100 kHz +1", "ADF active 100 kHz", +1},
    {"ADF active 10 kHz +1", "ADF active 10 kHz", +1},
    {"ADF active 1 kHz +1", "ADF active 1 kHz", +1},
    {"ADF active 100 kHz -1", "ADF active 100 kHz", -1},
    {"ADF active 10 kHz -1", "ADF active 10 kHz", -1},
    {"ADF active 1 kHz -1", "ADF active 1 kHz", -1},
    {"ADF standby 1000 kHz on", "ADF standby 1000 kHz", +1},
    {"ADF standby 100 kHz +1", "ADF standby 100 kHz", +1},
    {"ADF standby 10 kHz +1", "ADF standby 10 kHz", +1},
    {"ADF standby 1 kHz +1", "ADF standby 1 kHz", +1},
    {"ADF standby 0.1 kHz +1", "ADF standby 0.1 kHz", +1},
    {"ADF standby 1000 kHz off", "ADF standby 1000 kHz", -1},
    {"ADF standby 100 kHz -1", "ADF standby 100 kHz", -1},
    {"ADF standby 10 kHz -1", "ADF standby 10 kHz", -1},
    {"ADF standby 1 kHz -1", "ADF standby 1 kHz", -1},
    {"ADF standby 0.1 kHz -1", "ADF standby 0.1 kHz", -1},
    {"ADF transfer: standby becomes active", "ADF transfer", 0},
    {"NAV active MHz +1", "NAV active MHz", +1},
    {"NAV active MHz -1", "NAV active MHz", -1},
    {"NAV active MHz +0.05", "NAV active 0.05 MHz", +1},
    {"NAV active MHz -0.05", "NAV active 0.05 MHz", -1},
    {"NAV standby MHz +1", "NAV standby MHz", +1},
    {"NAV standby MHz -1", "NAV standby MHz", -1},
    {"NAV standby MHz +0.05", "NAV standby 0.05 MHz", +1},
    {"NAV standby MHz -0.05", "NAV standby 0.05 MHz", -1},
    {"NAV transfer: standby becomes active", "NAV transfer", 0},
    {"NAV knob: active MHz -0.05", "NAV knob", -1},
    {"NAV knob: active MHz +0.05", "NAV knob", +1},
    {"ADF knob: active kHz down", "ADF knob", -1},
    {"ADF knob: active kHz up", "ADF knob", +1},
    {"NAV ident knob: pull or push", "NAV ident knob", 0},
    {"ADF ident knob: pull or push", "ADF ident knob", 0},
};

const AreaName kAvionicsMaster[] = {{"Avionics master: shows or hides the radio", "Avionics master", 0}};
const AreaName kEnginePower[] = {{"Engine 3 power: on or off (first)", "Engine 3 power", 0}};
const AreaName kStarter[] = {{"Engine 3 START (third, once power and pump are on)", "Engine 3 START", 0}};
const AreaName kPump[] = {{"Engine 3 fuel pump: on or off (second)", "Engine 3 fuel pump", 0}};

// One gauge's table: the header name it is found by, the table itself and its length.
struct GaugeNames {
  const char *gauge;
  const AreaName *names;
  size_t count;
};

// The count comes from sizeof, which is right only for an array defined in this file, not for a
// pointer.
#define NAMES(gauge, table) \
  { gauge, table, sizeof(table) / sizeof(table[0]) }
// Keys are matched against the header's name exactly, case included, and the first equal key wins.
const GaugeNames kGauges[] = {
    NAMES("KORV_NAV_ADF", kRadio),
    NAMES("Vantor.avmaster.gau", kAvionicsMaster),
    NAMES("engine3_power", kEnginePower),
    NAMES("MOX Jet Engine 3 Starter", kStarter),
    NAMES("MOX Jet Engine 3 Fuel Pump", kPump),
};
#undef NAMES

}  // namespace

// A linear search over kGauges. A gauge with no table sets count to 0 and returns null, so callers
// can loop over count without a null check.
const AreaName *AreaNamesOf(const std::string &gauge, size_t *count) {
  for (const GaugeNames &g : kGauges)
    if (gauge == g.gauge) {
      *count = g.count;
      return g.names;
    }
  *count = 0;
  return nullptr;
}
