/* area_names.h - what a person calls each clickable area of the delivered
 * gauges ("NAV standby MHz +1"), for tooltips, keyboard focus and help.
 *
 * A module's mouse list carries boxes, cursors and handlers but no names,
 * so the names are kept here, in the mouse list's order, beside the
 * control each area belongs to: the areas of one control that step it up
 * and down (the two halves of a knob, the two sides of a frequency digit)
 * share the control's name and differ in direction, so that a wheel or a
 * drag over either steps it as the area on that side does. A test holds
 * each table to its gauge's mouse list: its length and, area by area, the
 * direction the gauge's cursor shows. */
#ifndef GAUGE_HOST_AREA_NAMES_H
#define GAUGE_HOST_AREA_NAMES_H

#include <cstddef>
#include <string>

struct AreaName {
  const char *name;     // the area itself: "NAV standby MHz +1"
  const char *control;  // what it belongs to: "NAV standby MHz"
  int direction;        // +1 steps the control up, -1 down, 0 a push
};

/* The names of the areas of the gauge called `gauge` in its header, in the
 * order of its mouse list, with their count; null and 0 for a gauge this
 * host has no names for. */
const AreaName *AreaNamesOf(const std::string &gauge, size_t *count);

#endif
