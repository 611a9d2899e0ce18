/* named_vars.h - the named variables through which the engine-3 switches and
 * their partner, the power panel, meet: who registers each, who binds it.
 *
 * Plain C, so that a module can include it; a string macro keeps each
 * module's bytes what a literal gives. */
#ifndef GAUGE_FRAME_NAMED_VARS_H
#define GAUGE_FRAME_NAMED_VARS_H

/* Registered by the switches, written by the power panel: 1 is power. */
#define kStarterPowerVar "startvolts3_on" /* the starter's */
#define kPumpPowerVar "volts3_on"         /* the fuel pump's */

/* Registered by the power panel, written by the switches: 1 lights it. */
#define kStartLightVar "start3_light" /* START, while the starter runs */
#define kPumpOkLightVar "pump3_ok"    /* PUMP OK, while the pump runs powered */
#define kPumpLightVar "pump3_light"   /* PUMP, written as PUMP OK is */

#endif
