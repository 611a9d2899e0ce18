// The host's own strictness: what it reports instead of crashing.
#include <gtest/gtest.h>

#include "hosted_gauge.h"
#include "module_path.h"
#include "named_vars.h"
#include "panel.h"
#include "sim_events.h"
#include "sim_tokens.h"

namespace {

// Load of a module that does not exist returns false and records exactly one violation. Step on
// the empty host then adds more instead of crashing.
TEST(Host, MissingModuleIsReportedNotFatal) {
  HostedGauge host;
  EXPECT_FALSE(host.Load(ModulePath("no-such-module")));
  ASSERT_EQ(host.violations().size(), 1u);
  EXPECT_NE(host.violations()[0].find("cannot load"), std::string::npos);
  host.Step();  // driving an empty host is reported too
  EXPECT_GT(host.violations().size(), 1u);
}

// Calling Update before the module is installed must be the first violation reported.
TEST(Host, RoutinesOutOfOrderAreReported) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  host.Update();  // before install
  ASSERT_FALSE(host.violations().empty());
  EXPECT_NE(host.violations()[0].find("out of lifecycle order"), std::string::npos);
}

// The tick token is a double, cut to 32 bits with wraparound. 4294967295 stays as it is,
// 4294967296 + 5 wraps to 5, and NaN becomes 0.
TEST(Host, TickCounterIsToken1AndWraps) {
  HostedGauge host;
  host.panel().SetToken(kTokenTick, 4294967295.0);
  EXPECT_EQ(host.panel().tick(), 4294967295u);
  host.panel().SetToken(kTokenTick, 4294967296.0 + 5);
  EXPECT_EQ(host.panel().tick(), 5u);
  host.panel().SetToken(kTokenTick, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(host.panel().tick(), 0u);
}

// The fourth field of TraceEvent is printed as "id" and the fifth as "value". A window event
// prints its value of 1 as "open": true, and a named event prints the name in place of an id.
TEST(Host, TraceIsJsonLines) {
  std::vector<TraceEvent> trace = {
      {3, "key", "", kEngine3LightEvent, 0, ""}, {4, "named", kStartLightVar, 0, 1, ""}, {5, "window", "", 50, 1, ""}};
  EXPECT_EQ(TraceToJsonLines(trace),
            "{\"tick\":3,\"kind\":\"key\",\"id\":65940,\"value\":0}\n"
            "{\"tick\":4,\"kind\":\"named\",\"name\":\"start3_light\",\"value\":1}\n"
            "{\"tick\":5,\"kind\":\"window\",\"id\":50,\"open\":true}\n");
}

// A name is whatever bytes a module passed; the line must parse as JSON all
// the same. Valid UTF-8 stays as it is; each byte of a broken sequence
// becomes \u00XX.
TEST(Host, TraceNamesAreAlwaysValidJson) {
  struct Case {
    const char *what;
    std::string name;
    std::string json;
  } cases[] = {
      {"plain ASCII is copied", kPumpOkLightVar, "\"pump3_ok\""},
      {"quotes and backslashes are escaped", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control bytes and DEL are escaped", std::string("a\x01\x1f\x7f", 4), "\"a\\u0001\\u001f\\u007f\""},
      {"a NUL byte inside a name is escaped", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"valid two, three and four byte forms stay", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"a Latin-1 byte on its own", "caf\xe9", "\"caf\\u00e9\""},
      {"a stray continuation byte", "\x80x", "\"\\u0080x\""},
      {"an overlong slash", "\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"an overlong three byte form", "\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},
      {"a surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
      {"a sequence cut short by the end", "a\xe2\x82", "\"a\\u00e2\\u0082\""},
      {"a sequence cut short by ASCII, which stays", "\xe2\x82z", "\"\\u00e2\\u0082z\""},
      {"a broken lead before a valid sequence", "\xff\xc3\xa9", "\"\\u00ff\xc3\xa9\""},
  };
  // Each name is checked twice: through JsonString alone, and inside a whole trace line, where it
  // must come out exactly as JsonString escaped it.
  for (const Case &c : cases) {
    EXPECT_EQ(JsonString(c.name), c.json) << c.what;
    TraceEvent e{1, "named", c.name, 0, 1, ""};
    EXPECT_EQ(TraceToJsonLines({e}), "{\"tick\":1,\"kind\":\"named\",\"name\":" + c.json + ",\"value\":1}\n") << c.what;
  }
}

// kMaxEvents + 5 identical events are added. The first kMaxEvents are kept and the 5 later ones
// are counted as dropped.
TEST(Host, ATraceOverItsCapEndsWithOneNote) {
  Trace trace;
  for (size_t i = 0; i < Trace::kMaxEvents + 5; ++i) trace.Add(TraceEvent{7, "key", "", 1, 0, ""});
  EXPECT_EQ(trace.events().size(), Trace::kMaxEvents);
  EXPECT_EQ(trace.dropped(), 5u);
  std::string json = TraceToJsonLines(trace);
  // Searching from two bytes before the end skips the final newline. The search finds the one
  // before it, so substr yields only the last line, the note carrying the events' tick of 7.
  size_t last = json.rfind('\n', json.size() - 2);
  EXPECT_EQ(json.substr(last + 1), "{\"tick\":7,\"kind\":\"note\",\"detail\":\"the trace keeps its first " +
                                       std::to_string(Trace::kMaxEvents) +
                                       " events; 5 later events are left out\",\"dropped\":5}\n");
}

}  // namespace
