/* pe_image.h - reads what a panel designer's loader cares about from a
 * 32-bit Windows module file: its kind, exports, imports, subsystem version,
 * TLS and resources. Works on the file's bytes, on any platform; a malformed
 * file gives an error, never a read past its end. */
#ifndef GAUGE_HOST_PE_IMAGE_H
#define GAUGE_HOST_PE_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct PeImport {
  std::string dll;       // as written in the file, e.g. "USER32.dll"
  std::string function;  // the imported name, or "#N" for an ordinal
};

struct PeResource {
  uint32_t type = 0;     // numeric type (2 bitmap, 10 RCDATA, 16 version)
  std::string typeName;  // or a named type
  uint32_t id = 0;       // numeric id, 0 when named
  std::string name;      // the resource's name, upper case as stored
  std::vector<uint8_t> data;
};

struct PeImage {
  uint16_t machine = 0;
  uint16_t characteristics = 0;
  uint16_t optionalMagic = 0;  // 0x10B for PE32
  uint16_t subsystem = 0;
  uint16_t subsystemMajor = 0, subsystemMinor = 0;
  uint16_t osMajor = 0, osMinor = 0;
  uint32_t entryPoint = 0;
  bool hasTls = false;
  std::string exportName;  // the export directory's DLL name
  std::vector<std::string> exports;
  std::vector<PeImport> imports;
  std::vector<PeResource> resources;
  uint32_t codeAndDataBytes = 0;  // raw size of every section but resources and relocations

  bool IsDll() const { return (characteristics & 0x2000) != 0; }
  const PeResource *Find(uint32_t type, uint32_t id) const;
  const PeResource *Find(uint32_t type, const std::string &name) const;
};

bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *out, std::string *error);
bool ReadPeFile(const std::string &path, PeImage *out, std::string *error);

#endif
