// The synthesised sounds, as samples in -1..1 at the shipped rate, before they are
// turned into PCM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

std::vector<double> RenderClick();  // the rocker switch
std::vector<double> RenderSpool();  // the starter spooling up
// The starter's roar, periodic in its own length. periodError receives how far two
// successive periods of the underlying voice differ (0 for a perfect loop).
std::vector<double> RenderRoar(double *periodError);
std::vector<double> RenderDown();  // the starter spooling down

// A mechanical knock: a damped low body tone plus a short burst of filtered noise,
// starting at `start` seconds. Shared by the starter's engage and release.
double Knock(double t, double start, double level, const std::vector<double> &burst);
std::vector<double> KnockBurst(uint64_t seed, size_t length, double lowpassHz);

}  // namespace soundgen
