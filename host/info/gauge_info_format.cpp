/* gauge_info_format.cpp - a gauge's reference as Markdown and as JSON, and
 * the one table of the tokens these gauges read, with their units. */
#include "gauge_info.h"

#include <cstdio>

#include "contract.h"
#include "hex_text.h"
#include "panel_place.h"
#include "sim_tokens.h"
#include "trace.h"

namespace {

// Pairs a simulator token with a one-line meaning and unit, as printed in both references.
struct KnownToken {
  int32_t token;
  const char *meaning;
};

/* The simulator's tokens that these gauges read. The fuel units are those
 * the fuel gauge's own factors imply; the engine speeds are those the
 * engine-3 gauges compare with. */
const KnownToken kKnownTokens[] = {
    {kTokenTick, "tick counter: ticks, 18 a second"},
    {kTokenAdfDigits, "ADF frequency, 32-bit BCD word: hundreds, tens and units of kHz (0x0379 is 379 kHz)"},
    {kTokenAdfMode, "ADF mode: non-zero for extended (tenths and 1000s of kHz shown), 0 plain"},
    {kTokenAdfExtension, "ADF frequency's extension, 32-bit BCD word: 0x100 for 1000 kHz more, plus the tenths digit"},
    {kTokenNavFrequency, "NAV 1 frequency, 32-bit BCD word of the MHz above 100 (0x1035 is 110.35 MHz)"},
    {kTokenEngine3Speed, "engine 3's speed, 16384 full; the engine-3 switches compare it with 5000 and 8092"},
    {kTokenFuelMain, "MAIN quantity, 0.00277158 lb a unit: 360806 units read 1000 lb, the dial's top 25000 lb"},
    {kTokenFuelAux, "AUX quantity, 0.000355395 lb a unit: 2813767 units read 1000 lb on the readout"},
};

/* A cell of a Markdown table: its pipes escaped, its line ends spaces. */
std::string Cell(const std::string &text) {
  std::string cell;
  // Each pipe, backslash and backtick gets a backslash before it, and carriage returns and line
  // feeds become spaces, so a value cannot split a table row: "a|b\n" becomes "a\|b ".
  for (char c : text) {
    if (c == '|' || c == '\\' || c == '`') cell += '\\';
    cell += c == '\n' || c == '\r' ? ' ' : c;
  }
  return cell;
}

std::string CursorName(int32_t cursor) {
  // Cursors without a name here print as their number.
  switch (cursor) {
    case kCursorNone: return "none";
    case kCursorIncrease: return "increase";
    case kCursorDecrease: return "decrease";
    case kCursorPush: return "push";
    default: return std::to_string(cursor);
  }
}

std::string EventNames(uint32_t flags) {
  // The known bits are named, any remaining bits follow as one hex value, and the whole word is
  // repeated in hex. No flags at all gives "none" with the hex of zero.
  std::string names;
  auto add = [&](const std::string &name) { names += (names.empty() ? "" : " + ") + name; };
  if (flags & kMouseLeftClick) add("left click");
  if (flags & kMouseKnob) add("knob");
  uint32_t rest = flags & ~(kMouseLeftClick | kMouseKnob);
  if (rest) add(Hex(rest));
  return (names.empty() ? "none" : names) + " (" + Hex(flags) + ")";
}

std::string EffectText(const InfoEffect &e) {
  switch (e.kind) {
    case InfoEffect::kKey:
      // Values 0 to 9 print in decimal; any other value, negative ones included, prints in hex.
      return "sends key event " + Hex(e.id) + " (" + std::to_string(e.id) + ") with " +
             (e.value < 10 && e.value >= 0 ? std::to_string(e.value) : Hex(e.value));
    case InfoEffect::kWindow: return std::string(e.value ? "shows" : "hides") + " window " + std::to_string(e.id);
    case InfoEffect::kText: return "text " + std::to_string(e.id) + " shows \"" + Cell(e.name) + "\"";
    // Reached for kNamed, the one kind without a case of its own.
    default: return "writes " + std::to_string(e.value) + " to `" + e.name + "`";
  }
}

std::string Names(const std::vector<std::string> &names) {
  // Each name is escaped, wrapped in backticks and joined by commas, as in `A`, `B`.
  if (names.empty()) return "none";
  std::string list;
  for (const std::string &n : names) list += (list.empty() ? "`" : ", `") + Cell(n) + "`";
  return list;
}

std::string Box(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Position then size, with the size joined by the × sign, the same form the table headings use.
  return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + " × " + std::to_string(h);
}

std::string JsonList(const std::vector<std::string> &names) {
  std::string list;
  // JsonString supplies each element's quoting; an empty list gives [].
  for (const std::string &n : names) list += (list.empty() ? "" : ",") + JsonString(n);
  return "[" + list + "]";
}

std::string JsonTokens(const std::vector<int32_t> &tokens) {
  std::string list;
  for (int32_t t : tokens) list += (list.empty() ? "" : ",") + std::to_string(t);
  return "[" + list + "]";
}

}  // namespace

