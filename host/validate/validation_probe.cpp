/* validation_probe.cpp - a run of a module under the validator. */
#include "validation_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "panel.h"
#include "sim_tokens.h"
#include "stand_in_controls.h"

namespace {

/* Ticks a click is given to play out: the longest sequence of our gauges
 * (the starter's spool-up) takes a little under ten seconds. */
const int kSettleTicks = 200;

}  // namespace

/* ---- Problems ------------------------------------------------------------ */

void Problems::Add(const std::string &context, const std::string &message) {
  // Problems are keyed by message text, so a message that shows up in many moves is kept once.
  // Only its first context is recorded, and later calls just raise the count.
  Seen &seen = seen_[message];
  if (seen.count++ == 0) {
    seen.context = context;
    order_.push_back(message);
  }
}

// Lines come in first-seen order. For example, "x" added under "start" and again under "kill"
// gives "start: x (seen 2 times)". An empty context gives the bare message.
std::vector<std::string> Problems::Lines() const {
  std::vector<std::string> lines;
  for (const std::string &message : order_) {
    const Seen &seen = seen_.at(message);
    std::string line = seen.context.empty() ? message : seen.context + ": " + message;
    if (seen.count > 1) line += " (seen " + std::to_string(seen.count) + " times)";
    lines.push_back(line);
  }
  return lines;
}

/* ---- Descriptions --------------------------------------------------------- */

std::string DescribeDouble(double value) {
  // NaN and the infinities are spelled out by hand so the text does not depend on how the C
  // library prints them. The sign of a NaN is kept.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[40];
  // 17 significant digits tell any two distinct doubles apart; 0.1, for example, prints as
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string DescribeWord(uint32_t word) {
  char text[16];
  // Upper-case hex with no padding, so 31 gives 0x1F. 16 bytes hold the longest form, 0xFFFFFFFF.
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(word));
  return text;
}

// Gives the index, the top-left corner, then width by height, e.g. "mouse box 2 (10,20 30x40)".
std::string DescribeChild(const MouseRect &child, size_t index) {
  return "mouse box " + std::to_string(index) + " (" + std::to_string(child.x) + "," + std::to_string(child.y) + " " +
         std::to_string(child.width) + "x" + std::to_string(child.height) + ")";
}

