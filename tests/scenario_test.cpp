// Scenario scripts: a bad line is named by its number before anything runs,
// expects pass and fail against the real avionics master, and what goes
// wrong at run time is reported with its line and the right exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "contact_sheet.h"
#include "module_path.h"
#include "scenario.h"
#include "scenario_verbs.h"
#include "sim_events.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each script must fail to parse, and its error must begin with the file name and the line of the
// first bad line. The message column is only a fragment searched for inside the error, so a case
// holds even when the full text adds a usage list or a hint.
TEST(ScenarioParse, ABadLineIsReportedWithItsNumber) {
  // The line counts comment and blank lines too: in the third case the bare "set 291" is the fifth
  // line of the script, after a comment, a blank line, a load and an indented comment.
  struct Case {
    std::string script;
    int line;
    const char *message;
  } cases[] = {
      {"frobnicate 1", 1, "unknown command \"frobnicate\""},
      {"\x01\xff 1", 1, "unknown command \"\\x01\\xFF\""},  // a binary file prints readably
      {"# comment\n\nload a\n  # another\nset 291", 5, "usage: set TOKEN VALUE"},
      {"set 291 lots", 1, "value \"lots\" is not a number"},
      {"set 0 1", 1, "token \"0\" is not an integer"},
      {"setword 291 0x10", 1, "not a word token"},
      {"setword 27 0x123456789", 1, "not 1 to 8 hex digits"},
      {"named x 3000000000", 1, "value \"3000000000\" is not an integer"},
      {"named \"\" 1", 1, "non-empty name"},
      {"partner a 1 2", 1, "usage: partner NAME [VALUE]"},
      {"click 1", 1, "usage: click X Y [EVENTS]"},
      {"click 1 2 zz", 1, "event flags \"zz\""},
      {"tick -1", 1, "tick count \"-1\""},
      {"tick 2x", 1, "tick count \"2x\""},
      {"tick -1s", 1, "duration \"-1s\""},
      {"tick 2.5", 1, "seconds are written with an s: tick 2.5s"},
      {"tick 10000001", 1, "from 0 to 10000000"},
      {"tick 1\nclock 18", 2, "before the first tick (line 1)"},
      {"clock 0", 1, "ticks per second"},
      {"select maybe", 1, "selector \"maybe\""},
      {"snapshot out.bmp", 1, "ends in .png"},
      {"sound out.mp3", 1, "a sound's file name ends in .wav"},
      {"trace out.txt", 1, "a trace's file name ends in .jsonl"},
      {"snapshot ../escape.png", 1, "has a \"..\" part"},
      {"trace a/../../escape.jsonl", 1, "has a \"..\" part"},
      {"sound a\\..\\..\\escape.wav", 1, "has a \"..\" part"},
      {"snapshot /abs/dir/x.png", 1, "is absolute"},
      {"snapshot C:x.png", 1, "is absolute"},
      {"snapshot \\\\server\\x.png", 1, "is absolute"},
      {"tik 1", 1, "unknown command \"tik\"; did you mean tick?"},
      {std::string("snapshot a\0b.png", 16), 1, "a NUL byte at column 11"},
      {"repeat 0 click 1 1", 1, "repeat count \"0\" is not an integer from 1"},
      {"repeat 3", 1, "usage: repeat N COMMAND..."},
      {"repeat 3 clik 1 1", 1, "unknown command \"clik\"; did you mean click?"},
      {"repeat 3 click 1", 1, "usage: click X Y [EVENTS]"},
      {"repeat 2 repeat 2 start", 1, "not another repeat"},
      {"repeat 2 tick 6000000", 1, "runs past 10000000 ticks"},
      {"repeat 2 tick 50000s", 1, "runs past 86400s"},
      {"print", 1, "usage: print text N | print text GAUGE N | print named NAME"},
      {"print colour", 1, "cannot print \"colour\""},
      {"print keys now", 1, "usage: print keys"},
      {"print token 0", 1, "token \"0\" is not an integer from 1"},
      {"start now", 1, "usage: start"},
      {"expect", 1, "usage: expect text"},
      {"expect colour 1", 1, "cannot expect \"colour\""},
      {"expect text 0 \"unclosed", 1, "quoted text is not closed"},
      {"expect text 0 \"a\"b", 1, "followed by a space"},
      {"expect text 0 \"a\\n\"", 1, "may follow a backslash"},
      {"expect text 0 a\"b", 1, "a quote may only open a word"},
      {"expect text 0", 1, "usage: expect text N \"TEXT\""},
      {"expect key 1", 1, "usage: expect key ID VALUE"},
      {"expect key 0x1FFFFFFFF 0", 1, "key id"},
      {"expect named x maybe", 1, "value \"maybe\""},
      {"expect window 50 ajar", 1, "\"open\" or \"closed\", not \"ajar\""},
  };
  for (const Case &c : cases) {
    std::vector<ScenarioCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.script, "s.txt", &commands, &error)) << c.script;
    // The comparison at offset 0 is a prefix test: "s.txt:5: " must open the error, not merely
    // appear somewhere in it.
    std::string where = "s.txt:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.rfind(where, 0), 0u) << c.script << " gave: " << error;
    // Only a substring is required, so "not a word token" or "key id" passes whatever wording
    // surrounds it.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " gave: " << error;
  }
}