const char *TokenMeaning(int32_t token) {
  // A linear search of kKnownTokens, giving "" for an unknown token. The Markdown shows that as
  // not known, and the JSON leaves it as an empty string.
  for (const KnownToken &k : kKnownTokens)
    if (k.token == token) return k.meaning;
  return "";
}

std::string GaugeInfoMarkdown(const GaugeInfo &info) {
  // The file and gauge names pass through Cell, and the size is the root bitmap's as read.
  std::string md = "## " + Cell(info.file) + "\n\nGauge `" + Cell(info.gauge) + "`, " + std::to_string(info.width) +
                   " × " + std::to_string(info.height) + " pixels (its root bitmap).\n\n";
  // The placement text and the panel line both come from panel_place.h, built from the same info.
  md += "Its line for a panel file, " + PanelPlacement(info) + ":\n\n```ini\n" + PanelLine(info) + "\n```\n\n";

  md +=
      "Elements, root first; level 1 is a child of the root:\n\n"
      "| # | level | kind | x, y | bitmap | size | at load |\n|---|---|---|---|---|---|---|\n";
  for (size_t i = 0; i < info.elements.size(); ++i) {
    const InfoElement &e = info.elements[i];
    // A negative bitmap id, which a string element has, shows as "-".
    md += "| " + std::to_string(i) + " | " + std::to_string(e.depth) + " | " + e.kind + " | " + std::to_string(e.x) +
          ", " + std::to_string(e.y) + " | " + (e.bitmapId < 0 ? "-" : std::to_string(e.bitmapId)) + " | " +
          std::to_string(e.width) + " × " + std::to_string(e.height) + " | " + (e.hidden ? "hidden" : "shown") + " |\n";
  }

  md += "\nClickable areas (x, y, width × height), and what a click at the centre does:\n\n";
  // An empty mouse list prints "none" instead of an empty table.
  if (info.areas.empty()) {
    md += "none\n";
  } else {
    md += "| # | box | cursor | events | a click |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < info.areas.size(); ++i) {
      const InfoArea &a = info.areas[i];
      std::string effects;
      // A click's effects are listed in the order they were first seen, separated by semicolons.
      for (const InfoEffect &e : a.effects) effects += (effects.empty() ? "" : "; ") + EffectText(e);
      md += "| " + std::to_string(i) + " | " + Box(a.x, a.y, a.width, a.height) + " | " + CursorName(a.cursor) + " | " +
            EventNames(a.eventFlags) + " | " + (effects.empty() ? "nothing seen outside the gauge" : effects) + " |\n";
    }
  }

  md += "\nToken variables read:";
  if (info.tokens.empty()) {
    md += " none\n";
  } else {
    md += "\n\n| token | what |\n|---|---|\n";
    for (int32_t t : info.tokens) {
      const char *meaning = TokenMeaning(t);
      // An empty meaning from TokenMeaning is the unknown case.
      md += "| " + std::to_string(t) + " | " + (*meaning ? meaning : "not known to this host") + " |\n";
    }
  }

  md += "\nNamed variables registered: " + Names(info.registered) + ".\n";
  md += "Named variables bound: " + Names(info.bound) + ".\n";

  md += "\nTexts, numbered as `expect text N` numbers them:";
  if (info.texts.empty()) {
    md += " none\n";
  } else {
    md += "\n\n| N | box | characters | tokens | shows at start |\n|---|---|---|---|---|\n";
    for (size_t n = 0; n < info.texts.size(); ++n) {
      const InfoText &t = info.texts[n];
      std::string tokens;
      for (int32_t token : t.tokens) tokens += (tokens.empty() ? "" : ", ") + std::to_string(token);
      // A text with no source tokens shows "-"; what it shows is quoted after Cell escapes it.
      md += "| " + std::to_string(n) + " | " + Box(t.x, t.y, t.width, t.height) + " | " + std::to_string(t.length) +
            " | " + (tokens.empty() ? "-" : tokens) + " | \"" + Cell(t.shown) + "\" |\n";
    }
  }
  // The problems section appears only when the host recorded some.
  if (!info.problems.empty()) {
    md += "\nThe host found problems while it ran the gauge:\n\n";
    for (const std::string &p : info.problems) md += "- " + Cell(p) + "\n";
  }
  return md;
}

