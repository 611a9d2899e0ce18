/* sim_tokens.h - the simulator's token variables these gauges read, each with
 * the form the host keeps it in, and the speeds of token 205 that mean
 * something to the engine-3 gauges and the host's model.
 *
 * Plain C, so that a module can include it. Gauges, host, page (through the
 * browser bridge) and tests all name a token by these constants. */
#ifndef GAUGE_FRAME_SIM_TOKENS_H
#define GAUGE_FRAME_SIM_TOKENS_H

#define kTokenTick 1           /* the tick counter, 18 a second */
#define kTokenAdfDigits 16     /* 32-bit word: the ADF frequency's BCD digits */
#define kTokenAdfMode 17       /* double: non-zero for the extended ADF range */
#define kTokenAdfExtension 18  /* 32-bit word: ADF tenths and the thousands mark */
#define kTokenNavFrequency 27  /* 32-bit word: NAV 1 frequency, BCD code above 100 MHz */
#define kTokenEngine3Speed 205 /* double: engine 3's speed, 16384 full */
#define kTokenFuelMain 291     /* double: MAIN tank quantity */
#define kTokenFuelAux 293      /* double: AUX tank quantity */

/* Engine 3's speed at full power, in token 205's units. */
#define kEngine3FullSpeed 16384.0

/* Engine 3 runs on its own above this speed (8092, not 8192): the starter
 * cuts out and the pump may wind down. */
#define kEngine3SelfSustainingSpeed 8092.0

#endif