TEST(ScenarioParse, QuotesCommentsAndNumbersReadAsWritten) {
  // The first line's C literal becomes the script text "a \"b\" # c\\" followed by a comment and a
  // CRLF ending. Inside the quotes an escaped quote stays a quote, the # is kept and the doubled
  // backslash becomes one. The comment after the closing quote is dropped.
  const char *script =
      "expect text 1 \"a \\\"b\\\" # c\\\\\"  # a comment\r\n"
      "expect key 0x100AD 4400\n"
      "setword 27 1130\n"
      "tick 2.5s\n"
      "expect text 0 \"\"\n"
      "select none\n";
  std::vector<ScenarioCommand> c;
  std::string error;
  ASSERT_TRUE(ParseScenario(script, "s.txt", &c, &error)) << error;
  // One command for each of the six lines; nothing is produced for the comment or the line ends.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].text, "a \"b\" # c\\");
  EXPECT_EQ(c[0].a, 1);
  // The key id written as 0x100AD is stored in a and compared with kNavSetEvent; the value 4400
  // goes to b as a decimal number.
  EXPECT_EQ(c[1].a, kNavSetEvent);
  EXPECT_EQ(c[1].b, 4400);
  EXPECT_EQ(c[2].word, 0x1130u);  // a word is always hex, 0x or not
  // The flag marks a duration given with an s, so 2.5 is seconds rather than a tick count.
  EXPECT_TRUE(c[3].flag);
  EXPECT_EQ(c[3].value, 2.5);
  EXPECT_EQ(c[4].text, "");
  // "select none" is stored as the selector -1, and each command keeps the line it came from.
  EXPECT_EQ(c[5].a, -1);
  EXPECT_EQ(c[5].line, 6);
}

// Parsing goes on past a bad line and gathers every error. The errors are joined by newlines with
// none after the last, and the command list is left empty even though the first, third and sixth
// lines are valid.
TEST(ScenarioParse, EveryBadLineIsReportedAndNoneOfTheScriptIsKept) {
  std::vector<ScenarioCommand> commands;
  std::string error;
  EXPECT_FALSE(ParseScenario("load Vantor.avmaster\nstrat\nstart\ntick 2.5\nclick 1\nsnapshot ok.png\n", "s.txt",
                             &commands, &error));
  // The whole error is compared here. The tick line joins the "not a whole number" reason with the
  // seconds hint, and the click usage lists both of its forms, where the first test only matched
  // the first form.
  EXPECT_EQ(error,
            "s.txt:2: unknown command \"strat\"; did you mean start?\n"
            "s.txt:4: tick count \"2.5\" is not a whole number; seconds are written with an s: tick 2.5s\n"
            "s.txt:5: usage: click X Y [EVENTS] | click WINDOW X Y [EVENTS]");
  EXPECT_TRUE(commands.empty());
}

// Scripts saved by other editors: a byte-order mark or old Mac line ends
// read as written; an encoding that is not UTF-8 is named, not misread.
TEST(ScenarioParse, ScriptsFromOtherEditorsReadAsWrittenOrAreNamed) {
  // A null error means the text must parse; lines then gives each command's expected line number,
  // in order.
  struct Case {
    std::string text;
    const char *error;  // null: parses
    std::vector<int> lines;
  } cases[] = {
      {"\xEF\xBB\xBFstart\nkill\n", nullptr, {1, 2}},
      {"start\rkill\r\rtick 1\r", nullptr, {1, 2, 4}},
      {"start\r\n\r\nkill", nullptr, {1, 3}},
      {std::string("\xFF\xFEs\0t\0", 6), "s.txt:1: this script is UTF-16; save it as UTF-8", {}},
      {std::string("\xFE\xFF\0s\0t", 6), "s.txt:1: this script is UTF-16; save it as UTF-8", {}},
      {std::string("s\0t\0", 4), "s.txt:1: this script is UTF-16; save it as UTF-8", {}},
      {std::string("\xFF\xFE\0\0s\0\0\0", 8), "s.txt:1: this script is UTF-32; save it as UTF-8", {}},
  };
  for (const Case &c : cases) {
    std::vector<ScenarioCommand> commands;
    std::string error;
    bool ok = ParseScenario(c.text, "s.txt", &commands, &error);
    if (c.error) {
      EXPECT_FALSE(ok) << c.error;
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(commands.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i].line, c.lines[i]) << c.text;
    // Every passing case begins with start, so a mark left on the first word would make the verb
    // lookup fail or give another name.
    EXPECT_STREQ(commands[0].verb->name, "start") << "the byte-order mark became part of the first word";
  }
}

