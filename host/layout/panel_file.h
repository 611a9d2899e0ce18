/* panel_file.h - reads a panel description (panel.cfg) as panel designers
 * write it: which windows a panel has, and which gauge sits where in each.
 *
 *   [Window Titles]
 *   Window00=Main panel
 *   [Window00]
 *   file=panel.bmp          ; background bitmap in the panel's folder
 *   size_mm=640,342         ; design width[, height] of the window
 *   position=0
 *   visible=1
 *   ident=10
 *   gauge00=Vantor.fuel-l!Vantor.fuel, 20, 20, 150
 *
 * Section and key names compare without regard to case. `;` and `//` start a
 * comment anywhere on a line, so neither can appear inside a title or a
 * name. Blank lines, spaces and tabs around `=` and `,`, a UTF-8 byte order
 * mark and CR LF line ends are all accepted.
 *
 * The reader reads every line, whatever an earlier one did wrong, so that
 * one run finds every mistake of the file: on errors it answers false and
 * sets *error to one "NAME:LINE: what is wrong" a line (NAME as the caller
 * gives it), in line order, and *out keeps what was read well (the windows
 * without their faulty lines), for a caller that looks for more mistakes; a
 * caller must not load it. A value in a message is quoted whole up to
 * kPanelMaxQuoted characters, and a gauge line short of a comma says the
 * column it is missing at. Unknown sections and unknown keys of a window are
 * reported in *notes and otherwise skipped, since real panel files carry
 * more than this host draws; but a key or section one or two letters from
 * a known one (`visble`, `guage02`, `[Windw01]`) is a warning with the one
 * meant, since it is far likelier a slip than another program's. What reads but is likely a
 * mistake goes to PanelFile::warnings, "NAME:LINE: what".
 *
 * Where the format leaves a case open, this reader decides:
 *  - `size_mm` is required in every window (positions mean nothing without
 *    it); its height may be left out, and the window's height is then the
 *    one its background gives for that width, or the width when it has none.
 *  - `visible` defaults to 1, `position` to 0; a window without `ident`
 *    cannot be shown or hidden by a gauge. Two windows may not share one.
 *  - A window without a title in [Window Titles] is titled as its section is
 *    written ("Window01"). A title for a window that has no section is a note.
 *  - `file=` with nothing after it means no background.
 *  - A key before the first section is an error: it belongs to nothing.
 *  - Window numbers and gauge numbers lie in 0..99 (two digits, as written);
 *    `gauge1` and `gauge01` are the same key. Gauges are listed in the order
 *    of their numbers, which is the order they are drawn in.
 *  - Numbers are whole decimal numbers. Gauge sizes and window sizes lie in
 *    1..kPanelMaxDesignSize, gauge positions within that much either side of
 *    the window's origin, so a gauge may hang over the edge.
 *  - A background or module file name must name a file in the panel's own
 *    folder: no path separator, drive, `.` or `..`, and no control character.
 *    A module name is the file name without `.gau`; a module written with
 *    it is read without it, and warned about.
 *  - A gauge name is everything after the first `!` up to the first comma,
 *    so a gauge name cannot contain a comma.
 *  - A text longer than kPanelMaxFileBytes is refused before it is read.
 */
#ifndef GAUGE_HOST_PANEL_FILE_H
#define GAUGE_HOST_PANEL_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr size_t kPanelMaxFileBytes = 1 << 20;
constexpr int kPanelMaxDesignSize = 8192;
constexpr int kPanelMaxNumber = 99;  // windows and gauges per window: 00..99
constexpr size_t kPanelMaxNameLength = 255;
constexpr size_t kPanelMaxQuoted = 160;  // characters of a value a message quotes

struct PanelGauge {
  int number = 0;             // NN of gaugeNN
  std::string module;         // module file name without ".gau"
  std::string gauge;          // the gauge's name in its header
  int x = 0, y = 0;           // top left corner, window design units
  std::optional<int> width;   // alone: scale keeping proportions
  std::optional<int> height;  // only with a width
  int line = 0;               // where the gauge was given
};

struct PanelWindow {
  int number = 0;          // NN of [WindowNN]
  std::string title;       // from [Window Titles], else the section's name
  std::string background;  // file name in the panel's folder, empty for none
  int backgroundLine = 0;  // of its file= line
  int designWidth = 0;
  std::optional<int> designHeight;
  int position = 0;
  bool visible = true;
  std::optional<int32_t> ident;  // what TogglePanelWindow names
  int line = 0;                  // of the section header
  std::vector<PanelGauge> gauges;
};

struct PanelFile {
  std::vector<PanelWindow> windows;   // in file order
  std::vector<std::string> warnings;  // "NAME:LINE: what", in line order
};

/* Reads `text`; `name` is what messages call it (usually the file's path).
 * `notes` may be null. */
bool ReadPanelFile(const std::string &text, const std::string &name, PanelFile *out, std::string *error,
                   std::vector<std::string> *notes);

/* Reads the file at `path`, naming it by that path in messages. */
bool ReadPanelFileAt(const std::string &path, PanelFile *out, std::string *error, std::vector<std::string> *notes);

#endif
