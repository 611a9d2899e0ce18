/* write_watch_plain.cpp - where stores cannot be caught one by one (the
 * browser's WebAssembly has neither signals nor page protection; other
 * processors lack the trap flag this relies on): no page is ever handed
 * out, Add gives plain words, and the host sees changes only. */
#include "write_watch_platform.h"

const bool watch_platform::kExpected = false;

size_t watch_platform::Install(std::string &why) {
  why = "this platform has no page protection to watch with";
  return 0;
}

void *watch_platform::NewPage(size_t) { return nullptr; }

void watch_platform::FreePage(void *, size_t) {}

bool watch_platform::Protect(void *, size_t, bool) { return false; }
