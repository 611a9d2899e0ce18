/* validator_checks.cpp - the checks the validator runs on a module. Each
 * drives fresh runs of the module through the strict host; what the host
 * reports, and what the probe sees after every move, are the problems. */
#include "validator_checks.h"

#include <cstdint>
#include <map>

#include "panel.h"
#include "validation_values.h"

#include "stand_in_controls.h"

namespace {

// Picks one of three counts by level, so each check scales its work with one call: load cycles ask
// for 2, 5 or 25, and random values for 200, 2000 or 50000 moves.
int CountFor(ValidationLevel level, int quick, int normal, int exhaustive) {
  return level == ValidationLevel::kQuick ? quick : level == ValidationLevel::kNormal ? normal : exhaustive;
}

/* ---- lifecycle: each routine forwards to its service once ----------------- */

/* The service each routine hands the element tree to. */
const std::map<std::string, std::string> kForwarding = {
    {"query", "ElementsQuery"},   {"install", "ElementsInstall"},   {"initialize", "ElementsInitialize"},
    {"update", "ElementsUpdate"}, {"generate", "ElementsGenerate"}, {"draw", "ElementsPlot"},
    {"kill", "ElementsKill"},
};

/* A full run, in which each routine must pass the element tree to its own
 * service exactly once. */
void CheckForwarding(const CheckInput &input, Problems *problems) {
  // Step runs this many ticks, so update, generate and draw are each expected to forward three
  // times, while the other routines run once.
  const int kTicks = 3;
  Probe probe(input.path, problems);
  if (!probe.Start()) return;
  probe.Step(kTicks, "update, generate and draw");
  probe.Finish("");

  // Expected forwards per routine for the run above: query, install, initialize and kill once, and
  // the three per-tick routines kTicks times each.
  const std::map<std::string, int> runs = {{"query", 1},       {"install", 1},       {"initialize", 1},
                                           {"update", kTicks}, {"generate", kTicks}, {"draw", kTicks},
                                           {"kill", 1}};
  std::map<std::string, int> forwarded;
  // Every service call the host logged is matched against kForwarding. A forwarding service counts
  // only when made from its own routine; made elsewhere, or outside any routine, it is a problem.
  // Calls of other services are ignored.
  for (const ServiceCall &call : probe.host().calls()) {
    for (const auto &entry : kForwarding) {
      if (call.op != entry.second) continue;
      if (call.routine == entry.first)
        ++forwarded[entry.first];
      else
        problems->Add(call.routine.empty() ? "outside any routine" : "in " + call.routine,
                      call.op + " belongs to the " + entry.first + " routine");
    }
  }
  for (const auto &entry : runs) {
    // operator[] yields 0 for a routine that never forwarded, so a missing forward shows up as
    // "called ... 0 time(s)" rather than being skipped.
    int made = forwarded[entry.first];
    if (made != entry.second)
      problems->Add(entry.first, "called " + kForwarding.at(entry.first) + " " + std::to_string(made) + " time(s) in " +
                                     std::to_string(entry.second) + " run(s); once a run is the rule");
  }
}

void CheckLifecycle(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  CheckForwarding(input, problems);

  // A panel that is closed while it loads: the gauge is killed straight
  // after install, or unloaded without ever being installed.
  {
    Probe early(input.path, problems);
    // Install and Look only follow a load that succeeded; Finish below runs either way, so the
    // kill and unload path is exercised even after a failed load.
    if (early.host().Load(input.path)) {
      early.host().Install();
      early.Look("install, then kill at once");
    }
    early.Finish("install, then kill at once");
  }
  {
    // The load's result is not checked: the point is unloading a gauge that was never installed,
    // whether or not the load took.
    Probe never(input.path, problems);
    never.host().Load(input.path);
    never.Finish("load, then unload at once");
  }
}

/* ---- load cycles: every load behaves like the first ----------------------- */

void CheckLoadCycles(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  const int cycles = CountFor(input.options.level, 2, 5, 25);
  // The first (cold) run's outcome is the reference that every later load is compared with.
  std::vector<std::string> first;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    std::string context = cycle == 1 ? "cold load" : "warm load " + std::to_string(cycle);
    Probe probe(input.path, problems);
    // A gauge that fails to start ends the whole check here, leaving the tally empty.
    if (!probe.Start()) return;
    probe.Exercise(context);
    std::vector<std::string> seen = probe.Outcome(true);
    probe.Finish(context);
    // Checked after Finish, so a module still mapped at this point was not released by its unload.
    if (ModuleLibrary::IsMapped(input.path))
      problems->Add(context, "the module stayed in memory after unload, so the next load does not start it afresh");
    if (cycle == 1) {
      first = seen;
    } else {
      std::string difference = FirstDifference(first, seen);
      if (!difference.empty())
        problems->Add(context, "behaves unlike the first load (state kept across unload?): " + difference);
    }
  }
  // The tally counts the cycles asked for; it is only reached when every cycle started.
  outcome->tally = Count(cycles, "load", "loads");
}

