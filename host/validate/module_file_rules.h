/* module_file_rules.h - what the simulator's loader, on the Windows of its
 * day, needs of a gauge module file, checked on the file's bytes: a 32-bit
 * DLL for i386 that Windows 95 accepts, with no TLS, exporting the two
 * records under the file's own name, importing only system DLLs, with
 * bitmaps it can decode. */
#ifndef GAUGE_HOST_MODULE_FILE_RULES_H
#define GAUGE_HOST_MODULE_FILE_RULES_H

#include <cstdint>
#include <string>
#include <vector>

/* Every rule the file breaks, one line each; empty when it keeps them all. */
std::vector<std::string> CheckModuleFile(const std::string &path);
/* The same on a file's bytes; `fileName` is what the export directory must
 * name. Any bytes at all give an answer, never a read past their end. */
std::vector<std::string> CheckModuleBytes(const std::vector<uint8_t> &bytes, const std::string &fileName);

#endif