std::string GaugeInfoJson(const GaugeInfo &info) {
  // The JSON is built by concatenation without whitespace. Every string goes through JsonString
  // and every number through std::to_string.
  std::string json = "{\"file\":" + JsonString(info.file) + ",\"gauge\":" + JsonString(info.gauge) +
                     ",\"width\":" + std::to_string(info.width) + ",\"height\":" + std::to_string(info.height);
  // The window ident comes from the gauge's header name, not from the file name.
  json += ",\"panelLine\":" + JsonString(PanelLine(info)) + ",\"window\":" + std::to_string(WindowIdentFor(info.gauge));
  json += ",\"elements\":[";
  for (size_t i = 0; i < info.elements.size(); ++i) {
    const InfoElement &e = info.elements[i];
    // Unlike the Markdown, the bitmap id stays a number here, a negative id included, and the
    // depth is written as "level".
    json += std::string(i ? "," : "") + "{\"kind\":" + JsonString(e.kind) + ",\"level\":" + std::to_string(e.depth) +
            ",\"x\":" + std::to_string(e.x) + ",\"y\":" + std::to_string(e.y) +
            ",\"bitmap\":" + std::to_string(e.bitmapId) + ",\"width\":" + std::to_string(e.width) +
            ",\"height\":" + std::to_string(e.height) + ",\"hidden\":" + (e.hidden ? "true" : "false") + "}";
  }
  json += "],\"areas\":[";
  for (size_t i = 0; i < info.areas.size(); ++i) {
    const InfoArea &a = info.areas[i];
    json += std::string(i ? "," : "") + "{\"x\":" + std::to_string(a.x) + ",\"y\":" + std::to_string(a.y) +
            ",\"width\":" + std::to_string(a.width) + ",\"height\":" + std::to_string(a.height) +
            ",\"cursor\":" + std::to_string(a.cursor) + ",\"events\":" + std::to_string(a.eventFlags) + ",\"click\":[";
    for (size_t k = 0; k < a.effects.size(); ++k) {
      const InfoEffect &e = a.effects[k];
      // A comma goes before every effect but the first.
      json += k ? "," : "";
      // Each effect kind is an object with its own keys, so a reader tells the kinds apart by
      // which key is present.
      switch (e.kind) {
        case InfoEffect::kKey:
          json += "{\"key\":" + std::to_string(e.id) + ",\"value\":" + std::to_string(e.value) + "}";
          break;
        case InfoEffect::kWindow:
          json += "{\"window\":" + std::to_string(e.id) + ",\"shown\":" + (e.value ? "true" : "false") + "}";
          break;
        case InfoEffect::kText:
          json += "{\"text\":" + std::to_string(e.id) + ",\"shows\":" + JsonString(e.name) + "}";
          break;
        // The named write, kNamed, falls to this default.
        default: json += "{\"named\":" + JsonString(e.name) + ",\"value\":" + std::to_string(e.value) + "}";
      }
    }
    json += "]}";
  }
  json += "],\"tokens\":[";
  for (size_t i = 0; i < info.tokens.size(); ++i)
    json += std::string(i ? "," : "") + "{\"token\":" + std::to_string(info.tokens[i]) +
            ",\"what\":" + JsonString(TokenMeaning(info.tokens[i])) + "}";
  // boundAtStart appears only here; the Markdown lists just the registered and bound names.
  json += "],\"registered\":" + JsonList(info.registered) + ",\"bound\":" + JsonList(info.bound) +
          ",\"boundAtStart\":" + JsonList(info.boundAtStart) + ",\"texts\":[";
  for (size_t n = 0; n < info.texts.size(); ++n) {
    const InfoText &t = info.texts[n];
    json += std::string(n ? "," : "") + "{\"n\":" + std::to_string(n) + ",\"x\":" + std::to_string(t.x) +
            ",\"y\":" + std::to_string(t.y) + ",\"width\":" + std::to_string(t.width) +
            ",\"height\":" + std::to_string(t.height) + ",\"length\":" + std::to_string(t.length) +
            ",\"tokens\":" + JsonTokens(t.tokens) + ",\"shows\":" + JsonString(t.shown) + "}";
  }
  // problems is always present, as [] when nothing was found.
  json += "],\"problems\":" + JsonList(info.problems) + "}";
  return json;
}
