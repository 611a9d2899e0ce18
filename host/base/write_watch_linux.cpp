/* write_watch_linux.cpp - the write watch's faults on Linux x86-64: a store
 * into a read-only page raises SIGSEGV, the processor's trap flag SIGTRAP
 * after one instruction. A signal that is not ours goes on to whatever
 * handler was there before (AddressSanitizer's, or the default).
 *
 * Only for a native build whose compiler cannot give the modules store
 * hooks (gcc): clang's builds take write_watch_hooked.cpp, some hundred
 * times cheaper a store. */
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "write_watch_platform.h"

namespace {

/* The processor's trap flag: one instruction, then a debug trap. */
const greg_t kTrapFlag = 0x100;

struct sigaction previousSegv, previousTrap;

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

greg_t &Flags(void *context) { return static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_EFL]; }

void OnSegv(int signal, siginfo_t *info, void *context) {
  // A fault the kernel raised (si_code > 0), not one sent by kill().
  if (info->si_code > 0 && watch_step::Begin(info->si_addr))
    Flags(context) |= kTrapFlag;
  else
    PassOn(previousSegv, signal, info, context);
}

void OnTrap(int signal, siginfo_t *info, void *context) {
  if (watch_step::End())
    Flags(context) &= ~kTrapFlag;
  else
    PassOn(previousTrap, signal, info, context);
}

}  // namespace

const bool watch_platform::kExpected = true;

size_t watch_platform::Install(std::string &why) {
  long size = sysconf(_SC_PAGESIZE);
  struct sigaction action = {};
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  action.sa_sigaction = OnSegv;
  bool ok = size > 0 && sigaction(SIGSEGV, &action, &previousSegv) == 0;
  action.sa_sigaction = OnTrap;
  ok = ok && sigaction(SIGTRAP, &action, &previousTrap) == 0;
  if (!ok) why = "the fault handlers could not be installed";
  return ok ? size_t(size) : 0;
}

void *watch_platform::NewPage(size_t size) {
  void *page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : page;
}

void watch_platform::FreePage(void *page, size_t size) { munmap(page, size); }

bool watch_platform::Protect(void *page, size_t size, bool writable) {
  return mprotect(page, size, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}
