/* write_watch_win32.cpp - the write watch's faults on Windows (x86): a store
 * into a read-only page is an access violation, the processor's trap flag a
 * single-step exception after one instruction, both seen first by a
 * vectored exception handler. Anything else searches on.
 *
 * Faults, not store hooks: the Windows builds run the modules as real DLLs,
 * the delivered ones byte for byte, which no instrumentation may touch. */
#include <windows.h>

#include <string>

#include "write_watch_platform.h"

namespace {

/* The processor's trap flag: one instruction, then a debug trap. */
const DWORD kTrapFlag = 0x100;

/* Install tries the watch once on a page of its own: under Wine on an
 * emulator (qemu-user) the store arrives as an illegal instruction
 * (0xC000001D, without the address) and the step as a breakpoint
 * (0x80000003), and a watch that took them for its own would guess. */
struct Probe {
  bool running;
  void *page;
  void *resume;  // just past the probe's store
  DWORD fault;   // what the store raised, 0 for nothing
  DWORD step;    // what the step after it raised, 0 for nothing
};
Probe probe;

/* The two parts of the probe that differ between the 32- and the 64-bit
 * processor: setting where execution goes on after the step, and the store
 * itself, whose label marks that place; the trap flag is cleared there too,
 * in case the step never came. */
#if defined(__x86_64__)
void SetInstructionPointer(CONTEXT *context, void *at) { context->Rip = reinterpret_cast<DWORD64>(at); }
void StoreAndStep(void *page) {
  asm volatile(
      "leaq 1f(%%rip), %%rax\n\tmovq %%rax, %0\n\tmovl $1, (%1)\n1:\n\t"
      "pushfq\n\tandq $~0x100, (%%rsp)\n\tpopfq"
      : "=m"(probe.resume)
      : "r"(page)
      : "rax", "memory", "cc");
}
#else
void SetInstructionPointer(CONTEXT *context, void *at) { context->Eip = reinterpret_cast<DWORD>(at); }
void StoreAndStep(void *page) {
  asm volatile(
      "movl $1f, %0\n\tmovl $1, (%1)\n1:\n\t"
      "pushfl\n\tandl $~0x100, (%%esp)\n\tpopfl"
      : "=m"(probe.resume)
      : "r"(page)
      : "memory", "cc");
}
#endif

LONG OnProbeException(EXCEPTION_POINTERS *e) {
  const EXCEPTION_RECORD *r = e->ExceptionRecord;
  DWORD before;
  if (!probe.fault) {
    probe.fault = r->ExceptionCode;
    // Whatever came, the store goes through now, so the probe always ends.
    VirtualProtect(probe.page, 1, PAGE_READWRITE, &before);
    e->ContextRecord->EFlags |= kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (!probe.step) {
    probe.step = r->ExceptionCode;
    // A breakpoint leaves the instruction pointer where it chooses.
    e->ContextRecord->EFlags &= ~kTrapFlag;
    SetInstructionPointer(e->ContextRecord, probe.resume);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

const char *ExceptionName(DWORD code) {
  switch (code) {
    case 0: return "nothing";
    case EXCEPTION_ACCESS_VIOLATION: return "an access violation";
    case EXCEPTION_SINGLE_STEP: return "a single step";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
    case EXCEPTION_BREAKPOINT: return "a breakpoint";
    default: return "another exception";
  }
}

/* Empty when a store and its step arrive as the watch expects; else why not. */
std::string TryWatch(size_t size) {
  DWORD before;
  probe.page = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!probe.page || !VirtualProtect(probe.page, size, PAGE_READONLY, &before)) return "a page could not be protected";
  probe.running = true;
  StoreAndStep(probe.page);
  probe.running = false;
  VirtualFree(probe.page, 0, MEM_RELEASE);
  char code[64];
  std::string why;
  if (probe.fault != EXCEPTION_ACCESS_VIOLATION) {
    wsprintfA(code, " (0x%08lX)", static_cast<unsigned long>(probe.fault));
    why = std::string("a store to a read-only page raised ") + ExceptionName(probe.fault) + code +
          ", not an access violation";
  } else if (probe.step != EXCEPTION_SINGLE_STEP) {
    wsprintfA(code, " (0x%08lX)", static_cast<unsigned long>(probe.step));
    why = std::string("the trap flag raised ") + ExceptionName(probe.step) + code + ", not a single step";
  }
  return why;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS *e) {
  if (probe.running) return OnProbeException(e);
  const EXCEPTION_RECORD *r = e->ExceptionRecord;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 && r->ExceptionInformation[0] == 1 &&
      watch_step::Begin(reinterpret_cast<const void *>(r->ExceptionInformation[1]))) {
    e->ContextRecord->EFlags |= kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (r->ExceptionCode == EXCEPTION_SINGLE_STEP && watch_step::End()) {
    e->ContextRecord->EFlags &= ~kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

const bool watch_platform::kExpected = true;

size_t watch_platform::Install(std::string &why) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (info.dwPageSize == 0 || AddVectoredExceptionHandler(1, OnException) == nullptr) {
    why = "no exception handler could be installed";
    return 0;
  }
  why = TryWatch(info.dwPageSize);
  return why.empty() ? info.dwPageSize : 0;
}

void *watch_platform::NewPage(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void watch_platform::FreePage(void *page, size_t) { VirtualFree(page, 0, MEM_RELEASE); }

bool watch_platform::Protect(void *page, size_t size, bool writable) {
  DWORD before;
  return VirtualProtect(page, size, writable ? PAGE_READWRITE : PAGE_READONLY, &before) != 0;
}