/* ---- mouse boxes: every box, at its centre and corners --------------------- */

void CheckMouseBoxes(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  // A skip reason with no problems is reported as skipped by ValidateModule rather than passed.
  if (input.facts.children.empty()) {
    outcome->skipReason = "the gauge has no mouse boxes";
    return;
  }
  Probe probe(input.path, problems);
  if (!probe.Start()) return;
  probe.Step(2, "start");
  for (size_t i = 0; i < input.facts.children.size(); ++i) {
    const MouseRect &c = input.facts.children[i];
    const std::string box = DescribeChild(c, i);
    // The last pixel inside the box: for x 10 and width 20, right is 29 and the centre below is
    // 20. A zero-width box keeps both at x.
    const int32_t right = c.x + (c.width > 0 ? c.width - 1 : 0);
    const int32_t bottom = c.y + (c.height > 0 ? c.height - 1 : 0);
    // Centre first, then the four corners, each inside the box.
    const int32_t points[][2] = {
        {c.x + c.width / 2, c.y + c.height / 2}, {c.x, c.y}, {right, c.y}, {c.x, bottom}, {right, bottom}};
    for (const auto &p : points) {
      std::string where = "click on " + box + " at " + std::to_string(p[0]) + "," + std::to_string(p[1]);
      probe.Click(c, p[0], p[1], where);
      probe.Step(1, where);
    }
    // Two clicks on the centre with no Step between them land in the same tick.
    probe.ClickCentre(c, "double click on " + box);
    probe.ClickCentre(c, "double click on " + box);
    // A long run of ticks after a box's clicks lets anything the clicks started play out before
    // the next box.
    probe.Step(200, "after the clicks on " + box);
  }
  probe.Finish("");
  // Seven clicks a box: the five points plus the two centre clicks.
  outcome->tally = Count(input.facts.children.size(), "box", "boxes") + ", " +
                   Count(7 * input.facts.children.size(), "click", "clicks");
}

/* ---- edge values: every token variable at every edge ---------------------- */

void CheckEdgeValues(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  if (input.facts.tokens.empty()) {
    outcome->skipReason = "the gauge reads no token variables";
    return;
  }
  // Only at normal and exhaustive does every box get clicked after each value; quick just ticks
  // once.
  const bool clickAfterEach = input.options.level != ValidationLevel::kQuick;
  Probe probe(input.path, problems);
  if (!probe.Start()) return;
  int values = 0;
  // Each value set counts as one, then gets a tick and, if asked for, a click and a tick on every
  // box.
  auto poke = [&](const std::string &context) {
    ++values;
    probe.Step(1, context);
    if (!clickAfterEach) return;
    for (size_t i = 0; i < input.facts.children.size(); ++i) {
      probe.ClickCentre(input.facts.children[i], context + ", click on " + DescribeChild(input.facts.children[i], i));
      probe.Step(1, context + ", after a click on " + DescribeChild(input.facts.children[i], i));
    }
  };
  for (int32_t token : input.facts.tokens) {
    if (Panel::IsWordToken(token)) {
      for (uint32_t word : EdgeWords()) {
        probe.SetWord(token, word);
        poke("token " + std::to_string(token) + " = " + DescribeWord(word));
      }
      // Each token goes back to 0 after its edges, so the next token's edges are seen with the
      // earlier ones at zero.
      probe.SetWord(token, 0);
    } else {
      for (double value : EdgeDoubles()) {
        probe.SetToken(token, value);
        poke("token " + std::to_string(token) + " = " + DescribeDouble(value));
      }
      probe.SetToken(token, 0);
    }
  }
  // Every variable at once at the same edge: readouts that combine them.
  for (double value : EdgeDoubles()) {
    // Every token, word tokens too, gets the same double through SetToken in this pass.
    for (int32_t token : input.facts.tokens) probe.SetToken(token, value);
    poke("every token = " + DescribeDouble(value));
  }
  for (uint32_t word : EdgeWords()) {
    for (int32_t token : input.facts.tokens)
      if (Panel::IsWordToken(token)) probe.SetWord(token, word);
    poke("every word token = " + DescribeWord(word));
  }
  probe.Finish("");
  // Values counts each poke, including the every-token passes, not just the per-token ones.
  outcome->tally = Count(input.facts.tokens.size(), "token", "tokens") + ", " + Count(values, "value", "values") +
                   (clickAfterEach && !input.facts.children.empty() ? ", every box clicked after each" : "");
}

