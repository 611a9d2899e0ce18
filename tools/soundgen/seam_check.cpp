// A click at a loop's join is a jump that the loop's own sound does not explain.
// A linear predictor fitted to the whole loop follows its tones and its noise
// colour; where a tone breaks phase or the wave steps, its error leaps. Noise
// alone is unpredictable everywhere, so only an error well above the loop's usual
// error counts.
#include "seam_check.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {
constexpr int kOrder = 32;
constexpr size_t kWindow = 16;

// Predictor coefficients from the loop's circular autocorrelation (Levinson-Durbin):
// x[i] is predicted as -sum(a[k] * x[i - k]).
std::vector<double> FitPredictor(const std::vector<double> &x) {
  const size_t n = x.size();
  std::vector<double> r(kOrder + 1, 0.0);
  for (int lag = 0; lag <= kOrder; ++lag)
    for (size_t i = 0; i < n; ++i) r[lag] += x[i] * x[(i + n - lag) % n];
  r[0] *= 1.0 + 1e-9;  // a whisker of white noise keeps the recursion stable on pure tones

  std::vector<double> a(kOrder + 1, 0.0), previous;
  a[0] = 1.0;
  double error = r[0];
  for (int m = 1; m <= kOrder && error > 0.0; ++m) {
    double acc = r[m];
    for (int k = 1; k < m; ++k) acc += a[k] * r[m - k];
    double reflection = -acc / error;
    previous = a;
    for (int k = 1; k < m; ++k) a[k] = previous[k] + reflection * previous[m - k];
    a[m] = reflection;
    error *= 1.0 - reflection * reflection;
  }
  return a;
}

// Mean squared prediction error over the window of samples starting at `start`, the
// history running on around the loop.
double ResidualEnergy(const std::vector<double> &x, const std::vector<double> &a, size_t start) {
  const size_t n = x.size();
  double sum = 0.0;
  for (size_t w = 0; w < kWindow; ++w) {
    size_t i = (start + w) % n;
    double e = x[i];
    for (int k = 1; k <= kOrder; ++k) e += a[k] * x[(i + n - k) % n];
    sum += e * e;
  }
  return sum / kWindow;
}
}  // namespace

SeamReport MeasureSeam(const std::vector<int16_t> &loop) {
  SeamReport report;
  const size_t n = loop.size();
  if (n < 8 * kWindow) return report;
  std::vector<double> x(loop.begin(), loop.end());

  std::vector<double> steps(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) steps[i] = std::abs(x[i + 1] - x[i]);
  size_t p99 = steps.size() * 99 / 100;
  std::nth_element(steps.begin(), steps.begin() + p99, steps.end());
  report.typicalStep = steps[p99];
  report.seamStep = std::abs(x.front() - x.back());

  std::vector<double> a = FitPredictor(x);
  // The seam window covers the first samples, predicted from the loop's end.
  report.seamResidual = ResidualEnergy(x, a, 0);
  std::vector<double> windows;
  for (size_t start = kWindow; start + kWindow <= n; start += kWindow) windows.push_back(ResidualEnergy(x, a, start));
  report.worstResidual = *std::max_element(windows.begin(), windows.end());
  std::nth_element(windows.begin(), windows.begin() + windows.size() / 2, windows.end());
  report.typicalResidual = windows[windows.size() / 2];
  return report;
}

}  // namespace soundgen
