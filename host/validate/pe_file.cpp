/* pe_file.cpp - opens a module file for the module file reader. */
#include "pe_file.h"

#include <fstream>

#include "text_file.h"

bool ReadPeFile(const std::string &path, PeImage *out, std::string *error) {
  // Checked first: opening a FIFO to read would wait for a writer.
  const std::string why = WhyUnreadable(path);
  if (!why.empty()) {
    *error = path + ": " + why;
    return false;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::streamoff size = in.tellg();
  if (size < 0) {
    *error = "cannot read " + path;
    return false;
  }
  return ReadPeStream(in, static_cast<uint64_t>(size), out, error);
}
