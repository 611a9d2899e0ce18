/* panel_command.cpp - `gaugehost panel`: load, warn, set the state the
 * command line gives, tick, draw; or, with --check, load and look. */
#include "panel_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "gauge_info.h"
#include "module_library.h"
#include "nearest_name.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "png_writer.h"
#include "scenario.h"
#include "screen_render.h"
#include "sim_token_names.h"
#include "window_file_names.h"

namespace {

// One --set option after parsing: `word` picks which of `value` or `wordValue` holds the setting,
// and only that one is filled in.
struct TokenSetting {
  int32_t token;
  bool word;
  double value;
  uint32_t wordValue;
};

// Only ASCII A to Z are folded; other bytes pass through unchanged.
std::string Lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

/* A whole number in lo..hi written in decimal, or nothing. */
std::optional<int64_t> Whole(const std::string &text, int64_t lo, int64_t hi) {
  // The 12-digit cap keeps strtoll far from overflow, so the range check below sees the true
  // value; a sign, a space or an empty text gives nothing.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const int64_t v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return {};
  return v;
}

/* A token by its number or its name (sim_token_names.h), names without
 * regard to case. */
std::optional<int32_t> TokenNamed(const std::string &text, std::string *problem) {
  // A text of digits only is taken as a number first, so it is never looked up as a name; "0"
  // fails as a number, is not found as a name, and ends in the error below.
  if (std::optional<int64_t> number = Whole(text, 1, INT32_MAX)) return static_cast<int32_t>(*number);
  std::vector<std::string> names;
  for (const SimTokenName &t : kSimTokenNames) {
    if (Lower(t.name) == Lower(text)) return t.token;
    names.push_back(t.name);
  }
  // The suggestion is added only when NearestName returns something; the full list of names always
  // follows.
  std::string near = NearestName(text, names), all;
  for (const std::string &n : names) all += (all.empty() ? "" : ", ") + n;
  *problem = "--set: no token " + text + (near.empty() ? "" : "; did you mean " + near + "?") +
             " (a token is a number from 1, or one of " + all + ")";
  return {};
}

// Reads TOKEN=VALUE into `out`, or gives false with the reason in `problem`; `out` may be partly
// filled when it fails.
bool ParseSetting(const std::string &text, TokenSetting *out, std::string *problem) {
  const size_t equals = text.find('=');
  // Rejects a missing '=', an empty token (e.g. "=5") and an empty value (e.g. "FLAPS="), so later
  // steps may assume both sides are non-empty.
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    *problem = "--set takes TOKEN=VALUE, not " + text;
    return false;
  }
  std::optional<int32_t> token = TokenNamed(text.substr(0, equals), problem);
  if (!token) return false;
  const std::string value = text.substr(equals + 1);
  out->token = *token;
  out->word = Panel::IsWordToken(*token);
  if (out->word) {
    // A word token's value is its word in hex, as a script's setword takes it.
    std::string digits =
        value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X') ? value.substr(2) : value;
    // "0x1035" becomes the digits "1035" and then the word 0x1035; a bare "0x" is not stripped
    // (its size is not above 2), and the 'x' then fails the hex check.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      *problem = "--set: token " + std::to_string(*token) + " is a word; its value is 1 to 8 hex digits (0x1035 " +
                 "for 110.35 MHz), not " + value;
      return false;
    }
    out->wordValue = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
  }
  char *end = nullptr;
  out->value = std::strtod(value.c_str(), &end);
  // `end` must reach the end of the text, so "12abc" is refused; strtod reads "nan" and "inf", and
  // the finiteness check refuses them.
  if (*end != '\0' || !std::isfinite(out->value)) {
    *problem = "--set: the value of token " + std::to_string(*token) + " is a finite number, not " + value;
    return false;
  }
  return true;
}

std::string WindowNumber(const PanelWindow &w) {
  char number[8];
  // Two digits at least: window 3 gives "03", as --open takes it in the note printed below.
  std::snprintf(number, sizeof number, "%02d", w.number);
  return number;
}

// Sets `status` to 1 only when there is at least one violation; otherwise the status is left
// unchanged.
void SayViolations(const Panel &panel, const std::string &file, int *status) {
  for (const std::string &v : panel.Violations()) {
    std::cerr << file << ": " << v << "\n";
    *status = 1;
  }
}

/* The windows each gauge's areas show or hide, found by clicking each area
 * in a run of its own (gauge_info.h); one that the panel has not got is a
 * warning at every line that places the gauge. */