/* ---- random values: a seeded walk of sets, clicks, ticks and writes -------- */

void CheckRandomValues(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  // The number of moves in the walk; each move draws its kind from the seeded generator.
  const int actions = CountFor(input.options.level, 200, 2000, 50000);
  const ModuleFacts &facts = input.facts;
  ValidationRandom random(input.options.seed);
  const std::string seed = "seed " + std::to_string(input.options.seed);
  Probe probe(input.path, problems);
  // Half the runs find the named variables they bind, as on a full panel.
  const bool partners = random.Below(2) == 0;
  if (partners)
    for (const std::string &name : facts.wanted) probe.host().panel().RegisterPartnerVar(name, 0);
  if (!probe.Start()) return;
  for (int n = 0; n < actions; ++n) {
    std::string context = seed + ", move " + std::to_string(n + 1);
    // Six kinds: kinds 1 and 2 both click, so a click is chosen one time in three and each other
    // kind one time in six; kind 5 and above fall to the tick jump.
    switch (random.Below(6)) {
      case 0:
        // With no tokens this move is a plain tick, keeping the draw sequence the same length for
        // a given seed.
        if (!facts.tokens.empty()) {
          int32_t token = facts.tokens[random.Below(static_cast<uint32_t>(facts.tokens.size()))];
          if (Panel::IsWordToken(token)) {
            uint32_t word = random.Word();
            probe.SetWord(token, word);
            context += " (token " + std::to_string(token) + " = " + DescribeWord(word) + ")";
          } else {
            double value = random.Double();
            probe.SetToken(token, value);
            context += " (token " + std::to_string(token) + " = " + DescribeDouble(value) + ")";
          }
        }
        probe.Step(1, context);
        break;
      case 1:
      case 2:
        if (!facts.children.empty()) {
          size_t i = random.Below(static_cast<uint32_t>(facts.children.size()));
          const MouseRect &c = facts.children[i];
          // A random point inside the box: for x 10 and width 20 it falls in 10 to 29; a zero-size
          // side stays at its edge.
          int32_t x = c.x + (c.width > 0 ? static_cast<int32_t>(random.Below(static_cast<uint32_t>(c.width))) : 0);
          int32_t y = c.y + (c.height > 0 ? static_cast<int32_t>(random.Below(static_cast<uint32_t>(c.height))) : 0);
          probe.Click(c, x, y, context + " (click on " + DescribeChild(c, i) + ")");
        }
        probe.Step(1, context);
        break;
      // A run of 1 to 40 ticks.
      case 3: probe.Step(1 + static_cast<int>(random.Below(40)), context + " (ticks)"); break;
      case 4: {
        // The gauge's own named variables, plus the ones it binds when this run registered
        // partners for them.
        std::vector<std::string> names = facts.ownNamed;
        if (partners) names.insert(names.end(), facts.wanted.begin(), facts.wanted.end());
        if (!names.empty()) {
          const std::string &name = names[random.Below(static_cast<uint32_t>(names.size()))];
          const std::vector<int32_t> &edges = EdgeNamedValues();
          // Half the writes use an edge value and half an arbitrary 32-bit pattern.
          int32_t value = random.Below(2) ? edges[random.Below(static_cast<uint32_t>(edges.size()))]
                                          : static_cast<int32_t>(random.Next());
          probe.host().panel().SetNamed(name, value);
          context += " (\"" + name + "\" = " + std::to_string(value) + ")";
        }
        probe.Step(1, context);
        break;
      }
      default: {
        // The tick counter jumps, as after a saved flight is loaded.
        uint32_t tick = random.Below(4) ? 0xFFFFFFFFu - random.Below(64) : static_cast<uint32_t>(random.Next());
        probe.host().panel().SetTick(tick);
        probe.Step(1, context + " (tick = " + std::to_string(tick) + ")");
        break;
      }
    }
  }
  // The seed is the context, so a reported problem names the seed that replays it.
  probe.Finish(seed);
  outcome->tally = std::to_string(actions) + " moves";
}

