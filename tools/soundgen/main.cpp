// soundgen: synthesises the engine-3 sounds into engine3/res and checks the files.
//   soundgen <repo-root>          write all five files, then check them
//   soundgen --check <repo-root>  only check the files as they are
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "pcm.h"
#include "seam_check.h"
#include "shipped_sounds.h"
#include "sound_format.h"
#include "sounds.h"
#include "wave_check.h"
#include "wave_file.h"

namespace soundgen {

namespace {

// Two periods of the roar voice must agree far below one 16-bit step.
constexpr double kPeriodTolerance = 1e-6;

std::string PathOf(const std::string &root, const ShippedSound &sound) { return root + "/" + sound.path; }

// A sound is written only when its byte count equals the count recorded for it and not one sample
// was clamped. Either mismatch is reported and leaves the file on disk untouched.
bool Encode(const std::string &root, const ShippedSound &sound, const std::vector<uint8_t> &data, size_t clipped) {
  if (data.size() != sound.dataBytes || clipped != 0) {
    std::fprintf(stderr, "%s: %zu data bytes, %zu clipped samples\n", sound.path, data.size(), clipped);
    return false;
  }
  if (!WriteFileBytes(PathOf(root, sound), EncodeWave(sound.layout, data))) {
    std::fprintf(stderr, "%s: cannot write\n", PathOf(root, sound).c_str());
    return false;
  }
  return true;
}

// Each Encode call stands left of "&& ok", so every sound is still rendered and written after an
// earlier one fails. The result is false if any of them failed.
bool Generate(const std::string &root) {
  std::error_code ignored;  // a failure shows when the files are written
  std::filesystem::create_directories(std::filesystem::path(PathOf(root, kClickSound)).parent_path(), ignored);
  // This counter is reused for every sound, because each ToPcm call overwrites it with that
  // sound's own count.
  size_t clipped = 0;
  bool ok = Encode(root, kClickSound, ToPcm8(RenderClick(), &clipped), clipped);
  ok = Encode(root, kSpoolSound, ToPcm16(RenderSpool(), &clipped), clipped) && ok;

  double periodError = 0.0;
  ok = Encode(root, kRoarSound, ToPcm16(RenderRoar(&periodError), &clipped), clipped) && ok;
  std::printf("roar: successive periods of the voice differ by at most %.2g\n", periodError);
  // The roar's file is written even when the period check fails, but Generate then returns false.
  // main then stops before Check runs.
  if (periodError > kPeriodTolerance) {
    std::fprintf(stderr, "roar: successive periods differ by %g\n", periodError);
    ok = false;
  }

  // The starter's spool-down is quantised once. The pump's file is those same bytes faded in,
  // which is what lets Check compare the two exactly. FadeInPcm16 counts no clipping, so 0 is
  // passed.
  std::vector<uint8_t> down = ToPcm16(RenderDown(), &clipped);
  ok = Encode(root, kStarterDownSound, down, clipped) && ok;
  ok = Encode(root, kPumpDownSound, FadeInPcm16(down, kPumpFadeSamples), 0) && ok;
  return ok;
}

// For example, half of full scale gives -6.02 dB. A level of zero, meaning silence, prints as -999
// instead of minus infinity.
double Decibels(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -999.0; }

// Level summary; a sample at full scale means the sound was clipped.
bool ReportLevels(const ShippedSound &sound, const std::vector<uint8_t> &data) {
  std::vector<double> samples;
  double fullScale = 0.0;
  bool atFullScale = false;
  // 8-bit samples are unsigned around 128, so bytes 0 and 255 are the extremes. 16-bit samples
  // count as full scale at -32767 or below, or at 32767, which are the values ToPcm16 clamps to.
  if (sound.layout.bitsPerSample == 8) {
    fullScale = 128.0;
    for (uint8_t b : data) {
      samples.push_back(b - 128.0);
      atFullScale = atFullScale || b == 0 || b == 255;
    }
  } else {
    fullScale = 32768.0;
    for (int16_t s : ReadPcm16(data)) {
      samples.push_back(s);
      atFullScale = atFullScale || s <= -32767 || s == 32767;
    }
  }
  double peak = 0.0, energy = 0.0;
  for (double s : samples) {
    peak = std::max(peak, std::abs(s));
    energy += s * s;
  }
  double rms = std::sqrt(energy / samples.size());
  std::printf("%-30s %-6s %7zu samples  %6.3f s  peak %6.1f dBFS  rms %6.1f dBFS\n", sound.path, sound.name,
              samples.size(), samples.size() / kRate, Decibels(peak / fullScale), Decibels(rms / fullScale));
  if (atFullScale) std::fprintf(stderr, "%s: reaches full scale (clipped)\n", sound.path);
  return !atFullScale;
}

// Every shipped sound is read and checked, even after an earlier one fails. The roar also gets its
// loop seam measured. The two spool-down files are kept for a final comparison.
bool Check(const std::string &root) {
  bool ok = true;
  std::vector<uint8_t> starterDown, pumpDown;
  for (const ShippedSound *sound : ShippedSounds()) {
    std::vector<uint8_t> file, data;
    std::string problem;
    if (!ReadFileBytes(PathOf(root, *sound), &file)) {
      std::fprintf(stderr, "%s: cannot read\n", sound->path);
      ok = false;
      continue;
    }
    if (!CheckWave(file, *sound, &data, &problem)) {
      std::fprintf(stderr, "%s: %s\n", sound->path, problem.c_str());
      ok = false;
      continue;
    }
    ok = ReportLevels(*sound, data) && ok;
    // The sounds are matched by their address against the shipped constants, not by name.
    if (sound == &kStarterDownSound) starterDown = data;
    if (sound == &kPumpDownSound) pumpDown = data;
    if (sound == &kRoarSound) {
      SeamReport seam = MeasureSeam(ReadPcm16(data));
      std::printf("  loop seam: step %.0f (99%% of steps <= %.0f); prediction error %.0f (median %.0f, worst %.0f)\n",
                  seam.seamStep, seam.typicalStep, seam.seamResidual, seam.typicalResidual, seam.worstResidual);
      if (!seam.Clean()) {
        std::fprintf(stderr, "%s: the loop clicks at its seam\n", sound->path);
        ok = false;
      }
    }
  }
  // This comparison runs only if both spool-down files were read and passed CheckWave. It rebuilds
  // the pump's bytes from the starter's and requires them to be identical.
  if (!starterDown.empty() && !pumpDown.empty() && FadeInPcm16(starterDown, kPumpFadeSamples) != pumpDown) {
    std::fprintf(stderr, "%s is not %s faded in over 1.08 s\n", kPumpDownSound.path, kStarterDownSound.path);
    ok = false;
  }
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: soundgen [--check] <repo-root>\n");
  return 2;
}

}  // namespace

}  // namespace soundgen

int main(int argc, char **argv) {
  using namespace soundgen;
  // "--check" is recognised only as the first of exactly two arguments. Any other argument count
  // prints the usage message and exits with status 2.
  bool checkOnly = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !checkOnly) return Usage();
  std::string root = argv[argc - 1];
  // After a successful generation the files are checked as they now lie on disk. The exit status
  // is 0 only if the check also passes.
  if (!checkOnly && !Generate(root)) return 1;
  return Check(root) ? 0 : 1;
}
