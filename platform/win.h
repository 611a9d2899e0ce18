/* win.h - the few Windows calls a gauge module makes.
 *
 * The Windows build takes them from <windows.h> (and <dsound.h> where a
 * module plays sounds). The native build declares the same names here and
 * links the stand-in platform library, which answers them for a module whose
 * resources were embedded from its .rc list.
 */
#ifndef GAUGE_PLATFORM_WIN_H
#define GAUGE_PLATFORM_WIN_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
typedef int BOOL;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t LONG;
typedef long HRESULT;
typedef const char *LPCSTR;
typedef char *LPSTR;
typedef void *LPVOID;
typedef void *HANDLE;
typedef void *HWND;
typedef void *HGLOBAL;
typedef void *HLOCAL;
typedef struct NativeResourceDirectory *HMODULE;
typedef HMODULE HINSTANCE;
typedef const struct NativeResource *HRSRC;
typedef uintptr_t ULONG_PTR;
typedef size_t SIZE_T;

#define TRUE 1
#define FALSE 0
#define MAKEINTRESOURCEA(i) ((LPCSTR)(ULONG_PTR)(WORD)(i))
#define IS_INTRESOURCE(p) (((ULONG_PTR)(p) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

/* One resource embedded into a native module. `name` is either a string or,
 * like MAKEINTRESOURCE, a small integer id cast to a pointer; so is `type`. */
struct NativeResource {
  LPCSTR type;
  LPCSTR name;
  const uint8_t *data;
  uint32_t size;
};

/* A native module's resources; its address serves as the module handle. */
struct NativeResourceDirectory {
  uint32_t count;
  const struct NativeResource *entries;
};

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);
HWND GetActiveWindow(void);
int wsprintfA(LPSTR out, LPCSTR format, ...);

#ifdef __cplusplus
}
#endif
#endif

#endif