// The verb table is the language; the reference must list each of its forms
// and nothing else.
TEST(ScenarioDocs, TheReferenceListsEveryVerbOfTheTableAndNoOther) {
  // Reads the reference from the source tree and fails at once if the file cannot be opened.
  std::ifstream file(std::string(GAUGE_SOURCE_DIR) + "/docs/scenarios.md");
  ASSERT_TRUE(file.is_open());
  std::set<std::string> documented, table;
  std::string line;
  bool inLanguage = false;
  while (std::getline(file, line)) {
    // Any "## " heading resets the flag, so only rows between "## The language" and the next
    // heading are read.
    if (line.rfind("## ", 0) == 0) inLanguage = line == "## The language";
    // Only table rows whose first cell opens with a backtick count.
    if (!inLanguage || line.rfind("| `", 0) != 0) continue;
    // The cell is the first column: from index 2 up to the first " |" after it. For example "|
    // `tick N` | runs" gives "`tick N`".
    std::string cell = line.substr(2, line.find(" |", 2) - 2);
    // Each backtick pair in the cell is one documented form; open moves past the closing backtick
    // before the next search.
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
      size_t close = cell.find('`', open + 1);
      std::string form = cell.substr(open + 1, close - open - 1);
      // Removes the backslash of each markdown-escaped pipe, so the form reads "|" just as the
      // usage text does.
      for (size_t bar; (bar = form.find("\\|")) != std::string::npos;) form.erase(bar, 1);
      documented.insert(form);
      open = close + 1;
    }
  }
  // Each verb's usage string may hold several forms joined by " | ". For example "click X Y
  // [EVENTS] | click WINDOW X Y [EVENTS]" becomes two forms.
  for (const ScenarioVerbUsage &verb : ScenarioVerbUsages()) {
    std::string usage = verb.usage;
    // bar + 3 skips the three characters of the " | " separator.
    for (size_t start = 0, bar;; start = bar + 3) {
      bar = usage.find(" | ", start);
      // With no separator left, npos as the length takes the rest of the string as the last form.
      table.insert(usage.substr(start, bar == std::string::npos ? bar : bar - start));
      if (bar == std::string::npos) break;
    }
  }
  // Checked both ways: a form missing from the reference fails here, a documented form with no
  // verb fails on the next line.
  for (const std::string &form : table) EXPECT_TRUE(documented.count(form)) << "not in docs/scenarios.md: " << form;
  for (const std::string &form : documented) EXPECT_TRUE(table.count(form)) << "no such verb: " << form;
}

// Each run writes into its own temporary folder. SetUp points the output folder, the module folder
// and both streams at this fixture, so messages and files can be checked after the run.
class ScenarioRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before anything runs if the temporary folder has no path.
    ASSERT_FALSE(dir.empty());
    options.outDir = dir.string();
    options.moduleDir = GAUGE_MODULE_DIR;
    options.out = &out;
    options.err = &err;
  }

  // Both streams are cleared first, so each call's output is judged alone. The script is named
  // "s.txt", which is why every message starts "s.txt:N:".
  int Run(const std::string &script) {
    out.str("");
    err.str("");
    return RunScenarioText(script, "s.txt", options);
  }

  // Native, sanitizer and Wine runs of this test may overlap.
  TempFolder folder{"gauge-scenario"};
  // Members are built in declaration order, so folder must stay above dir; dir is copied from
  // folder.path.
  const fs::path dir = folder.path;
  ScenarioOptions options;
  std::ostringstream out, err;
};

const char kStarted[] = "load Vantor.avmaster\nstart\ntick 1\n";  // lines 1 to 3

TEST_F(ScenarioRunTest, AvionicsMasterPassesItsExpectsAndWritesItsFiles) {
  // The first click at 24, 48 and a tick open window 50, and the second click closes it again. A
  // named variable set by the script reads back, while one nobody set reads as none. The second
  // snapshot goes into a sub folder that the script never creates itself.
  int code = Run(std::string(kStarted) +
                 "expect window 50 closed\n"
                 "snapshot rest.png\n"
                 "click 24 48\n"
                 "tick 1\n"
                 "expect window 50 open\n"
                 "expect key none\n"
                 "named bus_volts 28\n"  // nobody owns it: the host plays the partner
                 "expect named bus_volts 28\n"
                 "expect named start3_light none\n"
                 "click 24 48\n"
                 "expect window 50 closed\n"
                 "snapshot sub/twice.png\n"
                 "trace trace.jsonl\n");
  EXPECT_EQ(code, kScenarioPassed) << err.str();
  EXPECT_EQ(err.str(), "");
  // Over 100 bytes each, taken as a written picture rather than an empty file.
  EXPECT_GT(fs::file_size(dir / "rest.png"), 100u);
  EXPECT_GT(fs::file_size(dir / "sub" / "twice.png"), 100u);
  std::ifstream trace(dir / "trace.jsonl");
  std::string first;
  std::getline(trace, first);
  // The trace holds one JSON object per line; its first record is window 50 opening.
  EXPECT_EQ(first, "{\"tick\":1,\"kind\":\"window\",\"id\":50,\"open\":true}");
  // Standard output reports each written file by its full path.
  EXPECT_NE(out.str().find("wrote " + (dir / "rest.png").string()), std::string::npos) << out.str();
}

