// The panel description reader: what a designer's panel.cfg becomes, and the
// exact message each kind of bad line gets, with nothing half-read behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "panel_file.h"
#include "scenario.h"

namespace {

// One line a window, one line a gauge, so that a case shows all it expects.
std::string Describe(const PanelFile &panel) {
  // Each optional field prints a placeholder when absent: a missing design height shows "?", and a
  // missing ident, gauge width or gauge height shows "-". The std::to_string temporaries last
  // until the end of the snprintf call, so their c_str() pointers stay valid while the line is
  // formatted.
  std::string text;
  // Each formatted line must fit in 512 bytes. snprintf cuts a longer line short instead of
  // overrunning the buffer, so a very long title or module name would appear truncated in the
  // description.
  char buffer[512];
  for (const PanelWindow &w : panel.windows) {
    // The "Radios" window of the first case gives "W1 'Radios' bg='' 501x154 pos0 hidden id50
    // @14". A window given only size_mm=100 shows "100x?" instead.
    std::snprintf(buffer, sizeof buffer, "W%d '%s' bg='%s' %dx%s pos%d %s id%s @%d\n", w.number, w.title.c_str(),
                  w.background.c_str(), w.designWidth, w.designHeight ? std::to_string(*w.designHeight).c_str() : "?",
                  w.position, w.visible ? "shown" : "hidden", w.ident ? std::to_string(*w.ident).c_str() : "-", w.line);
    text += buffer;
    for (const PanelGauge &g : w.gauges) {
      // Gauges are printed after their window, indented, in the order w.gauges holds them. The
      // third case shows this is gauge-number order (g2 before g10), not file order.
      std::snprintf(buffer, sizeof buffer, "  g%d %s!%s %d,%d %s,%s @%d\n", g.number, g.module.c_str(), g.gauge.c_str(),
                    g.x, g.y, g.width ? std::to_string(*g.width).c_str() : "-",
                    g.height ? std::to_string(*g.height).c_str() : "-", g.line);
      text += buffer;
    }
  }
  // Every line ends in '\n', so an empty panel describes as "", which is what the empty-file case
  // expects.
  return text;
}

// Every case here must be accepted. The outcome is then pinned twice: by the whole description and
// by the exact list of notes, in order.
TEST(PanelFile, ReadsWhatDesignersWrite) {
  // Each case's wrong text says what a failure would mean, so the case titled "an empty file is
  // refused" expects the file to read and describe as nothing.
  struct Case {
    const char *wrong;  // what a failure would mean
    const char *text;
    const char *expected;
    std::vector<std::string> notes;
  } cases[] = {
      {"the documented example is misread",
       "[Window Titles]\n"
       "Window00=Engine 3\n"
       "Window01=Radios\n"
       "\n"
       "[Window00]\n"
       "file=engine3_panel.bmp      ; optional background bitmap\n"
       "size_mm=400,200             ; design width and height\n"
       "position=7\n"
       "visible=1\n"
       "ident=10\n"
       "gauge00=Vantor.fuel-l!Vantor.fuel, 10, 10, 150\n"
       "gauge01=mox_jetstarter!MOX Jet Engine 3 Starter, 200, 40\n"
       "\n"
       "[Window01]\n"
       "size_mm=501,154\n"
       "visible=0\n"
       "ident=50\n"
       "gauge00=KORV_NAV_ADF!KORV_NAV_ADF, 0, 0\n",
       "W0 'Engine 3' bg='engine3_panel.bmp' 400x200 pos7 shown id10 @5\n"
       "  g0 Vantor.fuel-l!Vantor.fuel 10,10 150,- @11\n"
       "  g1 mox_jetstarter!MOX Jet Engine 3 Starter 200,40 -,- @12\n"
       "W1 'Radios' bg='' 501x154 pos0 hidden id50 @14\n"
       "  g0 KORV_NAV_ADF!KORV_NAV_ADF 0,0 -,- @18\n",
       {}},
      {"names are compared with their case, or spaces around = and , are kept",
       "[WINDOW TITLES]\r\nwindow00 = Main\r\n[window00]\r\nSIZE_MM = 300 , 100\r\n"
       "Gauge00 =  a ! b c ,  -5 ,7 , 20 , 30  \r\n",
       "W0 'Main' bg='' 300x100 pos0 shown id- @3\n"
       "  g0 a!b c -5,7 20,30 @5\n",
       {}},
      {"windows are not kept in file order, or gauges not in the order of their numbers",
       "[Window02]\nsize_mm=100\ngauge10=m!late, 1, 1\ngauge2=m!early, 2, 2\n[Window00]\nsize_mm=50,60\n",
       "W2 'Window02' bg='' 100x? pos0 shown id- @1\n"
       "  g2 m!early 2,2 -,- @4\n"
       "  g10 m!late 1,1 -,- @3\n"
       "W0 'Window00' bg='' 50x60 pos0 shown id- @5\n",
       {}},
      {"comments are not cut at ; or //, or a window without gauges is refused",
       "; a panel\n// by someone\n[Window00] ; the only one\nsize_mm=10 // wide\nfile= \n",
       "W0 'Window00' bg='' 10x? pos0 shown id- @3\n",
       {}},
      {"unknown sections and keys are errors, not notes",
       "\xEF\xBB\xBF[Views]\nwhatever=1\n[Window00]\nsize_mm=10\nzoom=2\n[Window Titles]\nWindow00=A\n"
       "Window07=B\nfoo=bar\n",
       "W0 'A' bg='' 10x? pos0 shown id- @3\n",
       {"p.cfg:1: section [Views] is not read", "p.cfg:5: key 'zoom' in [Window00] is not read",
        "p.cfg:9: key 'foo' in [Window Titles] is not read",
        "p.cfg:8: title for [Window07] but the panel has no such window"}},
      {"the extremes of each range are refused",
       "[Window99]\nsize_mm=8192,1\nposition=8\nident=2147483647\n"
       "gauge99=m!g, -8192, 8192, 8192, 1\ngauge00=m!g, +0, -0, 1\n",
       "W99 'Window99' bg='' 8192x1 pos8 shown id2147483647 @1\n"
       "  g0 m!g 0,0 1,- @6\n"
       "  g99 m!g -8192,8192 8192,1 @5\n",
       {}},
      {"an empty file is refused", "", "", {}},
  };
  // Each case starts from a fresh PanelFile, error and notes, so nothing from one case can leak
  // into the next.
  for (const Case &c : cases) {
    PanelFile panel;
    std::string error;
    std::vector<std::string> notes;
    // ASSERT_TRUE returns from the whole test on the first file that fails to read, so the cases
    // after it do not run and the description of a half-read panel is never compared.
    ASSERT_TRUE(ReadPanelFile(c.text, "p.cfg", &panel, &error, &notes)) << c.wrong << ": " << error;
    EXPECT_EQ(Describe(panel), c.expected) << c.wrong;
    EXPECT_EQ(notes, c.notes) << c.wrong;
  }
}

// Each text must be refused with exactly its message, and the refusal must leave neither notes nor
// a window without a positive width behind.
TEST(PanelFile, RefusesBadLinesNamingThemAndKeepsNothing) {
  const std::string ok = "[Window00]\nsize_mm=100\n";  // lines 1 and 2
  // text is a std::string so a case can be built on ok and can hold a NUL byte. The NUL case
  // passes an explicit length of 20 so the byte at column 10 stays in the text rather than ending
  // it.
  struct Case {
    const char *wrong;
    std::string text;
    const char *message;
  } cases[] = {
      {"a gauge without ! is taken", ok + "gauge00=fuel, 1, 2\n",
       "p.cfg:3: gauge 'fuel' has no '!' between module and gauge name"},
      {"a gauge without a module is taken", ok + "gauge00= !g, 1, 2\n",
       "p.cfg:3: gauge without a module file name before '!'"},
      {"a gauge without a name is taken", ok + "gauge00=m! , 1, 2\n", "p.cfg:3: gauge without a gauge name after '!'"},
      {"a gauge without a place is taken", ok + "gauge00=m!g, 1\n",
       "p.cfg:3: a gauge is FILE!GAUGE, x, y[, width[, height]], not 'm!g, 1'"},
      {"a sixth field is ignored", ok + "gauge00=m!g, 1, 2, 3, 4, 5\n",
       "p.cfg:3: a gauge is FILE!GAUGE, x, y[, width[, height]], not 'm!g, 1, 2, 3, 4, 5'"},
      {"NaN passes as a number", ok + "gauge00=m!g, NaN, 2\n",
       "p.cfg:3: gauge x must be a whole number in -8192..8192, not 'NaN'"},
      {"a fraction is truncated", ok + "gauge00=m!g, 1, 2.5\n",
       "p.cfg:3: gauge y must be a whole number in -8192..8192, not '2.5'"},
      {"an overflowing number wraps", ok + "gauge00=m!g, 1, 2, 4294967297\n",
       "p.cfg:3: gauge width must be a whole number in 1..8192, not '4294967297'"},
      {"a very long number overflows the parser", ok + "gauge00=m!g, 99999999999999999999999999999, 2\n",
       "p.cfg:3: gauge x must be a whole number in -8192..8192, not '99999999999999999999999999999'"},
      {"a zero size is taken", ok + "gauge00=m!g, 1, 2, 0\n",
       "p.cfg:3: gauge width must be a whole number in 1..8192, not '0'"},
      {"a negative height is taken", ok + "gauge00=m!g, 1, 2, 5, -5\n",
       "p.cfg:3: gauge height must be a whole number in 1..8192, not '-5'"},
      {"an empty field is read as 0", ok + "gauge00=m!g, 1, , 5\n",
       "p.cfg:3: gauge y must be a whole number in -8192..8192, not ''"},
      {"an absurd window size is taken", "[Window00]\nsize_mm=100000,5\n",
       "p.cfg:2: size_mm width must be a whole number in 1..8192, not '100000'"},
      {"a negative window height is taken", "[Window00]\nsize_mm=100,-1\n",
       "p.cfg:2: size_mm height must be a whole number in 1..8192, not '-1'"},
      {"a third size is ignored", "[Window00]\nsize_mm=1,2,3\n",
       "p.cfg:2: size_mm takes a width and an optional height, not '1,2,3'"},
      {"a window without a size is taken", "[Window00]\nident=3\n[Window01]\nsize_mm=5\n",
       "p.cfg:1: [Window00] has no size_mm"},
      {"the last window's missing size goes unseen", "[Window00]\n", "p.cfg:1: [Window00] has no size_mm"},
      {"visible=yes is taken", ok + "visible=yes\n", "p.cfg:3: visible must be 0 or 1, not 'yes'"},
      {"position 9 is taken", ok + "position=9\n", "p.cfg:3: position must be a whole number in 0..8, not '9'"},
      {"a negative ident is taken", ok + "ident=-1\n",
       "p.cfg:3: ident must be a whole number in 0..2147483647, not '-1'"},
      {"two windows answer one ident", ok + "ident=50\n[Window01]\nsize_mm=5\nident=50\n",
       "p.cfg:6: ident 50 already belongs to [Window00] (line 1)"},
      {"a repeated key overrides the first", ok + "SIZE_MM=5\n", "p.cfg:3: duplicate key 'SIZE_MM' (first on line 2)"},
      {"gauge1 and gauge01 are two gauges", ok + "gauge01=m!g, 1, 2\ngauge1=m!h, 1, 2\n",
       "p.cfg:4: duplicate key 'gauge1' (first on line 3)"},
      {"a repeated title overrides the first", "[Window Titles]\nWindow00=A\nwindow0=B\n",
       "p.cfg:3: duplicate key 'window0' (first on line 2)"},
      {"a repeated section merges", ok + "[window0]\n", "p.cfg:3: duplicate section [window0] (first on line 1)"},
      {"an empty title is taken", "[Window Titles]\nWindow00=\n", "p.cfg:2: empty title for 'Window00'"},
      {"window 100 is taken", "[Window100]\nsize_mm=5\n", "p.cfg:1: window number in [Window100] must lie in 00..99"},
      {"gauge 100 is taken", ok + "gauge100=m!g, 1, 2\n", "p.cfg:3: number in key 'gauge100' must lie in 00..99"},
      {"a key outside any section is taken", "size_mm=5\n", "p.cfg:1: key 'size_mm' before any section"},
      {"a line that is neither is skipped", ok + "gauge00 m!g 1 2\n",
       "p.cfg:3: expected [section] or key=value, not 'gauge00 m!g 1 2'"},
      {"a key without a name is taken", ok + "=5\n", "p.cfg:3: no key before '='"},
      {"an unclosed section is taken", "[Window00\n", "p.cfg:1: section header without ']': '[Window00'"},
      {"a nameless section is taken", "[ ]\n", "p.cfg:1: section without a name"},
      {"a NUL inside a name is taken", ok + std::string("gauge00=m\0x!g, 1, 2\n", 20),
       "p.cfg:3: a NUL byte at column 10; panel files are text"},
      {"a long bad value is not quoted whole", ok + "visible=" + std::string(100, '7') + "\n",
       "p.cfg:3: visible must be 0 or 1, not '7777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777'"},
      {"a background outside the folder is read", ok + "file=../secret.bmp\n",
       "p.cfg:3: background file '../secret.bmp' has a '..' part; it must name a file in the panel's folder"},
      {"a background in a subfolder is read", ok + "file=art/panel.bmp\n",
       "p.cfg:3: background file 'art/panel.bmp' has a path separator; it must name a file in the panel's folder"},
      {"a background by absolute path is read", ok + "file=/etc/passwd\n",
       "p.cfg:3: background file '/etc/passwd' is an absolute path; it must name a file in the panel's folder"},
      {"a background on a drive is read", ok + "file=C:panel.bmp\n",
       "p.cfg:3: background file 'C:panel.bmp' names a drive; it must name a file in the panel's folder"},
      {"a module outside the folder is loaded", ok + "gauge00=..\\..\\evil!g, 1, 2\n",
       "p.cfg:3: module file '..\\..\\evil' has a '..' part; it must name a file in the panel's folder"},
      {"a module named .. is loaded", ok + "gauge00=..!g, 1, 2\n",
       "p.cfg:3: module file '..' has a '..' part; it must name a file in the panel's folder"},
      {"a module by absolute Windows path is loaded", ok + "gauge00=\\\\server\\share\\m!g, 1, 2\n",
       "p.cfg:3: module file '\\\\server\\share\\m' is an absolute path; it must name a file in the panel's folder"},
      {"a huge text is read", ok + "; " + std::string(kPanelMaxFileBytes, 'x') + "\n",
       "p.cfg: larger than 1048576 bytes"},
      {"a gauge the drawing refuses is read", ok + "gauge00=m!g, 0, 0, 8192, 8192\n",
       "p.cfg:3: gauge size 8192 x 8192 is more than a panel draws: each side at most 8192 and the area at most "
       "16777216 pixels"},
      {"a window the drawing refuses is read", "[Window00]\nsize_mm=8192, 4097\n",
       "p.cfg:2: size_mm 8192 x 4097 is more than a panel draws: each side at most 8192 and the area at most "
       "16777216 pixels"},
      {"a title that reads as a window number is taken", "[Window Titles]\nWindow01=05\n",
       "p.cfg:2: title '05' reads as a window number; a title needs a character other than a digit"},
  };
  // EXPECT is used instead of ASSERT in this loop, so every case runs and reports even when an
  // earlier one fails.
  for (const Case &c : cases) {
    PanelFile panel;
    panel.windows.resize(1);  // what was there must go too
    std::string error;
    std::vector<std::string> notes;
    // The same file name "p.cfg" is passed in every case, and each message begins with it,
    // followed by the line number where the reader knows one.
    EXPECT_FALSE(ReadPanelFile(c.text, "p.cfg", &panel, &error, &notes)) << c.wrong;
    EXPECT_EQ(error, c.message) << c.wrong;
    // This check passes when the reader leaves the list empty or leaves only windows with a
    // positive width. A window kept half-read, before its size_mm was taken, fails it.
    for (const PanelWindow &w : panel.windows) EXPECT_GT(w.designWidth, 0) << c.wrong << ": what was there stayed";
    // A refused file must report only its error. Notes gathered on earlier lines before the
    // failing line must not remain.
    EXPECT_TRUE(notes.empty()) << c.wrong << ": notes of a refused file";
  }
}

// A panel file and a script are texts read by one set of rules: what an
// editor's line ends and encodings do to one, they do to the other.
std::string LineEnds(const std::string &text, const std::string &end) {
  // Every '\n' is replaced by end and every other byte is copied unchanged. Both sample texts
  // below end in '\n', so their last line also gets the new ending.
  std::string out;
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}
// A zero byte is appended after each byte, which is little-endian UTF-16 only for ASCII text such
// as the two samples.
std::string Utf16(const std::string &text) {
  std::string out;
  for (char c : text) out += std::string(1, c) + '\0';
  return out;
}
std::string LoneCr(const std::string &t) { return LineEnds(t, "\r"); }
std::string MarkAndCrLf(const std::string &t) { return "\xEF\xBB\xBF" + LineEnds(t, "\r\n"); }
// Drops the final byte, which is the trailing '\n' of both samples. The text must be non-empty.
std::string NoLastEnd(const std::string &t) { return t.substr(0, t.size() - 1); }
// FF FE is the little-endian byte order mark, matching the byte order Utf16 produces.
std::string Utf16WithMark(const std::string &t) { return "\xFF\xFE" + Utf16(t); }
std::string NulOnLine2(const std::string &t) { return std::string(t).insert(t.find('\n') + 3, 1, '\0'); }

// Both readers are given the same transformation of a two-line text and must agree: both accept it
// or both refuse it with the same phrase.
TEST(PanelFile, ReadsLineEndsAndEncodingsAsScriptsDo) {
  const std::string panel = "[Window00]\nsize_mm=100\n";
  const std::string script = "tick 1\ntick 2\n";
  struct Case {
    const char *editor;
    std::string (*make)(const std::string &);  // the same change to either text
    const char *refusal;                       // in both messages, or null when both read it
  } cases[] = {
      {"lone CR line ends", LoneCr, nullptr},
      {"CR LF and a byte order mark", MarkAndCrLf, nullptr},
      {"no end on the last line", NoLastEnd, nullptr},
      {"UTF-16 with its mark", Utf16WithMark, "is UTF-16; save it as UTF-8"},
      {"UTF-16 without a mark", Utf16, "is UTF-16; save it as UTF-8"},
      {"a NUL on line 2", NulOnLine2, ":2: a NUL byte at column 3"},
  };
  for (const Case &c : cases) {
    PanelFile read;
    std::string panelError, scriptError;
    std::vector<ScenarioCommand> commands;
    // Notes are passed as nullptr, so the reader must work without a place to put notes.
    const bool panelRead = ReadPanelFile(c.make(panel), "p.cfg", &read, &panelError, nullptr);
    const bool scriptRead = ParseScenario(c.make(script), "s.txt", &commands, &scriptError);
    // A case with no refusal phrase must be read by both readers. A case with a phrase must be
    // refused by both.
    EXPECT_EQ(panelRead, c.refusal == nullptr) << c.editor << ": " << panelError;
    EXPECT_EQ(scriptRead, c.refusal == nullptr) << c.editor << ": " << scriptError;
    if (c.refusal) {
      EXPECT_NE(panelError.find(c.refusal), std::string::npos) << c.editor << ": " << panelError;
      EXPECT_NE(scriptError.find(c.refusal), std::string::npos) << c.editor << ": " << scriptError;
    } else {
      // ASSERT here stops before read.windows[0] is indexed when the window count is wrong. An
      // accepted panel must hold exactly its one window with width 100, and the script exactly its
      // two tick commands.
      ASSERT_EQ(read.windows.size(), 1u) << c.editor;
      EXPECT_EQ(read.windows[0].designWidth, 100) << c.editor;
      EXPECT_EQ(commands.size(), 2u) << c.editor;
    }
  }
}

}  // namespace
