/* sizes.cpp - what each delivered .gau weighs: the file, the code and data
 * the loader maps apart from resources, and the resources themselves. */
#include <sys/stat.h>

#include <iostream>

#include "bench_gauges.h"
#include "bench_modes.h"
#include "pe_file.h"

int RunSizes(std::ostream &out, const std::string &directory) {
  out << "| Module | file (bytes) | code + data (bytes) | resources (bytes) | imports from |\n"
         "|---|---:|---:|---:|---|\n";
  int status = 0;
  for (const BenchGauge &g : BenchGauges()) {
    std::string path = directory + "/" + g.name + ".gau";
    struct stat info;
    // A gauge with no .gau in the directory is skipped without a word.
    if (stat(path.c_str(), &info) != 0) continue;
    PeImage image;
    std::string error;
    if (!ReadPeFile(path, &image, &error)) {
      std::cerr << path << ": " << error << "\n";
      // An unreadable .gau makes the exit status 1, but the remaining modules are still listed.
      status = 1;
      continue;
    }
    size_t resources = 0;
    // Only the resources' data bytes are summed.
    for (const PeResource &r : image.resources) resources += r.data.size();
    std::string dlls;
    for (const PeImport &i : image.imports)
      if (dlls.find(i.dll) == std::string::npos) dlls += (dlls.empty() ? "" : ", ") + i.dll;
    out << "| " << g.name << ".gau | " << info.st_size << " | " << image.codeAndDataBytes << " | " << resources << " | "
        << (dlls.empty() ? "-" : dlls) << " |\n";
  }
  return status;
}