// Only exactly 1 takes the singular, so 0 takes the plural too. For example, Count(2, "box",
// "boxes") gives "2 boxes".
std::string Count(size_t n, const std::string &one, const std::string &many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

/* ---- Probe ---------------------------------------------------------------- */

Probe::Probe(const std::string &path, Problems *problems) : path_(path), problems_(problems) {
  // A module's checks see only what it does, never the aircraft answering.
  host_.panel().SetModelEnabled(false);
}

Probe::~Probe() {
  // Finish is skipped once the gauge is gone, so a probe that was already finished, or never got a
  // gauge loaded, ends quietly here.
  if (host_.phase() != GaugePhase::kNone) Finish("finish");
}

bool Probe::Start() {
  bool loaded = host_.Load(path_);
  // This runs even when loading failed, so the violations the load raised are still reported.
  Look("");  // the host's own messages say "load: ..."

  if (!loaded) return false;
  host_.Start();
  Look("start");
  // Step and Click do nothing unless the gauge reached the initialized phase here.
  started_ = host_.phase() == GaugePhase::kInitialized;
  return started_;
}

void Probe::Look(const std::string &context) {
  const std::vector<std::string> &violations = host_.violations();
  // `seenViolations_` records how far the host's list has already been reported. Each violation is
  // therefore added once, under the context of the move that raised it.
  for (; seenViolations_ < violations.size(); ++seenViolations_) problems_->Add(context, violations[seenViolations_]);
  if (host_.phase() != GaugePhase::kInitialized) return;

  // `index` counts every element, not just needles and icons, so it names the element's position
  // in the host's list.
  size_t index = 0;
  for (const GaugeElement *e : host_.elements()) {
    if (e->kind == kNeedleKind || e->kind == kIconKind) {
      std::optional<double> value = host_.LastValue(e);
      if (value && !std::isfinite(*value))
        problems_->Add(context, std::string(e->kind == kNeedleKind ? "needle" : "icon") + " element " +
                                    std::to_string(index) + " got the value " + DescribeDouble(*value) +
                                    " from its callback");
    }
    ++index;
  }
  std::vector<std::string> texts = host_.Texts();
  for (size_t n = 0; n < texts.size(); ++n) {
    for (char c : texts[n]) {
      auto byte = static_cast<unsigned char>(c);
      // Only printable ASCII passes. The first other byte in a string is reported, and the rest of
      // that string is skipped.
      if (byte < 0x20 || byte > 0x7E) {
        problems_->Add(context, "string " + std::to_string(n) + " shows the byte " + DescribeWord(byte) +
                                    ", which the panel's fonts do not draw");
        break;
      }
    }
  }
}

void Probe::Step(int ticks, const std::string &context) {
  // Looking after every tick, rather than once at the end, ties each problem to the context of the
  // run it showed up in. Nothing runs after Finish, which clears `started_`.
  for (int i = 0; i < ticks && started_; ++i) {
    host_.Step(1);
    Look(context);
  }
}

void Probe::Click(const MouseRect &child, int32_t x, int32_t y, const std::string &context) {
  if (!started_) return;
  host_.Click(x, y, child.eventFlags);
  // The hook runs before Look, so whatever the gauge does in response is reported under this
  // click.
  if (afterClick_) afterClick_();
  Look(context);
}

void Probe::ClickCentre(const MouseRect &child, const std::string &context) {
  // Integer halves are used: a box at x 10 that is 31 wide is clicked at x 25.
  Click(child, child.x + child.width / 2, child.y + child.height / 2, context);
}

void Probe::SetToken(int32_t token, double value) { host_.panel().SetToken(token, value); }

void Probe::SetWord(int32_t token, uint32_t word) { host_.panel().SetTokenWord(token, word); }

void Probe::Exercise(const std::string &context) {
  // The child list is taken once, after the first three ticks. Boxes that appear later are not
  // clicked.
  Step(3, context);
  std::vector<const MouseRect *> children = host_.MouseChildren();
  // Each box twice: a switch goes on and off again, a knob steps both ways
  // of its cycle.
  for (size_t i = 0; i < children.size(); ++i) {
    const MouseRect &child = *children[i];
    std::string where = context.empty() ? "" : context + ", ";
    for (int click = 1; click <= 2; ++click) {
      std::string nth = click == 1 ? "first" : "second";
      ClickCentre(child, where + nth + " click on " + DescribeChild(child, i));
      Step(kSettleTicks, where + "after the " + nth + " click on " + DescribeChild(child, i));
    }
  }
  Step(kSettleTicks, context);
}

void Probe::RegisterPartners(const ModuleFacts &facts) {
  for (const std::string &name : facts.wanted) host_.panel().RegisterPartnerVar(name, 1);
}

void Probe::ExercisePowered(const ModuleFacts &facts, const std::string &context) {
  // The gauge's own named variables are set to 1 before the plain run, so its powered paths run.
  for (const std::string &name : facts.ownNamed) host_.panel().SetNamed(name, 1);
  Exercise(context);
  const std::string where = context.empty() ? "" : context + ", ";
  for (size_t i = 0; i < facts.children.size(); ++i) {
    // These are the boxes recorded in `facts` during discovery, not the host's current list.
    ClickCentre(facts.children[i], where + "third click on " + DescribeChild(facts.children[i], i));
    Step(kSettleTicks, where + "after the third click on " + DescribeChild(facts.children[i], i));
  }
  // The ramp is 0, then 1, 2 and 5 times each decade from 1 to 100000. That makes 19 values ending
  // at 500000, each held for 3 ticks going up and again coming down.
  std::vector<double> ramp = {0};
  for (double decade = 1; decade <= 100000; decade *= 10)
    for (double step : {1.0, 2.0, 5.0}) ramp.push_back(step * decade);
  auto setAll = [&](double value) {
    for (int32_t token : facts.tokens)
      if (token != kTokenTick && !Panel::IsWordToken(token)) SetToken(token, value);
  };
  for (double value : ramp) {
    setAll(value);
    Step(3, where + "every number read = " + DescribeDouble(value));
  }
  Step(kSettleTicks, where + "numbers at their top");
  for (auto it = ramp.rbegin(); it != ramp.rend(); ++it) {
    setAll(*it);
    Step(3, where + "every number read = " + DescribeDouble(*it));
  }
  Step(kSettleTicks, where + "numbers back at 0");
}

void Probe::Finish(const std::string &context) {
  if (host_.phase() == GaugePhase::kNone) return;
  // Kill and Unload are each followed by a Look, so the violations each raises carry "kill" or
  // "unload" after the context.
  host_.Kill();
  Look(context.empty() ? "kill" : context + ", kill");
  host_.Unload();
  Look(context.empty() ? "unload" : context + ", unload");
  // Clearing this keeps any later Step or Click away from the unloaded gauge.
  started_ = false;
  // Natively the stand-in DirectSound counts what is still alive: whatever
  // the module made of it must be released by now.
  if (int32_t live = standin::LiveSoundObjects())
    problems_->Add(context.empty() ? "unload" : context + ", unload",
                   std::to_string(live) + " DirectSound object(s) still alive after the module was unloaded");
}

ModuleFacts Probe::Facts() const {
  ModuleFacts facts;
  // Token 0 and duplicates are dropped. The final sort makes the order independent of where each
  // token was found.
  auto addToken = [&](int32_t token) {
    if (token != 0 && std::find(facts.tokens.begin(), facts.tokens.end(), token) == facts.tokens.end())
      facts.tokens.push_back(token);
  };
  for (const GaugeElement *e : host_.elements()) {
    // The cast is chosen by element kind. Sources are taken from needles, icons and every string
    // source, then from tokens bound and tokens read while running.
    if (e->kind == kNeedleKind) addToken(reinterpret_cast<const NeedleElement *>(e)->source.token);
    if (e->kind == kIconKind) addToken(reinterpret_cast<const IconElement *>(e)->source.token);
    if (e->kind == kStringKind)
      for (const ModuleVar &source : reinterpret_cast<const StringElement *>(e)->sources) addToken(source.token);
  }
  for (const ModuleVar *var : host_.boundTokenVars()) addToken(var->token);
  for (int32_t token : host_.tokensRead()) addToken(token);
  std::sort(facts.tokens.begin(), facts.tokens.end());

  for (const MouseRect *child : host_.MouseChildren()) facts.children.push_back(*child);
  facts.ownNamed = host_.OwnNamedVars();
  facts.wanted.assign(host_.namedBindRequests().begin(), host_.namedBindRequests().end());
  return facts;
}

std::vector<std::string> Probe::Outcome(bool sounds) const {
  std::vector<std::string> lines;
  for (const TraceEvent &e : host_.panel().trace()) {
    if (e.kind == "sound" && !sounds) continue;
    // A sound buffer's serial number counts every buffer the process made,
    // so it is left out: two runs agree when the same sounds play.
    std::string id = e.kind == "sound" ? "" : " " + std::to_string(e.id);
    lines.push_back("tick " + std::to_string(e.tick) + " " + e.kind + " " + e.name + id + " " +
                    DescribeDouble(e.value) + (e.detail.empty() ? "" : " " + e.detail));
  }
  // Texts are added only while the gauge is still initialized.
  if (host_.phase() == GaugePhase::kInitialized) {
    std::vector<std::string> texts = host_.Texts();
    for (size_t n = 0; n < texts.size(); ++n)
      lines.push_back("string " + std::to_string(n) + " shows \"" + texts[n] + "\"");
  }
  return lines;
}

std::string FirstDifference(const std::vector<std::string> &expected, const std::vector<std::string> &actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return "";
  std::string want = i < expected.size() ? expected[i] : "(nothing more)";
  std::string got = i < actual.size() ? actual[i] : "(nothing more)";
  return "\"" + want + "\" became \"" + got + "\"";
}

bool DiscoverModule(const std::string &path, ModuleFacts *facts, Problems *problems) {
  Probe probe(path, problems);
  // When Start fails, the destructor still kills and unloads whatever was loaded, under the
  // context "finish".
  if (!probe.Start()) return false;
  // Some variables are read only by update or by a handler.
  probe.Exercise("");
  *facts = probe.Facts();
  // Finishing here with an empty context makes its problems read "kill" and "unload".
  probe.Finish("");
  return true;
}
