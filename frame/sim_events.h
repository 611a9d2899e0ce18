/* sim_events.h - the simulator's key event ids that the gauges send and the
 * host's model of the aircraft (host/core/sim_model.h) answers, each with the
 * role the gauges give it.
 *
 * The simulator defines these numbers. Plain C, so that a module can include
 * it; gauges, model and tests all name an event by these constants.
 */
#ifndef GAUGE_FRAME_SIM_EVENTS_H
#define GAUGE_FRAME_SIM_EVENTS_H

/* ---- Key events: the NAV receiver (value 0 unless said) ---- */
#define kNavWholeDownEvent 0x1006Cu    /* active frequency 1 MHz down */
#define kNavWholeUpEvent 0x1006Du      /* 1 MHz up */
#define kNavFractionDownEvent 0x1006Eu /* 0.05 MHz down */
#define kNavFractionUpEvent 0x1006Fu   /* 0.05 MHz up */
#define kNavSetEvent 0x100ADu          /* value: the NAV frequency code */
#define kNavIdentEvent 0x10133u        /* the ident knob pulled or pushed */

/* ---- Key events: the ADF receiver ---- */
#define kAdfHundredsUpEvent 0x10070u
#define kAdfTensUpEvent 0x10071u
#define kAdfUnitsUpEvent 0x10072u
#define kAdfHundredsDownEvent 0x10082u
#define kAdfTensDownEvent 0x10083u
#define kAdfUnitsDownEvent 0x10084u
#define kAdfSetPlainEvent 0x100B2u     /* value: the digits word, whole (plain range) */
#define kAdfSetBelow1000Event 0x1024Au /* value: hundreds, tens, units, tenths */
#define kAdfSetFrom1000Event 0x1024Bu  /* the same, 1000 kHz added */
#define kAdfIdentEvent 0x10136u        /* the ident button pushed */

/* ---- Key events: engine 3 ---- */
#define kEngine3LightEvent 65940u  /* the starter's roar begins: light the engine */
#define kEngine3AbortEvent 65939u  /* a second press aborts the start */
#define kEngine3NoPumpEvent 65997u /* every update while the fuel pump does not run */

#endif
