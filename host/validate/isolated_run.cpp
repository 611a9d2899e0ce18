/* isolated_run.cpp - what running work apart has in common on every
 * system; the child process itself is isolated_run_posix.cpp's or
 * isolated_run_win32.cpp's, as the build chooses. */
#include "isolated_run.h"

#include <ostream>
#include <streambuf>

#include "isolated_run_here.h"

namespace {

/* Discards what is printed when nobody reads it. */
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == EOF ? 0 : c; }
};

}  // namespace

const char kTimedOut[] = "timed out";

std::string RunHere(const std::function<std::string(std::ostream &)> &work, std::ostream *out) {
  NullBuffer nothing;
  std::ostream sink(&nothing);
  return work(out ? *out : sink);
}
