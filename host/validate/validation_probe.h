/* validation_probe.h - one run of a module under the validator: a strict
 * host, the moves a check makes on it, and the problems seen after each move,
 * each with the move that showed it first. */
#ifndef GAUGE_HOST_VALIDATION_PROBE_H
#define GAUGE_HOST_VALIDATION_PROBE_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hosted_gauge.h"

/* Problems of one check, each message kept once with where it first showed
 * and how often. */
class Problems {
 public:
  void Add(const std::string &context, const std::string &message);
  bool empty() const { return order_.empty(); }
  /* "context: message", with "(seen N times)" when it repeated. */
  std::vector<std::string> Lines() const;

 private:
  struct Seen {
    std::string context;
    int count = 0;
  };
  std::vector<std::string> order_;
  std::map<std::string, Seen> seen_;
};

/* What a module declares and asks for, learnt from one plain run. */
struct ModuleFacts {
  std::vector<int32_t> tokens;        // every token variable read, tick included
  std::vector<MouseRect> children;    // the mouse list's child boxes
  std::vector<std::string> ownNamed;  // named variables the gauge registers
  std::vector<std::string> wanted;    // named variables it binds from others
};

class Probe {
 public:
  Probe(const std::string &path, Problems *problems);
  ~Probe();

  /* Loads and starts the gauge; false when it cannot run at all. */
  bool Start();
  /* Runs ticks; looks at the gauge after each one. */
  void Step(int ticks, const std::string &context);
  /* Clicks a child box at x, y, with the events it takes. */
  void Click(const MouseRect &child, int32_t x, int32_t y, const std::string &context);
  void ClickCentre(const MouseRect &child, const std::string &context);
  /* Sets a token: doubles, or words for the host's word tokens. */
  void SetToken(int32_t token, double value);
  void SetWord(int32_t token, uint32_t word);
  /* Kills the gauge and unloads the module, then checks that nothing of it
   * is left behind. */
  void Finish(const std::string &context);

  /* The plain run every check builds on: a few ticks, each child clicked
   * twice at its centre with time to finish what each click started, then a
   * long settle. */
  void Exercise(const std::string &context);

  /* Called after every click, e.g. to take the sound buffers away as
   * another program grabbing the sound card would. */
  void AfterEveryClick(std::function<void()> hook) { afterClick_ = std::move(hook); }

  /* Before Start: every named variable the gauge binds is registered by a
   * partner, at 1. */
  void RegisterPartners(const ModuleFacts &facts);
  /* The run that reaches a gauge's deeper paths, where the plain run leaves
   * it unpowered and alone: what it registers is written 1 (power on), the
   * plain run, every box clicked once more, then every number it reads
   * climbs from 0 past 100 000 and falls back, so that an engine passes
   * whatever thresholds the gauge watches. */
  void ExercisePowered(const ModuleFacts &facts, const std::string &context);

  ModuleFacts Facts() const;
  /* What the simulator saw so far, a line an event (key events, named
   * variable writes, windows, and sounds when `sounds`), then the texts
   * shown now. Two runs that should agree compare these. */
  std::vector<std::string> Outcome(bool sounds) const;
  HostedGauge &host() { return host_; }

  /* Looks at the host after a move: new protocol violations, needle and
   * icon values that are not numbers, texts with characters no font
   * draws. */
  void Look(const std::string &context);

 private:
  HostedGauge host_;
  std::string path_;
  Problems *problems_;
  size_t seenViolations_ = 0;
  bool started_ = false;
  std::function<void()> afterClick_;
};

/* Learns a module's facts from its plain run; false (with problems) when it
 * cannot start. */
bool DiscoverModule(const std::string &path, ModuleFacts *facts, Problems *problems);

/* Where two outcomes first differ, or empty when they agree. */
std::string FirstDifference(const std::vector<std::string> &expected, const std::vector<std::string> &actual);

/* Printable forms for contexts. */
std::string DescribeDouble(double value);
std::string DescribeWord(uint32_t word);
std::string DescribeChild(const MouseRect &child, size_t index);
/* "1 box", "2 boxes". */
std::string Count(size_t n, const std::string &one, const std::string &many);

#endif
