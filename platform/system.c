/* system.c - stand-ins for the memory, window and formatting calls. */
#include "stand_in.h"
#include "win.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static uint64_t allocationCount;
static int allocationFault;

uint64_t GaugePlatformAllocationCount(void) { return allocationCount; }

void GaugePlatformFailLocalAlloc(int nth) { allocationFault = nth; }

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  ++allocationCount;
  if (allocationFault < 0) return NULL;
  if (allocationFault > 0 && --allocationFault == 0) return NULL;
  if (flags & LMEM_ZEROINIT) return calloc(1, bytes ? bytes : 1);
  return malloc(bytes ? bytes : 1);
}

HLOCAL LocalFree(HLOCAL memory) {
  free(memory);
  return NULL;
}

/* Any non-null handle serves: the stand-in DirectSound only keeps it. */
HWND GetActiveWindow(void) { return (HWND)(uintptr_t)0x1000; }

/* wsprintfA writes at most 1024 characters plus the terminator. */
int wsprintfA(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, 1025, format, args);
  va_end(args);
  return n > 1024 ? 1024 : n;
}
