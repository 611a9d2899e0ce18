/* resources.c - resource look-up over a native module's embedded directory,
 * with the lookup rules of the Windows calls it stands in for. */
#include "resource_notes.h"
#include "win.h"

#include <string.h>
#include <strings.h>

static int SameName(LPCSTR a, LPCSTR b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return strcasecmp(a, b) == 0; /* Windows resource names ignore case */
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!module || !name || !type) return NULL;
  for (uint32_t i = 0; i < module->count; ++i) {
    const struct NativeResource *r = &module->entries[i];
    if (SameName(r->type, type) && SameName(r->name, name)) {
      StandInNoteResource(r->name, r->data, r->size);
      return r;
    }
  }
  return NULL;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  (void)module;
  return resource ? (HGLOBAL)resource->data : NULL;
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  (void)module;
  return resource ? resource->size : 0;
}
