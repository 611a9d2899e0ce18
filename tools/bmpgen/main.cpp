// main.cpp - bmpgen: paints every gauge bitmap and the demo panel's
// background and writes each into the repository beside the gauge or panel
// that uses it. Usage: bmpgen <repo-root>
#include <cstdio>
#include <filesystem>
#include <string>

#include "art.h"
#include "bmp_writer.h"

// Every table: those of the gauges' folders that have drawings, in the gauge
// list's order, then the panel's. gauge_art.inc, which the build writes from
// cmake/gauges.cmake, says GAUGE_ART(folder) for each such folder: included
// once with art.h's meaning to declare the tables, once more to list them.
#include "gauge_art.inc"
#undef GAUGE_ART

namespace {

#define GAUGE_ART(folder) folder##Art,
const ArtJob *const tables[] = {
#include "gauge_art.inc"
    panelArt,
};
#undef GAUGE_ART

// Paints one bitmap and writes it; false (said on stderr) when it came out
// at the wrong size or its file cannot be written or read back whole.
bool Write(const std::string &root, const ArtJob &job) {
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
    return false;
  }
  std::printf("%5d  %3d x %3d  %s\n", job.id, job.width, job.height, job.path);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmpgen <repo-root>\n");
    return 2;
  }
  const std::string root = argv[1];
  int failures = 0;
  for (const ArtJob *table : tables)
    for (const ArtJob *job = table; job->path; ++job)
      if (!Write(root, *job)) ++failures;
  return failures == 0 ? 0 : 1;
}