#ifndef _WIN32
// The mix follows the script's clock: a tick at 36 a second is half the
// samples of one at 18, and the starter's press is heard from its tick on.
TEST_F(ScenarioRunTest, SoundWritesTheMixSoFarOnTheScriptsClock) {
  // The script runs 4 ticks before the press and 36 after, 40 ticks in all on a clock of 36 a
  // second.
  int code =
      Run("clock 36\n"
          "load mox_jetstarter\n"
          "start\n"
          "named startvolts3_on 1\n"
          "tick 4\n"
          "click 28 47\n"
          "tick 36\n"
          "sound starter.wav\n");
  ASSERT_EQ(code, kScenarioPassed) << err.str();
  std::ifstream file(dir / "starter.wav", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // At 22050 samples a second, 40 ticks at 36 a second give 40 * 22050 / 36 = 24500 samples.
  const size_t samples = 40 * 22050 / 36;
  // A 44-byte header and two bytes a sample: 44 + 2 * 24500 = 49044 bytes.
  ASSERT_EQ(bytes.size(), 44 + 2 * samples);
  // Sample i is a little-endian signed 16-bit value at bytes 44 + 2i and 45 + 2i.
  auto sample = [&](size_t i) { return int16_t(uint8_t(bytes[44 + 2 * i]) | uint8_t(bytes[45 + 2 * i]) << 8); };
  // The four ticks before the click are 4 * 22050 / 36 = 2450 samples, all of which must be
  // silent.
  const size_t press = 4 * 22050 / 36;
  for (size_t i = 0; i < press; ++i) ASSERT_EQ(sample(i), 0) << "silence before the press, sample " << i;
  bool heard = false;
  // Stops at the first non-zero sample after the press.
  for (size_t i = press; i < samples && !heard; ++i) heard = sample(i) != 0;
  EXPECT_TRUE(heard) << "the click and the spool-up after the press";
  EXPECT_NE(out.str().find("wrote " + (dir / "starter.wav").string()), std::string::npos) << out.str();
}
#endif

TEST_F(ScenarioRunTest, AFailedExpectSaysWhatItGotAndTheRunGoesOn) {
  struct Case {
    const char *lines;  // from line 4
    const char *message;
  } cases[] = {
      {"expect window 50 open", "s.txt:4: expected window 50 open, got closed"},
      {"click 24 48\nexpect window 50 closed", "s.txt:5: expected window 50 closed, got open"},
      {"expect text 0 \"ON\"", "s.txt:4: expected text 0 \"ON\", got no string element 0 (the gauge has 0)"},
      {"expect key 0x10194 0", "s.txt:4: expected key 0x10194 (65940) value 0x0 (0), got no key event"},
      {"expect named start3_light 1", "s.txt:4: expected named \"start3_light\" 1, got no such named variable"},
      {"named x 5\nexpect named x 6", "s.txt:5: expected named \"x\" 6, got 5"},
      {"partner x\nexpect named x none", "s.txt:5: expected no named variable \"x\", got one holding 0"},
  };
  for (const Case &c : cases) {
    int code = Run(std::string(kStarted) + c.lines + "\nsnapshot after.png\n");
    // A failed expect gives kScenarioFailed, and err holds exactly that one message.
    EXPECT_EQ(code, kScenarioFailed) << c.lines;
    EXPECT_EQ(err.str(), std::string(c.message) + "\n") << c.lines;
    EXPECT_TRUE(fs::exists(dir / "after.png")) << c.lines << ": the run stopped at the failed expect";
    // Removed so the next case has to write its own file.
    fs::remove(dir / "after.png");
  }
}

// The radio sends key events: each `expect key` checks the next one in the
// order they were sent, and `expect key none` proves nothing more was sent.
TEST_F(ScenarioRunTest, KeyEventsAreCheckedOneByOneInTheOrderSent) {
  const std::string clicks =
      "load KORV_NAV_ADF\nstart\nsetword 27 0x1300\ntick 1\n"
      "click 300 20\n"  // NAV active, megahertz up: the simulator's own step event
      "click 360 80\n"  // NAV transfer: the standby goes active
      "tick 1\n";
  // The expects must name the events in the order sent, and "expect key none" then passes because
  // both were consumed.
  EXPECT_EQ(Run(clicks + "expect key 0x1006D 0\n"
                         "expect key 0x100AD 0x800\n"
                         "expect key none\n"
                         // The simulator stepped to 114.00 before the transfer kept it.
                         "expect text 1 \"114.00\"\n"),
            kScenarioPassed)
      << err.str();
  EXPECT_EQ(err.str(), "");

  EXPECT_EQ(Run(clicks + "expect key 0x100AD 0x800\n"  // line 8: the step event came first
                         "expect key none\n"),
            kScenarioFailed);
  EXPECT_EQ(err.str(),
            "s.txt:8: expected key 0x100AD (65709) value 0x800 (2048), got key 0x1006D (65645) value 0x0 (0)\n"
            "s.txt:9: expected no more key events, got key 0x100AD (65709) value 0x800 (2048)\n");
}

// A command the gauge's state forbids ends the run with kScenarioBadScript. The appended snapshot
// must never be written, and err must open with the message shown.
TEST_F(ScenarioRunTest, ACommandTheGaugesStateForbidsStopsTheRun) {
  struct Case {
    const char *script;
    const char *message;
  } cases[] = {
      {"click 1 1", "s.txt:1: click: no module is loaded"},
      {"load Vantor.avmaster\ntick 1", "s.txt:2: tick: the gauge is not started"},
      {"load Vantor.avmaster\nstart\nkill\nsnapshot x.png", "s.txt:4: snapshot: the gauge has been killed"},
      {"load Vantor.avmaster\nstart\nkill\nstart", "s.txt:4: start: the gauge has been started already"},
      {"load Vantor.avmaster\nunload\nunload", "s.txt:3: unload: no module is loaded"},
      {"load no-such-gauge", "s.txt:1: load: no module no-such-gauge in "},
      {"load Vantor.avmaster\nkill", "s.txt:2: kill: the gauge is not started"},
      // Seconds on a fast clock would slip past the cap a count of ticks has.
      {"clock 1000\nload Vantor.avmaster\nstart\ntick 86400s",
       "s.txt:4: tick: 86400000 ticks on a clock of 1000 a second; one tick runs at most 10000000"},
  };
  for (const Case &c : cases) {
    int code = Run(std::string(c.script) + "\nsnapshot never.png\n");
    EXPECT_EQ(code, kScenarioBadScript) << c.script;
    // Prefix test, so text after the message, such as the module folder, is allowed.
    EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << c.script << " gave: " << err.str();
    EXPECT_FALSE(fs::exists(dir / "never.png")) << c.script;
  }
}

// Tests beside a panel: a script in tests/ loads ../panel.cfg and reads the
// radio's texts by its name or its line; a panel outside the root or the
// script's folder, also through a link, and a gauge the panel does not have
// are script errors.
TEST_F(ScenarioRunTest, APanelScriptReadsTheTextsOfAGaugeByNameOrLine) {
  fs::create_directories(dir / "panel" / "tests");
  std::ofstream(dir / "panel" / "panel.cfg") << "[Window00]\nsize_mm=600\n"
                                                "gauge00=KORV_NAV_ADF!KORV_NAV_ADF, 0, 0\n"
                                                "gauge01=Vantor.avmaster!Vantor.avmaster.gau, 520, 0\n";
  // Scripts are taken to live in panel/tests, so "../panel.cfg" means panel/panel.cfg, and the
  // panel folder is the root.
  options.scriptDir = (dir / "panel" / "tests").string();
  options.root = (dir / "panel").string();
  // Setting word token 27 to 0x1130 and ticking makes the radio show "111.30".
  const std::string tuned = "setword 27 0x1130\ntick 1\n";
  struct Case {
    std::string script;
    int status;
    std::string said;  // in what the run printed
  } cases[] = {
      {"panel ../panel.cfg\n" + tuned + "expect text KORV_NAV_ADF 0 \"111.30\"\nprint text 3 0\n", kScenarioPassed,
       "s.txt:5: text 3 0 \"111.30\""},
      {"panel ../panel.cfg\n" + tuned + "expect text KORV_NAV_ADF!KORV_NAV_ADF 0 \"108.00\"\n", kScenarioFailed,
       "s.txt:4: expected text KORV_NAV_ADF!KORV_NAV_ADF 0 \"108.00\", got \"111.30\""},
      {"panel ../panel.cfg\n" + tuned + "print text KORV_NAV 0\n", kScenarioBadScript,
       "s.txt:4: print text: the panel has no gauge \"KORV_NAV\"; did you mean KORV_NAV_ADF?"},
      {"panel ../panel.cfg\n" + tuned + "print text 9 0\n", kScenarioBadScript,
       "the panel has no gauge on line 9 (its gauges, by line: 3 KORV_NAV_ADF!KORV_NAV_ADF, 4 "},
      {"panel ../panel.cfg\nexpect text 0 \"111.30\"\n", kScenarioBadScript,
       "s.txt:2: usage: expect text N \"TEXT\" | expect text GAUGE N \"TEXT\""},
      {"panel ../../s.cfg\n", kScenarioBadScript, "s.cfg: lies outside " + fs::canonical(dir / "panel").string()},
      {"panel away.cfg\n", kScenarioBadScript, "away.cfg: lies outside"},
      {"panel missing.cfg\n", kScenarioBadScript, "missing.cfg: cannot be read (No such file or directory)"},
  };
  // s.cfg lies in the test folder, outside the panel root: "../../s.cfg" reaches it directly and
  // away.cfg by link.
  std::ofstream(dir / "s.cfg") << "[Window00]\nsize_mm=10\n";
  std::error_code noLink;
  // The error_code overload sets noLink instead of throwing where a link cannot be made.
  fs::create_symlink(dir / "s.cfg", dir / "panel" / "tests" / "away.cfg", noLink);
  for (const Case &c : cases) {
    // Wine makes no symbolic links; the row that needs one is left out there.
    if (noLink && c.script == "panel away.cfg\n") continue;
    EXPECT_EQ(Run(c.script), c.status) << c.script << "\n" << err.str();
    // Passing output goes to out and errors to err, so both are searched together.
    EXPECT_NE((out.str() + err.str()).find(c.said), std::string::npos) << c.script << "\n" << out.str() << err.str();
  }
}

TEST_F(ScenarioRunTest, AModuleNameWithoutAModuleDirectoryIsAScriptError) {
  // The environment variable would give a module folder and spoil the case, so the test is skipped
  // when it is set.
  if (std::getenv("GAUGEHOST_MODULES")) GTEST_SKIP() << "GAUGEHOST_MODULES is set";
  options.moduleDir.clear();
  EXPECT_EQ(Run("load Vantor.avmaster\n"), kScenarioBadScript);
  EXPECT_NE(err.str().find("needs --modules DIR or GAUGEHOST_MODULES"), std::string::npos) << err.str();
}

TEST_F(ScenarioRunTest, AFileThatIsNoModuleIsReportedAsAViolationNotACrash) {
  // A file with the module suffix whose contents are not a gauge. Loading it gives a protocol
  // violation and a load message, and the run ends with kScenarioFailed before start or snapshot.
  const fs::path broken = dir / (std::string("broken") + GAUGE_MODULE_SUFFIX);
  std::ofstream(broken, std::ios::binary) << "MZ this is no gauge";
  int code = Run("# a module that is not one\nload " + broken.string() + "\nstart\nsnapshot never.png\n");
  EXPECT_EQ(code, kScenarioFailed);
  std::string text = err.str();
  EXPECT_EQ(text.rfind("s.txt:2: protocol violation: load: ", 0), 0u) << text;
  EXPECT_NE(text.find("s.txt:2: load: " + broken.string() + " is not a usable gauge module"), std::string::npos)
      << text;
  EXPECT_FALSE(fs::exists(dir / "never.png"));
}

TEST_F(ScenarioRunTest, AMalformedLineRunsNothing) {
  EXPECT_EQ(Run("load Vantor.avmaster\nstart\nsnapshot early.png\nclick here\n"), kScenarioBadScript);
  EXPECT_EQ(err.str().rfind("s.txt:4: usage: click X Y [EVENTS]", 0), 0u) << err.str();
  EXPECT_FALSE(fs::exists(dir / "early.png"));
}

// With no module folder given, "load copy" is found beside the script file. Messages are prefixed
// by the script's full path instead of "s.txt", and a script that cannot be read is a bad script.
TEST_F(ScenarioRunTest, AScriptFileFindsModulesBesideItAndItsErrorsCarryItsPath) {
  fs::copy_file(ModulePath("Vantor.avmaster"), dir / (std::string("copy") + GAUGE_MODULE_SUFFIX));
  const fs::path script = dir / "local.txt";
  std::ofstream(script) << "load copy" << GAUGE_MODULE_SUFFIX << "\nstart\ntick 1\nexpect window 50 open\n";
  options.moduleDir.clear();
  err.str("");
  EXPECT_EQ(RunScenarioFile(script.string(), options), kScenarioFailed);
  EXPECT_EQ(err.str(), script.string() + ":4: expected window 50 open, got closed\n");
  err.str("");
  EXPECT_EQ(RunScenarioFile((dir / "missing.txt").string(), options), kScenarioBadScript);
  EXPECT_NE(err.str().find("cannot read the script"), std::string::npos);
}

// `print` answers in the words of the expect that would hold, so that a
// script is written by asking; `print keys` shows each event once, a run of
// the same one as one line with its count; a number reads as plain digits.
TEST_F(ScenarioRunTest, PrintShowsWhatTheGaugeHoldsNow) {
  // Two print keys in a row: the first shows both events, the second none, so events printed once
  // are not shown again. 0.30000000000000004 prints as 0.3 with its exact value beside it. Three
  // repeated clicks collapse into one key line with a count.
  ASSERT_EQ(Run("load KORV_NAV_ADF\nstart\nsetword 27 0x1300\nset 291 2.5\ntick 1\n"
                "click 300 20\nclick 360 80\ntick 1\n"                   // lines 6 to 8
                "print text 1\nprint text 99\nprint keys\nprint keys\n"  // lines 9 to 12
                "print window 50\nprint named nothing\nnamed x -3\nprint named x\nprint token 291\n"
                "set 205 10650\nprint token 205\nset 206 0.30000000000000004\nprint token 206\n"  // 18 to 21
                "repeat 3 click 300 20\nclick 360 80\nprint keys\n"),                             // 22 to 24
            kScenarioPassed)
      << err.str();
  const std::string expected[] = {
      "s.txt:9: text 1 \"114.00\"\n",  // the aircraft stepped 113.00 up before the swap
      "s.txt:10: no string element 99 (the gauge has ",
      "s.txt:11: key 0x1006D 0x0\ns.txt:11: key 0x100AD 0x800\ns.txt:12: key none\n",
      "s.txt:13: window 50 closed\n",
      "s.txt:14: named \"nothing\" none\n",
      "s.txt:16: named \"x\" -3\n",
      "s.txt:17: token 291 2.5\n",
      "s.txt:19: token 205 10650\n",
      "s.txt:21: token 206 0.3 (exactly 0.30000000000000004)\n",
      "s.txt:24: key 0x1006D 0x0 (3 times)\ns.txt:24: key 0x100AD ",
  };
  // Each expected fragment need only appear somewhere in standard output.
  for (const std::string &line : expected) EXPECT_NE(out.str().find(line), std::string::npos) << line << out.str();
}

// Each click toggles window 50, so an odd count leaves it open and an even one closed.
TEST_F(ScenarioRunTest, RepeatRunsItsCommandThatManyTimes) {
  struct Case {
    const char *line;  // line 4
    const char *window;
  } cases[] = {
      {"repeat 1 click 24 48", "open"},
      {"repeat 2 click 24 48", "closed"},
      {"repeat 3 click 24 48", "open"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(std::string(kStarted) + c.line + "\nexpect window 50 " + c.window + "\n"), kScenarioPassed)
        << c.line << ": " << err.str();
  }
  // A repeated tick moves the counter on by the product.
  EXPECT_EQ(Run(std::string(kStarted) + "repeat 4 tick 5\nprint token 1\n"), kScenarioPassed);
  EXPECT_NE(out.str().find("s.txt:5: token 1 21"), std::string::npos) << out.str();
}

// A click that reaches nothing is accepted, with a warning naming its line
// (once, however often the line repeats it).
TEST_F(ScenarioRunTest, AClickOnNothingWarnsWithItsLine) {
  // The avionics master is 53 x 81, so x = 53 lies just past its last column. A click with no
  // events given uses 0x20000000, and the same spot with 0x1 reaches no area. Every case still
  // passes.
  struct Case {
    const char *line;     // line 4
    const char *warning;  // "" for none
  } cases[] = {
      {"click 24 48", ""},
      {"click 53 10", "s.txt:4: warning: click at 53, 10 is outside the gauge (53 x 81)\n"},
      {"repeat 5 click -1 10", "s.txt:4: warning: click at -1, 10 is outside the gauge (53 x 81)\n"},
      {"click 1 1", "s.txt:4: warning: click at 1, 1 is on no clickable area for events 0x20000000\n"},
      {"click 24 48 0x1", "s.txt:4: warning: click at 24, 48 is on no clickable area for events 0x1\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(std::string(kStarted) + c.line + "\n"), kScenarioPassed) << c.line;
    // err is compared whole, so "repeat 5" must give exactly one warning line.
    EXPECT_EQ(err.str(), c.warning) << c.line;
  }
}

// In a panel a click goes to the gauge on top at that point of its window,
// and warns, naming its line, when it reaches nothing there; a click on a
// foreign module's box reaches nothing either but is no mistake: the
// trace's note says it arrived.
TEST_F(ScenarioRunTest, AClickInAPanelWarnsWhenItReachesNoArea) {
  // Window00 holds a foreign 100 x 100 box at the origin and the avionics master at 520, 0.
  // Window01 is hidden, with ident 50.
  std::ofstream(dir / "clicks.cfg") << "[Window00]\nsize_mm=600,200\n"
                                       "gauge00=Elsewhere!Box, 0, 0, 100, 100\n"
                                       "gauge01=Vantor.avmaster!Vantor.avmaster.gau, 520, 0\n"
                                       "[Window01]\nsize_mm=100\nvisible=0\nident=50\n";
  // Both the root and the script folder are the temporary folder, so "clicks.cfg" is found there.
  options.root = dir.string();
  options.scriptDir = dir.string();
  struct Case {
    const char *line;     // line 2
    const char *warning;  // "" for none
  } cases[] = {
      {"click 0 544 48", ""},
      {"click 0 10 10", ""},
      {"click 0 521 1", "s.txt:2: warning: click at 521, 1 in window 0 \"Window00\" is on no clickable area of"},
      {"click 0 300 150", "s.txt:2: warning: click at 300, 150 in window 0 \"Window00\" reaches no gauge"},
      {"click 1 5 5", "s.txt:2: warning: click at 5, 5 in window 1 \"Window01\": the window is hidden"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(std::string("panel clicks.cfg\n") + c.line + "\n"), kScenarioPassed) << c.line << "\n" << err.str();
    // Output before the line's own message is allowed; the warning must start where "s.txt:2:"
    // first appears.
    const size_t said = err.str().find("s.txt:2:");
    if (*c.warning)
      EXPECT_EQ(err.str().substr(said == std::string::npos ? 0 : said, std::strlen(c.warning)), c.warning) << c.line;
    else
      EXPECT_EQ(said, std::string::npos) << c.line << ": " << err.str();
  }
}

// A passing run's last line of standard output gives its counts. Each repetition of a repeated
// expect counts once, and a failed run prints no "passed" at all.
TEST_F(ScenarioRunTest, APassingRunEndsWithOneLineSayingWhatItCheckedAndWhere) {
  struct Case {
    const char *lines;
    const char *summary;  // the last line of standard output; "" for none
  } cases[] = {
      {"expect window 50 closed\nexpect key none\nsnapshot a.png\n", "2 expectations checked, 1 file written under "},
      {"repeat 3 expect key none\n", "3 expectations checked, no files written"},
      {"expect window 50 open\nsnapshot a.png\n", ""},  // a failed run has its messages instead
  };
  for (const Case &c : cases) {
    Run(std::string(kStarted) + c.lines);
    std::string text = out.str();
    // Searching from size() - 2 skips the final newline, so last + 1 is where the last line
    // starts.
    size_t last = text.rfind('\n', text.size() - 2);
    std::string lastLine = text.substr(last == std::string::npos ? 0 : last + 1);
    if (*c.summary) {
      EXPECT_EQ(lastLine.rfind(std::string("s.txt: passed: ") + c.summary, 0), 0u) << lastLine;
    } else {
      EXPECT_EQ(text.find("passed"), std::string::npos) << text;
    }
  }
}

#ifndef _WIN32
// The Windows build's .gau is a PE file that dlopen can only refuse; the
// user is told what to load instead. With the emulator it runs, and a
// broken one is refused by name.
TEST_F(ScenarioRunTest, AWindowsModuleInTheLinuxBuildSaysWhatToDo) {
  // A 256-byte buffer with only the header bytes that make it read as a Windows module, saved with
  // the .gau name.
  std::string pe(0x100, '\0');
  pe[0] = 'M', pe[1] = 'Z', pe[60] = static_cast<char>(0x80);
  pe.replace(0x80, 4, std::string("PE\0\0", 4));
  std::ofstream(dir / "Vantor.avmaster.gau", std::ios::binary) << pe;
#ifdef GAUGE_EMULATED_MODULES
  // The emulator runs a Windows module; this one is only a PE signature.
  EXPECT_EQ(Run("load " + (dir / "Vantor.avmaster.gau").string() + "\nstart\n"), kScenarioFailed);
  // With the emulator the file is loaded and refused as a failed run, by file name.
  EXPECT_NE(err.str().find("Vantor.avmaster.gau: not a module for the i386"), std::string::npos) << err.str();
#else
  // Without the emulator it is a script error that says the module should be named without .gau,
  // and it is not counted as a protocol violation.
  EXPECT_EQ(Run("load " + (dir / "Vantor.avmaster.gau").string() + "\nstart\n"), kScenarioBadScript);
  EXPECT_NE(err.str().find("is a Windows module, which this build of gaugehost cannot run (it has no x86 emulator): "
                           "name it Vantor.avmaster"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(err.str().find("protocol violation"), std::string::npos) << err.str();
#endif
}
#endif

// Two runs leave a.png and b.png in the same folder, and the sheet is built from both and read
// back.
TEST_F(ScenarioRunTest, ContactSheetCaptionsEveryPictureAndRefusesBrokenOnes) {
  ASSERT_EQ(Run(std::string(kStarted) + "snapshot a.png\n"), kScenarioPassed) << err.str();
  ASSERT_EQ(Run("load Vantor.fuel-l\nstart\ntick 1\nsnapshot b.png\n"), kScenarioPassed) << err.str();
  std::string error;
  const fs::path sheet = dir / "sheet.png";
  ASSERT_TRUE(MakeContactSheet({(dir / "a.png").string(), (dir / "b.png").string()}, sheet.string(), &error)) << error;
  Image image;
  ASSERT_TRUE(ReadPng(sheet.string(), &image, &error)) << error;
  // Both plates (the smaller 53 x 81, scaled to 157 x 240) side by side, captions below.
  EXPECT_GE(image.width, 2 * 157);
  // Caption rows lie below kSheetImageHeight + 16; more than 20 pixels with red above 150 there
  // count as caption text.
  ASSERT_GT(image.height, kSheetImageHeight + 16);
  int lit = 0;
  for (int y = kSheetImageHeight + 16; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) lit += PixelAt(image, x, y)[0] > 150;
  EXPECT_GT(lit, 20) << "no caption under the pictures";

  // The same picture twice (an unchanged state) is laid out once.
  ASSERT_TRUE(MakeContactSheet({(dir / "a.png").string(), (dir / "a.png").string(), (dir / "b.png").string()},
                               sheet.string(), &error))
      << error;
  Image once;
  ASSERT_TRUE(ReadPng(sheet.string(), &once, &error)) << error;
  // The duplicate a.png is laid out once, so the sheet is no wider than with two pictures.
  EXPECT_EQ(once.width, image.width) << "a picture shown twice";

  // A file with a PNG signature and nothing after it.
  std::ofstream(dir / "junk.png", std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing after";
  const struct {
    fs::path input;
    const char *message;
  } broken[] = {{dir / "absent.png", "absent.png: does not exist"}, {dir / "junk.png", "junk.png"}};
  for (const auto &b : broken) {
    error.clear();
    // One broken input among good ones fails the whole sheet, and the error names that file.
    EXPECT_FALSE(MakeContactSheet({(dir / "a.png").string(), b.input.string()}, sheet.string(), &error));
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
  // An empty list of pictures is refused.
  EXPECT_FALSE(MakeContactSheet({}, sheet.string(), &error));
}

}  // namespace
