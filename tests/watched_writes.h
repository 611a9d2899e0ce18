/* watched_writes.h - for tests that read the order or the repetition of a
 * gauge's stores into a partner's named variables: those are seen only
 * where the host can watch each store (not under Wine on qemu-user, whose
 * faults arrive as other exceptions); elsewhere such a test skips, saying why. */
#ifndef GAUGE_TESTS_WATCHED_WRITES_H
#define GAUGE_TESTS_WATCHED_WRITES_H

#include <gtest/gtest.h>

#include <string>

#include "write_watch.h"

/* Empty where stores are watched; else the skip message. */
inline std::string WhyWritesUnseen() {
  std::string why = WatchedWords::WhyUnwatched();
  if (why.empty()) return why;
  return "the host sees only changes of partners' named variables here, not each store in order: " + why;
}

#define SKIP_UNLESS_WRITES_WATCHED()                   \
  do {                                                 \
    std::string whyUnseen = WhyWritesUnseen();         \
    if (!whyUnseen.empty()) GTEST_SKIP() << whyUnseen; \
  } while (0)

/* For a timeline that holds the sounds beside the writes: only the native
 * build's stand-in traces sounds, so only there does their order with the
 * writes need every store seen. */
#ifdef _WIN32
#define SKIP_UNLESS_WRITES_WATCHED_BESIDE_SOUNDS() \
  do {                                             \
  } while (0)
#else
#define SKIP_UNLESS_WRITES_WATCHED_BESIDE_SOUNDS() SKIP_UNLESS_WRITES_WATCHED()
#endif

#endif
