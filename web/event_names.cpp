/* event_names.cpp - the key events' names as the header spells them, and a
 * short phrase each, for the page's log. */
#include "event_names.h"

#include <cstdint>

#include "sim_events.h"
#include "trace.h"

namespace {

struct EventName {
  uint32_t id;
  const char *name;  // the constant's own name, from the preprocessor
  const char *says;
};

// The # operator spells each constant's own name as a string, so "name" always matches the
// header's spelling, while the constant itself supplies the id.
#define EVENT(constant, says) \
  { constant, #constant, says }
// Row order is the JSON array's order; an event with no row here is left out of EventNamesJson.
const EventName kEvents[] = {
    EVENT(kNavWholeDownEvent, "NAV 1 MHz down"),
    EVENT(kNavWholeUpEvent, "NAV 1 MHz up"),
    EVENT(kNavFractionDownEvent, "NAV 0.05 MHz down"),
    EVENT(kNavFractionUpEvent, "NAV 0.05 MHz up"),
    EVENT(kNavSetEvent, "NAV set"),
    EVENT(kNavIdentEvent, "NAV ident"),
    EVENT(kAdfHundredsUpEvent, "ADF hundreds up"),
    EVENT(kAdfTensUpEvent, "ADF tens up"),
    EVENT(kAdfUnitsUpEvent, "ADF units up"),
    EVENT(kAdfHundredsDownEvent, "ADF hundreds down"),
    EVENT(kAdfTensDownEvent, "ADF tens down"),
    EVENT(kAdfUnitsDownEvent, "ADF units down"),
    EVENT(kAdfSetPlainEvent, "ADF set"),
    EVENT(kAdfSetBelow1000Event, "ADF set below 1000 kHz"),
    EVENT(kAdfSetFrom1000Event, "ADF set from 1000 kHz"),
    EVENT(kAdfIdentEvent, "ADF ident"),
    EVENT(kEngine3LightEvent, "engine 3: light"),
    EVENT(kEngine3AbortEvent, "engine 3: start aborted"),
    EVENT(kEngine3NoPumpEvent, "engine 3: fuel pump not running"),
};
#undef EVENT

}  // namespace

// Builds the array by concatenation: ids go in as plain decimal, and names and phrases go through
// JsonString.
std::string EventNamesJson() {
  std::string json = "[";
  // Only the first row, found by its address, gets no leading comma, so two rows give
  // [{...},{...}].
  for (const EventName &e : kEvents)
    json += std::string(&e == kEvents ? "" : ",") + "{\"id\":" + std::to_string(e.id) +
            ",\"name\":" + JsonString(e.name) + ",\"says\":" + JsonString(e.says) + "}";
  return json + "]";
}
