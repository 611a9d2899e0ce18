/* contract.h - the numbers a module and its host both go by in the records:
 * mouse event flags and cursors of the mouse lists, the drawing options of
 * the image flags, the text format of strings. Defined once here; gauges and
 * host both use them. The simulator's own numbers are in sim_tokens.h,
 * sim_events.h and named_vars.h. */
#ifndef GAUGE_FRAME_CONTRACT_H
#define GAUGE_FRAME_CONTRACT_H

/* ---- Mouse lists ------------------------------------------------------- */

/* Event flags of a mouse box: a press of the left button. Every clickable
 * box carries it. */
#define kMouseLeftClick 0x20000000u
/* The host's own flag, which knob areas carry beside kMouseLeftClick; a
 * handler makes one step a call, whichever flag called it. */
#define kMouseKnob 0x00200000u

/* Pointer shown over a box. */
#define kCursorNone (-1)
#define kCursorIncrease 1 /* over areas that step a value up */
#define kCursorDecrease 2 /* over areas that step a value down */
#define kCursorPush 5     /* over buttons and switches */

/* ---- Elements ---------------------------------------------------------- */

/* Image flags 0x1, 0x2 and 0x4 are drawing options of the host. With 0x2
 * black (palette entry 0) of the element's bitmap is see-through, and a
 * string draws no background box. The hidden bit is gauge.h's kHiddenBit. */
#define kImageSeeThroughBlack 0x2u

/* A string's text format flags, by the Windows text-drawing values:
 * DT_CENTER 0x1 | DT_VCENTER 0x4 | DT_SINGLELINE 0x20. */
#define kTextCentredSingleLine 0x25u

/* ---- Panel windows ----------------------------------------------------- */

/* The ident of the panel window the avionics master's button shows and
 * hides: the radio's window in a panel file (`ident=50`). */
#define kAvionicsWindowIdent 50

#endif
