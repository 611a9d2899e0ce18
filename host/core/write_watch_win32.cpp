/* write_watch_win32.cpp - the write watch's faults on Windows (x86): a store
 * into a read-only page is an access violation, the processor's trap flag a
 * single-step exception after one instruction, both seen first by a
 * vectored exception handler. Anything else searches on. */
#include <windows.h>

#include "write_watch_platform.h"

namespace {

/* The processor's trap flag: one instruction, then a debug trap. */
const DWORD kTrapFlag = 0x100;

LONG CALLBACK OnException(EXCEPTION_POINTERS *e) {
  const EXCEPTION_RECORD *r = e->ExceptionRecord;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 &&
      r->ExceptionInformation[0] == 1 &&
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

size_t watch_platform::Install() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  bool ok = info.dwPageSize > 0 && AddVectoredExceptionHandler(1, OnException) != nullptr;
  return ok ? info.dwPageSize : 0;
}

void *watch_platform::NewPage(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void watch_platform::FreePage(void *page, size_t) { VirtualFree(page, 0, MEM_RELEASE); }

bool watch_platform::Protect(void *page, size_t size, bool writable) {
  DWORD before;
  return VirtualProtect(page, size, writable ? PAGE_READWRITE : PAGE_READONLY, &before) != 0;
}
