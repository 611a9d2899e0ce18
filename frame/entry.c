/* entry.c - the library entry point of a Windows gauge module. There is no C
 * runtime to start: Windows calls this directly, and it answers success for
 * every reason. */
#include <windows.h>

BOOL WINAPI GaugeDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
