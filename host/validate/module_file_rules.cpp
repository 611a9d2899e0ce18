/* module_file_rules.cpp - the module file checks of the validator. */
#include "module_file_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

#include "bitmap.h"
#include "gauge.h"
#include "hex_text.h"
#include "pe_file.h"

namespace {

// Each character goes through unsigned char before toupper, because a negative char value is
// undefined behaviour there; the result is used only to compare names without regard to case.
std::string Upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Keeps what follows the last forward or back slash, so "C:\gauges\a.dll" gives "a.dll"; a path
// with no slash is returned whole.
std::string FileName(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* DLLs that every machine of the simulator's day has. A C or C++ runtime
 * (msvcrt, libgcc, libstdc++, winpthread) is not among them. */
const std::set<std::string> kSystemDlls = {
    "KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",    "ADVAPI32.DLL", "WINMM.DLL",
    "DSOUND.DLL",   "OLE32.DLL",  "COMCTL32.DLL", "SHELL32.DLL",  "VERSION.DLL",
};

const uint32_t kBitmapResource = 2;

// Reads four bytes little-endian, so {0x78, 0x56, 0x34, 0x12} gives 0x12345678; too few bytes from
// `at` gives 0. The top byte is widened first so that a value of 0x80 or more is not shifted into
// an int's sign bit.
uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

/* The two exports are the records the host reads and writes before any of
 * the module's code runs: each must be initialised data of its full size in
 * the file, and start as its record does (so swapped names show). */
void CheckRecord(const PeImage &pe, const PeExport &e, size_t bytes, uint32_t firstWord, const char *firstWhat,
                 std::vector<std::string> *problems) {
  if (e.rva >= pe.sizeOfImage) return;  // already reported as outside the image
  // An address that no section covers, or that falls in code, cannot be the record the host writes
  // to.
  const PeSection *section = pe.SectionOf(e.rva);
  if (!section || section->IsCode()) {
    problems->push_back("export " + e.name + " at " + Hex(e.rva) + " is not in a data section: it is not the " +
                        e.name + " record");
    return;
  }
  // Too short a record stops here, before its first word is compared, so it gets one message
  // rather than two.
  if (e.bytes.size() < bytes) {
    problems->push_back("export " + e.name + " has " + std::to_string(e.bytes.size()) +
                        " bytes of data in the file; the record is " + std::to_string(bytes));
    return;
  }
  // With the names swapped, Linkage would start with the services entry's id and this message
  // would name both values.
  if (Word(e.bytes, 0) != firstWord)
    problems->push_back("export " + e.name + " starts with " + Hex(Word(e.bytes, 0)) + ", not " + firstWhat + " " +
                        Hex(firstWord) + " (are the export names swapped?)");
}

// Declared ahead so that CheckModuleFile and CheckModuleBytes, which lie outside this namespace,
// share it.
std::vector<std::string> CheckImage(const PeImage &pe, const std::string &fileName);

}  // namespace

// A file that cannot be read as a module yields that single problem and no other check runs.
std::vector<std::string> CheckModuleFile(const std::string &path) {
  PeImage pe;
  std::string error;
  if (!ReadPeFile(path, &pe, &error)) return {"not a readable Windows module: " + error};
  return CheckImage(pe, FileName(path));
}

// The same checks on a module already in memory; `fileName` stands in for the path's last part in
// the export-name comparison.
std::vector<std::string> CheckModuleBytes(const std::vector<uint8_t> &bytes, const std::string &fileName) {
  PeImage pe;
  std::string error;
  if (!ReadPeImage(bytes, &pe, &error)) return {"not a readable Windows module: " + error};
  return CheckImage(pe, fileName);
}

namespace {

std::vector<std::string> CheckImage(const PeImage &pe, const std::string &fileName) {
  std::vector<std::string> problems;
  std::string error;
  // Either field off gives one and the same problem.
  if (pe.machine != 0x14C || pe.optionalMagic != 0x10B) problems.push_back("not a 32-bit module for i386");
  if (!pe.IsDll()) problems.push_back("not a DLL");
  // 4.0 passes; 4.10 and 5.0 fail.
  if (pe.subsystemMajor > 4 || (pe.subsystemMajor == 4 && pe.subsystemMinor > 0))
    problems.push_back("subsystem version " + std::to_string(pe.subsystemMajor) + "." +
                       std::to_string(pe.subsystemMinor) + ": Windows 95 and 98 load 4.0 at most");
  // Windows calls a DLL's entry point (0: none) when it loads it, and
  // refuses a module whose entry point lies outside its own image.
  if (pe.entryPoint && pe.entryPoint >= pe.sizeOfImage)
    problems.push_back("entry point " + Hex(pe.entryPoint) + " lies outside the image of " +
                       std::to_string(pe.sizeOfImage) + " bytes: Windows cannot load it");
  if (pe.hasTls)
    problems.push_back("has thread-local storage, which Windows 95 and 98 do not set up for a DLL loaded at run time");

  // Sections with no bytes in the file are skipped. The end is summed in 64 bits, so a large
  // offset plus a size cannot wrap to a small number and pass.
  for (const PeSection &section : pe.sections)
    if (section.rawSize && static_cast<uint64_t>(section.rawOffset) + section.rawSize > pe.fileBytes)
      problems.push_back("section " + section.name + " lies past the end of the file (bytes " +
                         std::to_string(section.rawOffset) + " to " +
                         std::to_string(static_cast<uint64_t>(section.rawOffset) + section.rawSize) + " of " +
                         std::to_string(pe.fileBytes) + "): the file is cut short");
  problems.insert(problems.end(), pe.defects.begin(), pe.defects.end());

  // A sorted copy makes the file's order irrelevant, while an extra name, a repeated one or a
  // decorated one still fails the exact comparison.
  std::vector<std::string> exports = pe.exports;
  std::sort(exports.begin(), exports.end());
  if (exports != std::vector<std::string>{"ImportTable", "Linkage"}) {
    std::string list;
    for (const std::string &e : exports) list += (list.empty() ? "" : ", ") + e;
    problems.push_back("exports " + (list.empty() ? std::string("nothing") : list) +
                       "; a gauge module exports exactly ImportTable and Linkage, undecorated");
  }
  // Runs over every entry even when the name list failed, so the records of the names that are
  // present are still checked.
  for (const PeExport &e : pe.exportEntries) {
    if (e.name == "Linkage") CheckRecord(pe, e, kLinkageBytes32, kModuleId, "the module id", &problems);
    if (e.name == "ImportTable")
      CheckRecord(pe, e, kImportTableBytes32, kPanelServicesId, "the services entry's id", &problems);
  }
  // Compared without regard to case, so "GAUGE.DLL" matches "gauge.dll".
  if (Upper(pe.exportName) != Upper(fileName))
    problems.push_back("export directory names the module \"" + pe.exportName + "\", not its file name \"" + fileName +
                       "\"");

  // Holds upper-cased names, so a DLL imported through several entries or in different cases is
  // reported once.
  std::set<std::string> reported;
  for (const PeImport &import : pe.imports) {
    std::string dll = Upper(import.dll);
    if (kSystemDlls.count(dll) || !reported.insert(dll).second) continue;
    problems.push_back("imports from " + import.dll +
                       ", which is not a system DLL of the simulator's Windows (a C or C++ runtime?)");
  }

  // A few broken bitmaps are named; a file with thousands says so once.
  const size_t kBitmapsNamed = 8;
  // With 11 bitmaps that fail, the first 8 are named and one more line says "and 3 more".
  size_t broken = 0;
  for (const PeResource &r : pe.resources) {
    if (r.type != kBitmapResource) continue;
    Bitmap bitmap;
    // On failure DecodeDib leaves its reason in `error`, which the message below uses; a resource
    // with id 0 is named by its string instead.
    if (DecodeDib(r.data.data(), r.data.size(), &bitmap, &error)) continue;
    if (++broken <= kBitmapsNamed)
      problems.push_back("bitmap " + (r.id ? std::to_string(r.id) : r.name) + ": " + error);
  }
  if (broken > kBitmapsNamed)
    problems.push_back("and " + std::to_string(broken - kBitmapsNamed) + " more bitmaps that do not decode");
  return problems;
}

}  // namespace
