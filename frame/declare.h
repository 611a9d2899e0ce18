/* declare.h - shorthands for the static declarations every gauge writes, so
 * that a declaration reads as the table it is: a token variable, an
 * element's head, a string element, and the entries of a mouse list (one
 * parent, its areas, the two closing entries). Every field a shorthand does
 * not take is zero, as the host expects of the fields it owns. */
#ifndef GAUGE_FRAME_DECLARE_H
#define GAUGE_FRAME_DECLARE_H

#include "contract.h"
#include "gauge.h"

/* A source variable on `token` (0 for none), value fields zero. */
#define GAUGE_VAR(token)         \
  {                              \
    token, 0, 0, {0.0}, { 0, 0 } \
  }

/* An element's head at (x, y), no needle offset: kind, bitmap id (-1 for a
 * string), the gauge's header (by name, not address), children (0 for
 * none), failure list (0 for none) and image flags. */
#define GAUGE_HEAD(kind, bitmap, x, y, header, children, failures, flags) \
  { kind, bitmap, x, y, 0, 0, 0, 0, &header, 0, children, failures, flags, 0, 0 }

/* A string element: its head (GAUGE_HEAD), three source tokens (0 for an
 * unused one) and their callbacks (0 for none), the string callback, the
 * box, the text, background and highlight colours (0x00BBGGRR), font face,
 * weight and charset, the DrawText flags, the length in characters and the
 * highlight list (0 for none). */
#define GAUGE_STRING(head, token1, token2, token3, onSource1, onSource2, onSource3, callback, width, height,           \
                     textColour, backgroundColour, highlightColour, font, weight, charset, format, length, highlights) \
  {                                                                                                                    \
    head, {GAUGE_VAR(token1), GAUGE_VAR(token2), GAUGE_VAR(token3)}, {0.0, 0.0, 0.0},                                  \
        {onSource1, onSource2, onSource3}, callback, 0, 0, width, height, {0, 0}, textColour, backgroundColour,        \
        highlightColour, {0, 0, 0, 0, 0, 0, 0}, font, weight, charset, format, length, 0, highlights, {                \
      0, 0                                                                                                             \
    }                                                                                                                  \
  }

/* The parent entry: the whole gauge, with the help text id (0 for none). */
#define GAUGE_MOUSE_PARENT(helpId) \
  { kMouseParent, 0, 0, 0, 0, kCursorNone, helpId, 0, 0, 0, 0 }
/* A clickable area: box, cursor, event flags and handler; help id, event
 * id and handler data 0. */
#define GAUGE_MOUSE_AREA(x, y, width, height, cursor, events, handler) \
  { kMouseChild, x, y, width, height, cursor, 0, events, 0, handler, 0 }
/* The end-of-parent and end-of-list entries that close every list. */
#define GAUGE_MOUSE_END                                          \
  {kMouseEndOfParent, 0, 0, 0, 0, kCursorNone, 0, 0, 0, 0, 0}, { \
    kMouseEndOfList, 0, 0, 0, 0, kCursorNone, 0, 0, 0, 0, 0      \
  }

#endif
