/* sim_token_names.h - the names a person calls the simulator's tokens by,
 * beside their numbers (sim_tokens.h): the command line's --set takes
 * either, and docs/simulator.md lists them. C++, for the host and its
 * tools; no module includes it. */
#ifndef GAUGE_FRAME_SIM_TOKEN_NAMES_H
#define GAUGE_FRAME_SIM_TOKEN_NAMES_H

#include <cstdint>

#include "sim_tokens.h"

struct SimTokenName {
  int32_t token;
  const char *name;
};

inline constexpr SimTokenName kSimTokenNames[] = {
    {kTokenTick, "tick"},
    {kTokenAdfDigits, "adfDigits"},
    {kTokenAdfMode, "adfMode"},
    {kTokenAdfExtension, "adfExtension"},
    {kTokenNavFrequency, "navFrequency"},
    {kTokenEngine3Speed, "engine3Speed"},
    {kTokenFuelMain, "fuelMain"},
    {kTokenFuelAux, "fuelAux"},
};

/* The name of `token`, or null for a token without one. */
inline const char *SimTokenNameOf(int32_t token) {
  for (const SimTokenName &t : kSimTokenNames)
    if (t.token == token) return t.name;
  return nullptr;
}

#endif
