/* aircraft.h - the page's live table of the aircraft: what the radio is
 * tuned to, how engine 3 turns, what the tanks hold, read from the panel's
 * simulator state and its model, in the units a pilot reads. */
#ifndef GAUGE_WEB_AIRCRAFT_H
#define GAUGE_WEB_AIRCRAFT_H

#include <string>

class Panel;

/* One JSON object: "nav" and "adf" as the radio's windows write them (ADF
 * with its tenths in extended mode), "engine3Percent" (of full speed),
 * "engine3State" (one of EngineStatesJson's), "mainLb" and "auxLb" (the fuel
 * dial's own conversion, so never past what its readouts can show). */
std::string AircraftJson(const Panel &panel);

/* The states the table names, in the model's order: a JSON array. */
std::string EngineStatesJson();

#endif
