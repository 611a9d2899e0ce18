/* event_names.h - the key events of frame/sim_events.h by name, and what
 * each says to a person reading the page's log, handed to the page as JSON
 * with the program's other numbers. */
#ifndef GAUGE_WEB_EVENT_NAMES_H
#define GAUGE_WEB_EVENT_NAMES_H

#include <string>

/* A JSON array of {"id":N,"name":"kEngine3NoPumpEvent","says":"engine 3:
 * fuel pump not running"}, one object for each event the header names. */
std::string EventNamesJson();

#endif