/* ---- tick wrap: sequences that run across the counter's wrap --------------- */

void CheckTickWrap(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  // Start 40 and 3 ticks before the wrap, at the top value itself, and 10 before the signed 32-bit
  // boundary.
  const uint32_t starts[] = {0xFFFFFFFFu - 40, 0xFFFFFFFFu - 3, 0xFFFFFFFFu, 0x7FFFFFFFu - 10};
  for (uint32_t start : starts) {
    std::string context = "ticks from " + std::to_string(start);
    Probe probe(input.path, problems);
    if (!probe.Start()) return;
    probe.host().panel().SetTick(start);
    probe.Exercise(context);
    probe.Finish(context);
  }
  // One run for each start above, four in all.
  outcome->tally = std::to_string(sizeof starts / sizeof starts[0]) + " runs across the wrap";
}

/* ---- named variables: absent, registered at every edge, overwritten ------- */

void CheckNamedVariables(const CheckInput &input, CheckOutcome *outcome) {
  Problems *problems = &outcome->problems;
  const ModuleFacts &facts = input.facts;
  // Skipped only when the gauge neither binds nor registers named variables.
  if (facts.wanted.empty() && facts.ownNamed.empty()) {
    outcome->skipReason = "the gauge registers and binds no named variables";
    return;
  }
  {
    // Nobody registers what the gauge binds (a panel without its partner).
    Probe probe(input.path, problems);
    if (!probe.Start()) return;
    probe.Exercise("no partner registered");
    probe.Finish("no partner registered");
  }
  for (int32_t value : EdgeNamedValues()) {
    std::string context = "named variables = " + std::to_string(value);
    Probe probe(input.path, problems);
    // The partners are registered with the edge value before Start, so the gauge finds them
    // already set when it binds.
    for (const std::string &name : facts.wanted) probe.host().panel().RegisterPartnerVar(name, value);
    if (!probe.Start()) return;
    for (const std::string &name : facts.ownNamed) probe.host().panel().SetNamed(name, value);
    probe.Exercise(context);
    // Another gauge changes its variables while this one runs.
    for (const std::string &name : facts.wanted) probe.host().panel().SetNamed(name, value == 0 ? 1 : 0);
    for (const std::string &name : facts.ownNamed) probe.host().panel().SetNamed(name, value);
    probe.Exercise(context + ", then changed");
    probe.Finish(context);
  }
  // One run with no partner plus one for each edge value.
  outcome->tally = Count(facts.wanted.size() + facts.ownNamed.size(), "variable", "variables") + ", " +
                   Count(1 + EdgeNamedValues().size(), "run", "runs");
}

/* ---- sound faults: every call of the sound layer fails in turn ------------- */

/* The powered run under one fault. What the simulator sees (keys, named
 * variables, windows, texts) must not change: a failed sound only silences
 * that sound, and lost buffers are restored or given up. */
void RunWithFault(const CheckInput &input, const std::vector<std::string> &expected, int call, int nth, int allocNth,
                  bool loseBuffers, const std::string &context, Problems *problems) {
  Probe probe(input.path, problems);
  probe.RegisterPartners(input.facts);
  // A negative call means no sound call is made to fail; CheckSoundFaults passes nth -1 for its
  // "every call fails" runs.
  if (call >= 0) standin::FailSoundCall(call, nth);
  standin::FailAllocation(allocNth);
  // With lost buffers, the sound buffers are lost after every click of the run.
  if (loseBuffers) probe.AfterEveryClick([] { standin::LoseSoundBuffers(); });
  if (probe.Start()) {
    probe.ExercisePowered(input.facts, context);
    // The faulted run's outcome is compared with the unfaulted powered run's; any difference is
    // the problem.
    std::string difference = FirstDifference(expected, probe.Outcome(false));
    if (!difference.empty())
      problems->Add(context, std::string(loseBuffers ? "losing the sound buffers" : "a sound failure") +
                                 " changed what the gauge does: " + difference);
  }
  probe.Finish(context);
  // Allocation faults are set back to 0 once the run ends, the same value the runs without one
  // use, so the next probe starts from that setting.
  standin::FailAllocation(0);
}

