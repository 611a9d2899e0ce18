/* write_watch.cpp - page protection and one-instruction steps that note every
 * store into the host's watched words (see write_watch.h). */
#include "write_watch.h"

#include <cstddef>

/* WebAssembly has neither signals nor page protection: the browser build
 * always takes the plain words, and the host sees changes only. */
#if defined(__linux__) && defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define GAUGE_WATCH_LINUX 1
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#elif defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
#define GAUGE_WATCH_WINDOWS 1
#include <windows.h>
#endif

namespace {

/* The processor's trap flag: one instruction, then a debug trap. */
const unsigned kTrapFlag = 0x100;
/* Named variables of a panel are a handful; past this, plain words. */
const size_t kMaxPages = 256;
/* Stores noted between two drains: one routine's worth is a few. */
const size_t kLogSize = 4096;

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

int FindPage(const void *address) {
  const char *at = static_cast<const char *>(address);
  for (size_t i = 0; i < kMaxPages; ++i) {
    const char *page = static_cast<const char *>(state.pages[i]);
    if (page && at >= page && at < page + state.pageSize) return int(i);
  }
  return -1;
}

/* After the step: the word's new value joins the log. A store elsewhere in
 * the page (past the word) is let through but is not a write of the word. */
void NoteStep() {
  const int32_t *word = static_cast<const int32_t *>(state.openPage);
  const char *at = static_cast<const char *>(state.address);
  if (at >= reinterpret_cast<const char *>(word) && at < reinterpret_cast<const char *>(word + 1)) {
    if (state.logCount < kLogSize)
      state.log[state.logCount++] = WatchedWords::Write{word, *word};
    else
      ++state.lost;
  }
}

#if GAUGE_WATCH_LINUX

struct sigaction previousSegv, previousTrap;

bool Protect(void *page, bool writable) {
  return mprotect(page, state.pageSize, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

/* A page still open when the next fault comes: the step's trap never came,
 * as under valgrind. Its store is noted now, late but with its value. */
void CloseStaleStep() {
  if (!state.openPage) return;
  NoteStep();
  Protect(state.openPage, false);
  state.openPage = nullptr;
}

/* A signal that is not ours goes where it went before us. */
void PassOn(const struct sigaction &previous, int signal, siginfo_t *info, void *context) {
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler == SIG_DFL) {
    // A fault comes back as soon as the instruction runs again; anything
    // else is raised again, now with the default action.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    if (signal != SIGSEGV || info->si_code <= 0) raise(signal);
    return;
  }
  previous.sa_handler(signal);
}

void OnSegv(int signal, siginfo_t *info, void *context) {
  int page = info->si_code > 0 ? FindPage(info->si_addr) : -1;
  if (page < 0) {
    PassOn(previousSegv, signal, info, context);
    return;
  }
  CloseStaleStep();
  // Only a store faults on a read-only page.
  state.openPage = state.pages[page];
  state.address = info->si_addr;
  Protect(state.openPage, true);
  static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_EFL] |= kTrapFlag;
}

void OnTrap(int signal, siginfo_t *info, void *context) {
  if (!state.openPage) {
    PassOn(previousTrap, signal, info, context);
    return;
  }
  static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_EFL] &= ~greg_t(kTrapFlag);
  NoteStep();
  Protect(state.openPage, false);
  state.openPage = nullptr;
}

bool Install() {
  if (state.installed || state.failed) return state.installed;
  long size = sysconf(_SC_PAGESIZE);
  struct sigaction action = {};
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  action.sa_sigaction = OnSegv;
  bool ok = size > 0 && sigaction(SIGSEGV, &action, &previousSegv) == 0;
  action.sa_sigaction = OnTrap;
  ok = ok && sigaction(SIGTRAP, &action, &previousTrap) == 0;
  state.pageSize = size_t(size);
  (ok ? state.installed : state.failed) = true;
  return ok;
}

void *NewPage() {
  void *page = mmap(nullptr, state.pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : page;
}

void FreePage(void *page) { munmap(page, state.pageSize); }

#elif GAUGE_WATCH_WINDOWS

bool Protect(void *page, bool writable) {
  DWORD before;
  return VirtualProtect(page, state.pageSize, writable ? PAGE_READWRITE : PAGE_READONLY, &before) != 0;
}

void CloseStaleStep() {
  if (!state.openPage) return;
  NoteStep();
  Protect(state.openPage, false);
  state.openPage = nullptr;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS *e) {
  const EXCEPTION_RECORD *r = e->ExceptionRecord;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 &&
      r->ExceptionInformation[0] == 1) {
    const void *address = reinterpret_cast<const void *>(r->ExceptionInformation[1]);
    int page = FindPage(address);
    if (page < 0) return EXCEPTION_CONTINUE_SEARCH;
    CloseStaleStep();
    state.openPage = state.pages[page];
    state.address = address;
    Protect(state.openPage, true);
    e->ContextRecord->EFlags |= kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (r->ExceptionCode == EXCEPTION_SINGLE_STEP && state.openPage) {
    e->ContextRecord->EFlags &= ~DWORD(kTrapFlag);
    NoteStep();
    Protect(state.openPage, false);
    state.openPage = nullptr;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

bool Install() {
  if (state.installed || state.failed) return state.installed;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  state.pageSize = info.dwPageSize;
  bool ok = state.pageSize > 0 && AddVectoredExceptionHandler(1, OnException) != nullptr;
  (ok ? state.installed : state.failed) = true;
  return ok;
}

void *NewPage() { return VirtualAlloc(nullptr, state.pageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

void FreePage(void *page) { VirtualFree(page, 0, MEM_RELEASE); }

#else

bool Protect(void *, bool) { return false; }
void CloseStaleStep() {}
bool Install() { return false; }
void *NewPage() { return nullptr; }
void FreePage(void *) {}

#endif

}  // namespace

WatchedWords::~WatchedWords() {
  for (int32_t *word : pages_) {
    int page = FindPage(word);
    if (page >= 0) state.pages[page] = nullptr;
    FreePage(word);
  }
}

int32_t *WatchedWords::Add(int32_t initial) {
  int free = -1;
  if (Install()) {
    for (size_t i = 0; i < kMaxPages && free < 0; ++i)
      if (!state.pages[i]) free = int(i);
  }
  void *page = free >= 0 ? NewPage() : nullptr;
  if (page) {
    int32_t *word = static_cast<int32_t *>(page);
    *word = initial;
    if (Protect(page, false)) {
      state.pages[free] = page;
      pages_.push_back(word);
      return word;
    }
    FreePage(page);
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
  if (!watched(word)) {
    *word = value;
    return;
  }
  Protect(word, true);
  *word = value;
  Protect(word, false);
}

void WatchedWords::StoreSeen(int32_t *word, int32_t value) {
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
    state.log[state.logCount++] = Write{word, value};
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
