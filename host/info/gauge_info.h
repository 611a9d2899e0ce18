/* gauge_info.h - what a panel designer needs to place and wire a gauge, read
 * from the module itself: its names and size, its elements, its clickable
 * areas and what a click on each does, the token variables it reads, the
 * named variables it registers and binds, and its texts.
 *
 * The clicks' effects are found by running the gauge: each area is clicked
 * once in a fresh throwaway run of its own, with the simulator model off and
 * a partner registered (at 1, powered) for every name the gauge binds, and
 * whatever the click adds to what the gauge does anyway (key events, window
 * toggles, named writes) is its effect, and so is a text it changes. */
#ifndef GAUGE_HOST_GAUGE_INFO_H
#define GAUGE_HOST_GAUGE_INFO_H

#include <cstdint>
#include <string>
#include <vector>

struct InfoElement {
  const char *kind;       // "static image", "needle", "string", "icon"
  int depth;              // 0 for the root, 1 for its children, ...
  int32_t x, y;           // a needle's pivot, a string's box
  int32_t bitmapId;       // -1 for a string
  int32_t width, height;  // the bitmap's, or a string's box; 0 when unknown
  bool hidden;            // the hidden bit as declared, before the gauge runs
};

/* One thing a click made the gauge do. */
struct InfoEffect {
  enum Kind { kKey, kWindow, kNamed, kText } kind;
  std::string name;  // the named variable written, the text now shown
  int64_t id;        // key event or window ident, text number
  int64_t value;     // key event's value, window state (1 shown), value written
};

struct InfoArea {
  int32_t x, y, width, height;
  int32_t cursor;
  uint32_t eventFlags;
  std::vector<InfoEffect> effects;  // in the order first seen
};

struct InfoText {
  int32_t x, y, width, height;  // the box
  int32_t length;               // characters the buffer holds
  std::vector<int32_t> tokens;  // its source variables' tokens
  std::string shown;            // what it shows after the gauge's first ticks
};

struct GaugeInfo {
  std::string file;                       // the module file's name, without its folder
  std::string gauge;                      // the name in the gauge's header
  int32_t width = 0, height = 0;          // the root bitmap's
  std::vector<InfoElement> elements;      // root first, depth first
  std::vector<InfoArea> areas;            // the mouse list's boxes, in order
  std::vector<int32_t> tokens;            // every token read, in order
  std::vector<std::string> registered;    // named variables it registers
  std::vector<std::string> bound;         // names it binds
  std::vector<std::string> boundAtStart;  // of those, the ones it binds once, as it starts
  std::vector<InfoText> texts;            // numbered as scenarios number them
  /* What the host found wrong while it ran the gauge. */
  std::vector<std::string> problems;
};

/* Reads the module file at `path` (modules_folder.h finds it from a name).
 * False, with a message that names the file, when nothing could be read: no
 * file, not a module, one this build cannot run, or a gauge that would not
 * start. A gauge that starts but breaks the host's rules gives true and its
 * problems. */
bool ReadGaugeInfo(const std::string &path, GaugeInfo *info, std::string *error);

/* What a token means and its unit, or "" for a token this host does not
 * know. */
const char *TokenMeaning(int32_t token);

/* The reference as Markdown, a section for the gauge, as docs/gauges.md
 * holds it; and as one JSON object. */
std::string GaugeInfoMarkdown(const GaugeInfo &info);
std::string GaugeInfoJson(const GaugeInfo &info);

#endif