void CheckSoundFaults(const CheckInput &input, CheckOutcome *outcome) {
  if (!standin::Available()) {
    outcome->skipReason = "needs the native build's stand-in DirectSound to inject faults";
    return;
  }
  Problems *problems = &outcome->problems;
  // The powered run, counting the calls a fault can be put into.
  std::vector<std::string> expected;
  // Per-call counts from the unfaulted run: each count n gives n runs that fail one call apiece
  // plus one run that fails them all.
  uint32_t calls[standin::kSoundCallCount] = {};
  uint64_t allocations = 0;
  {
    Probe probe(input.path, problems);
    probe.RegisterPartners(input.facts);
    uint64_t before = standin::Allocations();
    if (!probe.Start()) return;
    probe.ExercisePowered(input.facts, "");
    expected = probe.Outcome(false);
    for (int k = 0; k < standin::kSoundCallCount; ++k) calls[k] = standin::SoundCalls(k);
    probe.Finish("");
    // The allocations made during this run alone, as the difference of the counter around it.
    allocations = standin::Allocations() - before;
  }
  uint32_t total = 0;
  for (uint32_t n : calls) total += n;
  // With nothing to fail there is no faulted run to make.
  if (total == 0 && allocations == 0) {
    outcome->skipReason = "the gauge makes no sound calls";
    return;
  }

  int runs = 0;
  for (int k = 0; k < standin::kSoundCallCount; ++k) {
    // For a call made 3 times this runs failures at the first, second and third call.
    for (uint32_t nth = 1; nth <= calls[k]; ++nth, ++runs)
      RunWithFault(input, expected, k, static_cast<int>(nth), 0, false,
                   std::string(standin::SoundCallName(k)) + " call " + std::to_string(nth) + " fails", problems);
    // The increment counts the "every call" run; its value is at least 1, so it never stops the
    // run from being made.
    if (calls[k] > 0 && ++runs)
      RunWithFault(input, expected, k, -1, 0, false, std::string("every ") + standin::SoundCallName(k) + " call fails",
                   problems);
  }
  // One run for each allocation of the powered run, that allocation failing.
  for (uint64_t nth = 1; nth <= allocations; ++nth, ++runs)
    RunWithFault(input, expected, -1, 0, static_cast<int>(nth), false,
                 "LocalAlloc call " + std::to_string(nth) + " fails", problems);
  // Only the exhaustive level adds the run with buffers lost after every click; the increment
  // counts it and is always true.
  if (input.options.level == ValidationLevel::kExhaustive && ++runs)
    RunWithFault(input, expected, -1, 0, 0, true, "buffers lost after every click", problems);
  outcome->tally = Count(total, "sound call", "sound calls") + " and " +
                   Count(allocations, "allocation", "allocations") + " in the powered run, " +
                   Count(runs, "run", "runs") + " with failures";
}

}  // namespace

// The table's order is the order checks run and are listed in. Entries with no run function are
// the two ValidateModule handles itself before the loop; a check runs only when its level is at or
// below the requested one, so sound faults need normal or exhaustive.
const CheckEntry kChecks[] = {
    {"module file",
     "the .gau itself: a PE32 DLL for i386 with the simulator's two exports, system imports, bitmaps that decode",
     ValidationLevel::kQuick, nullptr},
    {"declaration and start",
     "the records the gauge declares, then a plain run that learns what it reads and registers",
     ValidationLevel::kQuick, nullptr},
    {"lifecycle", "each routine hands its tree to its service once a run; kill releases everything",
     ValidationLevel::kQuick, CheckLifecycle},
    {"mouse boxes", "every box clicked at its centre and corners, and twice in one tick", ValidationLevel::kQuick,
     CheckMouseBoxes},
    {"edge values", "every token read at NaN, infinities, huge, tiny and 32-bit edge values; invalid BCD words",
     ValidationLevel::kQuick, CheckEdgeValues},
    {"named variables", "what the gauge binds absent, then registered at edge values and changed while it runs",
     ValidationLevel::kQuick, CheckNamedVariables},
    {"tick wrap", "the plain run started just before the tick counter wraps", ValidationLevel::kQuick, CheckTickWrap},
    {"random values", "a seeded walk of values, clicks, ticks, named writes and tick jumps (--seed replays it)",
     ValidationLevel::kQuick, CheckRandomValues},
    {"load cycles", "loaded, run and unloaded again and again: gone at each unload, the same at each load",
     ValidationLevel::kQuick, CheckLoadCycles},
    {"sound faults", "natively, every DirectSound call and allocation of a powered run fails in turn",
     ValidationLevel::kNormal, CheckSoundFaults},
};
// Derived from the table, so adding an entry reaches every loop over kChecks without further
// change.
const size_t kCheckCount = sizeof kChecks / sizeof kChecks[0];
