// Measures the join of a loop: the step from its last sample back to its first,
// and how well the loop's own sound predicts the samples just past the join.
#pragma once
#include <cstdint>
#include <vector>

namespace soundgen {

struct SeamReport {
  double seamStep = 0.0;         // |first - last|
  double typicalStep = 0.0;      // 99th percentile of |x[i+1] - x[i]| inside the loop
  double seamResidual = 0.0;     // prediction error energy in the window across the join
  double typicalResidual = 0.0;  // median of that energy over windows inside the loop
  double worstResidual = 0.0;    // the largest of them, for comparison

  bool Clean() const { return seamStep <= typicalStep && seamResidual <= 3.0 * typicalResidual; }
};

SeamReport MeasureSeam(const std::vector<int16_t> &loop);

}  // namespace soundgen
