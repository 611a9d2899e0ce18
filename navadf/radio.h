/* radio.h - what the radio's tuning controls and its display share: the
 * radio state, the two standalone module variables, the mouse list, and the
 * three elements that the handlers write to.
 */
#ifndef NAVADF_RADIO_H
#define NAVADF_RADIO_H

#include "frame.h"

/* ---- Radio state (tuning.cpp); declared values at every load ------------ */

extern uint32_t navStandby;           // NAV frequency code, 108.00..117.95 MHz
extern uint32_t adfStandbyDigits;     // ADF digits word, 000..999
extern uint32_t adfStandbyExtension;  // thousands mark and tenths digit
/* The simulator's ADF as the ADF active window last saw it; 0 before its
 * first evaluation. The knob and the transfer start from these. */
extern uint32_t adfActiveDigits;
extern uint32_t adfActiveExtension;
extern int32_t adfExtendedMode;
extern int32_t navIdentOn;  // 1 while the NAV ident knob is pulled
extern int32_t adfIdentOn;  // 1 while the ADF ident knob is pulled

/* Tokens 27 (NAV active code) and 16 (ADF active digits), both 32-bit words
 * in the first four bytes of the value; bound in initialize. */
extern ModuleVar navActiveVar;
extern ModuleVar adfActiveVar;

/* The 35 entries that the install routine hands to the host. */
extern MouseRect radioMouseRects[];

/* ---- Elements (display.cpp) --------------------------------------------- */

extern StringElement NavActiveDisplay;        // the NAV knob writes its number here
extern StaticImageElement NavIdentIndicator;  // shown while navIdentOn
extern StaticImageElement AdfIdentIndicator;  // shown while adfIdentOn

#endif
