/* write_watch.cpp - the portable part of the write watch (see write_watch.h):
 * the watched pages, the log of stores and the order of one step. The
 * platform's file (write_watch_platform.h) catches the faults. */
#include "write_watch.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "write_watch_platform.h"

namespace {

/* Named variables of a panel are a handful; past this, plain words. */
const size_t kMaxPages = WatchedWords::kMaxPages;
/* Stores noted between two drains: one routine's worth is a few. */
const size_t kLogSize = WatchedWords::kLogSize;
/* The bytes after a watched word that show a store reaching past it. */
const size_t kGuardBytes = watch_platform::kWordAndGuardBytes - sizeof(int32_t);
const unsigned char kGuard = 0xA5;

/* Plain data only: the fault handlers read and write it. */
struct WatchState {
  void *pages[kMaxPages];
  size_t pageSize;
  WatchedWords::Write log[kLogSize];
  size_t logCount;
  uint64_t lost;
  void *openPage;       // the page open for one instruction, or null
  const void *address;  // where that instruction stored
  bool installed;
  bool failed;
};
WatchState state;
/* Why stores are not watched, once that is known; empty while they are. */
std::string unwatched;

int FindPage(const void *address) {
  const char *at = static_cast<const char *>(address);
  for (size_t i = 0; i < kMaxPages; ++i) {
    const char *page = static_cast<const char *>(state.pages[i]);
    if (page && at >= page && at < page + state.pageSize) return int(i);
  }
  return -1;
}

bool Protect(void *page, bool writable) { return watch_platform::Protect(page, state.pageSize, writable); }

/* Lays the guard after `word`; true when it was broken. */
bool MendGuard(int32_t *word) {
  unsigned char *guard = reinterpret_cast<unsigned char *>(word + 1);
  bool broken = false;
  for (size_t i = 0; i < kGuardBytes; ++i) {
    broken = broken || guard[i] != kGuard;
    guard[i] = kGuard;
  }
  return broken;
}

/* After the step (the page still open): the word's new value joins the
 * log. A store further on in the page, past the guard, is let through but
 * is not a write of the word. */
void NoteStep() {
  int32_t *word = static_cast<int32_t *>(state.openPage);
  const char *at = static_cast<const char *>(state.address);
  bool wide = MendGuard(word);
  if (!wide && (at < reinterpret_cast<const char *>(word) || at >= reinterpret_cast<const char *>(word + 1))) return;
  if (state.logCount < kLogSize)
    state.log[state.logCount++] = WatchedWords::Write{word, *word, wide};
  else
    ++state.lost;
}

/* A page still open when the next fault, drain or host store comes: the
 * step's trap never came, as under valgrind, or the hooks close a step only
 * at the next hook. Its store is noted now, with the value it left. */
void CloseStaleStep() { watch_step::End(); }

/* The watch set up at first use, or the reason it cannot be, said once on
 * stderr where a watch was expected. GAUGEHOST_NO_WRITE_WATCH (any value)
 * takes the fallback on purpose, to see or test it. */
bool Install() {
  if (state.installed || state.failed) return state.installed;
  const char *off = std::getenv("GAUGEHOST_NO_WRITE_WATCH");
  if (off && *off)
    unwatched = "GAUGEHOST_NO_WRITE_WATCH is set";
  else
    state.pageSize = watch_platform::Install(unwatched);
  (state.pageSize > 0 ? state.installed : state.failed) = true;
  if (state.failed && watch_platform::kExpected)
    std::fprintf(stderr,
                 "gaugehost: note: stores into partners' named variables are not watched here (%s); "
                 "the trace shows their changes only\n",
                 unwatched.c_str());
  return state.installed;
}

}  // namespace

bool watch_step::Begin(const void *address) {
  int page = FindPage(address);
  if (page < 0) return false;
  CloseStaleStep();
  // Only a store faults on a read-only page.
  state.openPage = state.pages[page];
  state.address = address;
  Protect(state.openPage, true);
  return true;
}

bool watch_step::End() {
  if (!state.openPage) return false;
  NoteStep();
  Protect(state.openPage, false);
  state.openPage = nullptr;
  return true;
}

std::string WatchedWords::WhyUnwatched() {
  Install();
  return unwatched;
}

WatchedWords::~WatchedWords() {
  CloseStaleStep();
  for (int32_t *word : pages_) {
    int page = FindPage(word);
    if (page >= 0) state.pages[page] = nullptr;
    watch_platform::FreePage(word, state.pageSize);
  }
}

int32_t *WatchedWords::Add(int32_t initial) {
  int free = -1;
  if (Install()) {
    for (size_t i = 0; i < kMaxPages && free < 0; ++i)
      if (!state.pages[i]) free = int(i);
  }
  if (state.installed && free < 0) ++pastLimit_;
  void *page = free >= 0 ? watch_platform::NewPage(state.pageSize) : nullptr;
  if (page) {
    int32_t *word = static_cast<int32_t *>(page);
    *word = initial;
    MendGuard(word);
    if (Protect(page, false)) {
      state.pages[free] = page;
      pages_.push_back(word);
      return word;
    }
    watch_platform::FreePage(page, state.pageSize);
  }
  plain_.push_back(std::make_unique<int32_t>(initial));
  return plain_.back().get();
}

bool WatchedWords::watched(const int32_t *word) const {
  for (const int32_t *w : pages_)
    if (w == word) return true;
  return false;
}

void WatchedWords::Store(int32_t *word, int32_t value) {
  // A module's store still open is the module's, not this one.
  CloseStaleStep();
  if (!watched(word)) {
    *word = value;
    return;
  }
  Protect(word, true);
  *word = value;
  Protect(word, false);
}

void WatchedWords::StoreSeen(int32_t *word, int32_t value) {
  CloseStaleStep();
  bool isWatched = false;
  for (size_t i = 0; i < kMaxPages && !isWatched; ++i) isWatched = state.pages[i] == word;
  if (!isWatched) {
    *word = value;
    return;
  }
  // A store of the value the word holds (a gauge writes its lights every
  // update) needs no change of protection, which costs far more than the
  // store: only its note.
  if (*word != value) {
    Protect(word, true);
    *word = value;
    Protect(word, false);
  }
  if (state.logCount < kLogSize)
    state.log[state.logCount++] = Write{word, value, false};
  else
    ++state.lost;
}

std::vector<WatchedWords::Write> WatchedWords::Take() {
  CloseStaleStep();
  std::vector<Write> writes(state.log, state.log + state.logCount);
  state.logCount = 0;
  return writes;
}

uint64_t WatchedWords::lost() const { return state.lost; }
