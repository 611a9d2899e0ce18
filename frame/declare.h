/* declare.h - shorthands for the static declarations every gauge writes, so
 * that a declaration reads as the table it is: a token variable, and the
 * entries of a mouse list (one parent, its areas, the two closing entries). */
#ifndef GAUGE_FRAME_DECLARE_H
#define GAUGE_FRAME_DECLARE_H

#include "contract.h"
#include "gauge.h"

/* A source variable on `token` (0 for none), value fields zero. */
#define GAUGE_VAR(token)         \
  {                              \
    token, 0, 0, {0.0}, { 0, 0 } \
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
