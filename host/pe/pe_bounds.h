/* pe_bounds.h - what reading one 32-bit Windows module file may cost, each
 * bound in one place. A gauge module is tens of KB in memory, its sounds a
 * few hundred: these are far past any, and keep a hostile file to a few MB
 * and a few milliseconds. Every bound is counted before what it bounds is
 * followed, and a file past one is refused with a message that names it. */
#ifndef GAUGE_HOST_PE_BOUNDS_H
#define GAUGE_HOST_PE_BOUNDS_H

#include <cstdint>

/* The file itself, refused before anything else is read. */
const uint64_t kPeMaxFileBytes = 8u << 20;
/* The image the loader lays out: its size as the headers state it. */
const uint32_t kPeMaxImageBytes = 16u << 20;
/* Headers, tables, names and resource data read together; and never more
 * than twice the file's size, with 64 KB to spare. */
const uint64_t kPeMaxBytesRead = 4u << 20;
const uint32_t kPeMaxSections = 96;  // what the Windows loader itself accepts
/* Resource directory entries of all three levels together, and the
 * characters of every resource name together. */
const uint32_t kPeMaxResourceEntries = 4096;
const uint32_t kPeMaxResourceNameChars = 65536;
/* Exported, imported and resource names together. */
const uint32_t kPeMaxNames = 4096;
const uint32_t kPeMaxImportDlls = 64;
/* Imported functions, of every DLL together. */
const uint32_t kPeMaxImports = 256;
/* An exported or imported name, or a DLL's, with its terminating zero. */
const uint32_t kPeMaxNameBytes = 256;
/* Defects listed one by one; past these they are counted in one line. */
const uint32_t kPeDefectsListed = 16;

#endif
