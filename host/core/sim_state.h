/* sim_state.h - what the aircraft model (sim_model.h) reads and writes of
 * the simulator's state: token variables, the clock, and the trace. The
 * panel implements it; the model sees nothing else of the panel, its gauges
 * or their named variables. */
#ifndef GAUGE_HOST_SIM_STATE_H
#define GAUGE_HOST_SIM_STATE_H

#include <cstdint>
#include <string>

class SimState {
 public:
  /* Token variables, as Panel keeps them: a word token (16, 18, 27) reads
   * as its word and a token never set as 0. */
  virtual double Token(int32_t token) const = 0;
  virtual uint32_t TokenWord(int32_t token) const = 0;
  virtual void SetToken(int32_t token, double value) = 0;
  virtual void SetTokenWord(int32_t token, uint32_t word) = 0;

  /* The tick the panel is at, and how many make a second. */
  virtual uint32_t tick() const = 0;
  virtual uint32_t ticksPerSecond() const = 0;

  /* Appends an event to the trace, in order with the gauges' own. */
  virtual void Record(const std::string &kind, const std::string &name, int64_t id, double value,
                      const std::string &detail = "") = 0;

 protected:
  ~SimState() = default;
};

#endif
