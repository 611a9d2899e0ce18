/* sim_events.h - the simulator's numbers that the gauges and the host's model
 * of the aircraft both use: key event ids and token variables, each with the
 * role the gauges give it.
 *
 * The simulator defines these numbers; a gauge sends the events and reads
 * the tokens, the host's model (host/core/sim_model.h) answers the events
 * and writes the tokens. Plain C, so that a module can include it (the five
 * gauges still name the ones they use in their own files).
 */
#ifndef GAUGE_FRAME_SIM_EVENTS_H
#define GAUGE_FRAME_SIM_EVENTS_H

#include <stdint.h>

/* ---- Key events: the NAV receiver (value 0 unless said) ---- */
#define kNavWholeDownEvent 0x1006Cu     /* active frequency 1 MHz down */
#define kNavWholeUpEvent 0x1006Du       /* 1 MHz up */
#define kNavFractionDownEvent 0x1006Eu  /* 0.05 MHz down */
#define kNavFractionUpEvent 0x1006Fu    /* 0.05 MHz up */
#define kNavSetEvent 0x100ADu           /* value: the NAV frequency code */
#define kNavIdentEvent 0x10133u         /* the ident knob pulled or pushed */

/* ---- Key events: the ADF receiver ---- */
#define kAdfHundredsUpEvent 0x10070u
#define kAdfTensUpEvent 0x10071u
#define kAdfUnitsUpEvent 0x10072u
#define kAdfHundredsDownEvent 0x10082u
#define kAdfTensDownEvent 0x10083u
#define kAdfUnitsDownEvent 0x10084u
#define kAdfSetDigitsEvent 0x100B2u     /* value: the digits word, whole */
#define kAdfSetBelow1000Event 0x1024Au  /* value: hundreds, tens, units, tenths */
#define kAdfSetFrom1000Event 0x1024Bu   /* the same, 1000 kHz added */
#define kAdfIdentEvent 0x10136u

/* ---- Key events: engine 3 ---- */
#define kEngine3LightEvent 65940u    /* the starter's roar begins: light the engine */
#define kEngine3AbortEvent 65939u    /* a second press aborts the start */
#define kEngine3NoPumpEvent 65997u   /* every update while the fuel pump does not run */

/* ---- Token variables ---- */
#define kTickToken 1
#define kAdfDigitsToken 16     /* 32-bit word: the ADF digits word */
#define kAdfModeToken 17       /* double: non-zero in extended mode */
#define kAdfExtensionToken 18  /* 32-bit word: tenths and the thousands mark */
#define kNavActiveToken 27     /* 32-bit word: the NAV frequency code */
#define kEngine3SpeedToken 205 /* double: engine 3's speed, 16384 full */
#define kMainFuelToken 291     /* double: the MAIN fuel quantity */
#define kAuxFuelToken 293      /* double: the AUX fuel quantity */

#endif