std::vector<std::string> WindowToggleWarnings(const PanelLayout &layout, const std::string &file,
                                              const ModulesFolder &modules) {
  std::set<int32_t> idents;
  for (const PanelWindow &w : layout.file.windows)
    if (w.ident) idents.insert(*w.ident);
  // Keyed by module, so a module placed on many lines is read once, and its findings are repeated
  // for each of those lines.
  std::map<std::string, std::vector<std::string>> found;  // module to what its areas toggle that is missing
  std::vector<std::string> warnings;
  for (const PlacedGauge &g : layout.gauges) {
    auto known = found.find(g.place.module);
    if (known == found.end()) {
      GaugeInfo info;
      std::string error;
      std::vector<std::string> missing;
      std::string path;
      // A module that cannot be read prints its note once and caches an empty list, so its later
      // placements add no warnings.
      if (!ModuleInFolder(g.place.module, modules, &path, &error) || !ReadGaugeInfo(path, &info, &error)) {
        std::cerr << "note: " << file << ":" << g.place.line << ": the areas of " << g.place.module
                  << " could not be tried: " << error << "\n";
      } else {
        for (size_t a = 0; a < info.areas.size(); ++a)
          for (const InfoEffect &e : info.areas[a].effects)
            if (e.kind == InfoEffect::kWindow && !idents.count(static_cast<int32_t>(e.id)))
              missing.push_back(
                  "its area " + std::to_string(a) + " (at " + std::to_string(info.areas[a].x) + ", " +
                  std::to_string(info.areas[a].y) + ") shows and hides window ident " + std::to_string(e.id) +
                  ", which the panel has not got; give the window it is for ident=" + std::to_string(e.id));
      }
      // Cached even when empty, so the module is neither read again nor noted again.
      known = found.emplace(g.place.module, missing).first;
    }
    for (const std::string &m : known->second)
      warnings.push_back(file + ":" + std::to_string(g.place.line) + ": " + g.place.module + "!" + g.place.gauge +
                         ": " + m);
  }
  return warnings;
}

/* The panel goes before the windows' buttons are tried: each try is a
 * panel of its own, and one panel is active at a time. The warnings are
 * said in the file's line order, each "FILE:LINE: ...". */
int Check(const PanelLayout &layout, std::unique_ptr<Panel> panel, const PanelCommand &command) {
  int status = 0;
  panel->Unload();
  SayViolations(*panel, command.file, &status);
  // Destroys the panel before any area is tried, so the one panel allowed at a time is free.
  panel.reset();
  std::vector<std::string> warnings = layout.warnings;
  for (std::string &w : WindowToggleWarnings(layout, command.file, layout.modules)) warnings.push_back(std::move(w));
  const size_t at = command.file.size() + 1;
  // Reads the number after "FILE:": for file "a.cfg", `at` is 6, and "a.cfg:12: ..." gives 12; the
  // stable sort keeps warnings on the same line in the order they were added.
  auto line = [&](const std::string &w) { return std::atoi(w.c_str() + std::min(w.size(), at)); };
  std::stable_sort(warnings.begin(), warnings.end(),
                   [&](const std::string &a, const std::string &b) { return line(a) < line(b); });
  for (const std::string &w : warnings) std::cerr << "warning: " << w << "\n";
  // A gauge of another maker's module is no mistake of the file: it is
  // listed, and --strict makes it one.
  const size_t foreign = layout.foreign.size();
  // Errors only when warnings outnumber the foreign modules: 3 warnings with 2 foreign gives
  // status 1, and 2 with 2 leaves it at 0.
  if (warnings.size() > foreign) status = 1;
  if (status == 0)
    std::cout << command.file << ": no problems found"
              << (foreign == 0 ? ""
                               : " (" + std::to_string(foreign) + (foreign == 1 ? " module" : " modules") +
                                     " not here, drawn as boxes)")
              << "\n";
  return status;
}

}  // namespace

