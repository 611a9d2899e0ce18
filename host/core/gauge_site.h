/* gauge_site.h - what a hosted gauge (hosted_gauge.h) reaches of the panel
 * it sits in: joining and leaving it, being the gauge that runs now, the
 * panel's services (windows, key events, named variables, tokens), and its
 * record of violations and limits. The panel (panel.h) implements it; a
 * gauge sees nothing else of the panel or of the other gauges.
 */
#ifndef GAUGE_HOST_GAUGE_SITE_H
#define GAUGE_HOST_GAUGE_SITE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostedGauge;
class Panel;

/* The ident of no panel window: a gauge placed in none always runs. */
const int32_t kNoWindow = -1;

/* Which rules a panel keeps. A panel of one gauge is the single-gauge host:
 * its gauge runs whatever its phase (so that the host reports a step before
 * start), violations and trace lines name no gauge, the panel's own
 * violations are the gauge's, and a service called outside any routine is
 * that gauge's. A panel of gauges, even of one, names its gauges, runs only
 * those that started, and takes such a call as its own violation. */
enum class PanelMode { kOneGauge, kGauges };

class GaugeSite {
 public:
  virtual ~GaugeSite() = default;

  /* A panel of one gauge, for a gauge made on its own (panel.cpp). */
  static std::unique_ptr<GaugeSite> OneGaugePanel();
  /* The panel itself, for whoever holds the gauge (tests, the front end);
   * the gauge uses only what is below. */
  virtual Panel &panel() = 0;
  virtual PanelMode mode() const = 0;

  /* A gauge joins the panel at its making (in `window`, or kNoWindow) and
   * leaves it when destroyed. */
  virtual void Adopt(HostedGauge *gauge, int32_t window) = 0;
  virtual void Forget(const HostedGauge *gauge) = 0;

  /* Makes `gauge` current for the life of the scope: the services table's
   * calls, trace lines and named-variable writes are its until then. */
  class Running {
   public:
    Running(GaugeSite &site, HostedGauge *gauge) : site_(site), previous_(site.MakeCurrent(gauge)) {}
    ~Running() { site_.MakeCurrent(previous_); }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

   private:
    GaugeSite &site_;
    HostedGauge *previous_;
  };
  /* Logs a trace line for every named variable whose value changed since
   * the panel last looked, after the watched writes in their order. */
  virtual void ObserveNamedWrites() = 0;
  /* Runs `ticks` panel cycles. */
  virtual void Step(int ticks) = 0;

  /* Every gauge's violations and the panel's own (see Panel::Violations);
   * the panel keeps the first kMaxViolations of its own, a gauge of its. */
  static constexpr size_t kMaxViolations = 10000;
  virtual std::vector<std::string> Violations() const = 0;
  /* A limit of the host's own record reached (not a gauge's fault, and not
   * an event of the trace): said once among the warnings. */
  virtual void NoteHostLimit(const std::string &what) = 0;

  /* The services that concern the panel rather than one gauge's records. */
  virtual int32_t TogglePanelWindow(int32_t id) = 0;
  virtual int32_t SendKeyEvent(uint32_t id, uint32_t value) = 0;
  virtual int32_t RegisterNamedVar(HostedGauge &gauge, void *storage, int32_t type, const char *name) = 0;
  virtual int32_t BindNamedVar(HostedGauge &gauge, void *var, const char *name) = 0;
  virtual int32_t UnregisterNamedVar(HostedGauge &gauge, const char *name) = 0;
  /* Drops what `gauge` registered and returns the names it had left. */
  virtual std::vector<std::string> ReleaseNamedVars(const HostedGauge *gauge) = 0;
  /* The names `gauge` has registered now. */
  virtual std::vector<std::string> NamedVarsOf(const HostedGauge *gauge) const = 0;

  /* Token variables: a word token (16, 18, 27) reads as its word, a token
   * never set as 0. */
  virtual double Token(int32_t token) const = 0;
  virtual uint32_t TokenWord(int32_t token) const = 0;
  /* Whether the simulator keeps `token` as a 32-bit word (panel.cpp). */
  static bool IsWordToken(int32_t token);

 protected:
  /* Makes `gauge` the one that runs now and returns the one before. */
  virtual HostedGauge *MakeCurrent(HostedGauge *gauge) = 0;
};

#endif
