// main.cpp - bmpgen: paints every gauge bitmap and the demo panel's
// background and writes each into the repository beside the gauge or panel
// that uses it. Usage: bmpgen <repo-root>
#include <cstdio>
#include <filesystem>
#include <string>

#include "art.h"
#include "bmp_writer.h"

namespace {

struct Job {
  const char *path;  // from the repository root
  int id;            // resource id the gauge's .rc gives it, 0 for none
  int width, height;
  IndexedImage (*draw)();
};

const Job jobs[] = {
    {"avmaster/res/plate.bmp", 4096, 53, 81, DrawAvionicsMasterPlate},
    {"avmaster/res/button_green.bmp", 8192, 28, 28, DrawAvionicsMasterButtonGreen},
    {"avmaster/res/button_yellow.bmp", 8195, 28, 28, DrawAvionicsMasterButtonYellow},
    {"fuel/res/dial.bmp", 4096, 302, 302, DrawFuelDial},
    {"fuel/res/dial_small.bmp", 4144, 129, 129, DrawFuelDialSmall},
    {"fuel/res/main_needle.bmp", 8192, 112, 25, DrawFuelMainNeedle},
    {"fuel/res/aux_needle.bmp", 8194, 33, 7, DrawFuelAuxNeedle},
    {"navadf/res/face.bmp", 4096, 501, 154, DrawRadioFace},
    {"navadf/res/ident_pulled.bmp", 8192, 61, 35, DrawRadioIdentPulled},
    {"engine3/res/starter_off.bmp", 4096, 56, 94, DrawStarterOff},
    {"engine3/res/starter_pressed.bmp", 8192, 56, 94, DrawStarterPressed},
    {"engine3/res/pump_off.bmp", 4096, 56, 94, DrawPumpOff},
    {"engine3/res/pump_on.bmp", 8192, 56, 94, DrawPumpOn},
    // Not a resource: a panel file names it, so it has no id.
    {"panels/demo/panel.bmp", 0, 644, 350, DrawDemoPanel},
    {"power/res/face.bmp", 4096, 120, 120, DrawPowerFace},
    {"power/res/switch_on.bmp", 8192, 40, 76, DrawPowerSwitchOn},
    {"power/res/start_lit.bmp", 8194, 34, 20, DrawPowerStartLit},
    {"power/res/pump_ok_lit.bmp", 8196, 34, 20, DrawPowerPumpOkLit},
    {"power/res/pump_lit.bmp", 8198, 34, 20, DrawPowerPumpLit},
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmpgen <repo-root>\n");
    return 2;
  }
  const std::string root = argv[1];
  int failures = 0;
  for (const Job &job : jobs) {
    const IndexedImage image = job.draw();
    const std::string path = root + "/" + job.path;
    std::string problem;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (image.width != job.width || image.height != job.height)
      problem = "drawn at the wrong size";
    else if (!WriteBmp8(path, image))
      problem = "cannot be written (does its directory exist?)";
    else
      problem = CheckBmp8(path, job.width, job.height);
    if (!problem.empty()) {
      std::fprintf(stderr, "bmpgen: %s: %s\n", path.c_str(), problem.c_str());
      ++failures;
      continue;
    }
    std::printf("%5d  %3d x %3d  %s\n", job.id, job.width, job.height, job.path);
  }
  return failures == 0 ? 0 : 1;
}