int RunPanelCommand(const PanelCommand &command, const std::function<int(const std::string &)> &usage) {
  std::vector<TokenSetting> settings;
  std::string problem;
  // Every --set is parsed before anything is loaded, so a bad one goes to `usage` without touching
  // the panel.
  for (const std::string &text : command.sets) {
    TokenSetting s;
    if (!ParseSetting(text, &s, &problem)) return usage(problem);
    settings.push_back(s);
  }
  // With no --ticks, one tick runs; "0" is allowed and runs none.
  int64_t ticks = 1;
  if (command.ticks) {
    std::optional<int64_t> n = Whole(*command.ticks, 0, kScenarioMaxTicks);
    if (!n)
      return usage("--ticks takes a whole number from 0 to " + std::to_string(kScenarioMaxTicks) + ", not " +
                   *command.ticks);
    ticks = *n;
  }

  int screenWidth = kScreenDefaultWidth, screenHeight = kScreenDefaultHeight;
  // An empty --screen keeps the default size but still selects the screen picture below, since
  // only the presence of `screen` is tested there.
  if (command.screen && !command.screen->empty() &&
      !ParseScreenSize(*command.screen, &screenWidth, &screenHeight, &problem))
    return usage(problem);

  // Held in a unique_ptr so Check can take the panel and destroy it early; `panel` is only an
  // alias.
  auto owned = std::make_unique<Panel>();
  Panel &panel = *owned;
  panel.SetModelEnabled(command.simulator);
  PanelLayout layout;
  std::string error;
  std::vector<std::string> notes;
  PanelLoadOptions options;
  options.strict = command.strict;
  const bool loaded = LoadPanel(command.file, command.modules, &panel, &layout, &error, &notes, options);
  // A section the reader skipped is often why a panel would not load.
  for (const std::string &note : notes) std::cerr << "note: " << note << "\n";
  if (!loaded) {
    std::cerr << error << "\n";
    // Violations are printed here directly; the status is already 1.
    for (const std::string &v : panel.Violations()) std::cerr << command.file << ": " << v << "\n";
    return 1;
  }
  // Check handles its own warning output, so the plain warnings below are printed only when
  // drawing.
  if (command.check) return Check(layout, std::move(owned), command);
  for (const std::string &w : layout.warnings) std::cerr << "warning: " << w << "\n";

  std::vector<size_t> opened;
  for (const std::string &name : command.opens) {
    std::optional<size_t> w = layout.FindWindow(name);
    if (!w) {
      std::string known;
      for (const PanelWindow &pw : layout.file.windows)
        known += (known.empty() ? "" : ", ") + std::to_string(pw.number) + " \"" + pw.title + "\"";
      // The panel is unloaded before `usage` takes over the return.
      panel.Unload();
      return usage("--open: the panel has no window " + name + " (it has " + known + ")");
    }
    opened.push_back(*w);
  }
  // Added after any --open windows, so a window may appear twice in `opened`.
  if (command.allWindows)
    for (size_t w = 0; w < layout.file.windows.size(); ++w) opened.push_back(w);
  // Windows are opened and tokens set before Step, so the ticks run with both in place.
  for (size_t w : opened) panel.SetWindowOpen(layout.WindowKey(w), true);
  for (const TokenSetting &s : settings) {
    if (s.word)
      panel.SetTokenWord(s.token, s.wordValue);
    else
      panel.SetToken(s.token, s.value);
  }
  panel.Step(static_cast<int>(ticks));

  std::error_code ec;
  // Passing `ec` keeps a failure here from throwing; an existing folder is no error.
  std::filesystem::create_directories(command.outDir, ec);
  int status = 0;
  // In screen mode only screen.png is written, and the command returns before any picture of a
  // single window.
  if (command.screen) {
    const std::string path = (std::filesystem::path(command.outDir) / "screen.png").string();
    Image screen;
    if (!RenderScreen(layout, panel, screenWidth, screenHeight, &screen, &error) || !WritePng(screen, path, &error)) {
      std::cerr << "gaugehost panel: " << error << "\n";
      status = 1;
    } else {
      std::cout << "wrote " << path << "\n";
    }
    panel.Unload();
    SayViolations(panel, command.file, &status);
    return status;
  }
  std::vector<size_t> hidden;
  // `names` is indexed by window position, in parallel with layout.file.windows.
  const std::vector<std::string> names = WindowFileNames(layout.file);
  for (size_t w = 0; w < layout.file.windows.size(); ++w) {
    // Shown is judged after the ticks, so a window a gauge hid is left out even if --open opened
    // it.
    if (!layout.WindowShown(panel, w)) {
      hidden.push_back(w);
      continue;
    }
    std::string path = (std::filesystem::path(command.outDir) / (names[w] + ".png")).string();
    if (!RenderWindowToPng(layout, panel, w, path, &error)) {
      std::cerr << "gaugehost panel: " << error << "\n";
      status = 1;
      // One failed window sets the status but does not stop the others from being written.
      continue;
    }
    std::cout << "wrote " << path << "\n";
  }
  // A window left out is said, with the way to draw it: a designer looking
  // for the radio's picture must not think it failed.
  for (size_t w : hidden) {
    const PanelWindow &pw = layout.file.windows[w];
    std::cerr << "note: not drawn: [" << pw.title << "] (window " << WindowNumber(pw) << ") is hidden after " << ticks
              << (ticks == 1 ? " tick" : " ticks") << "; --open " << WindowNumber(pw)
              << " draws it, --all-windows draws every window\n";
  }
  panel.Unload();
  SayViolations(panel, command.file, &status);
  for (const std::string &w : panel.warnings()) std::cerr << command.file << ": warning: " << w << "\n";
  return status;
}
