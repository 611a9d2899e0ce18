/* guest_module.h - a PE32 gauge module laid out in the guest machine:
 * mapped at its base (or moved, with its fix-ups applied), its imports
 * pointed at the host's stubs, its exports and resources found.
 *
 * What the host serves is in guest_imports.h; an import it does not serve
 * fails the load with a message naming it. The module's resources are also
 * offered to the host's own resource look-up as a native resource
 * directory whose data lies in the guest image, so that the host finds a
 * guest module's bitmaps and sounds as it finds a native module's. */
#ifndef GAUGE_HOST_EMU_GUEST_MODULE_H
#define GAUGE_HOST_EMU_GUEST_MODULE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guest_machine.h"
#include "win.h"

class GuestModule {
 public:
  /* Lays out the module file at `path`; null, with why, when it cannot. */
  static std::unique_ptr<GuestModule> Open(const std::string &path, std::string *error);
  ~GuestModule();
  GuestModule(const GuestModule &) = delete;
  GuestModule &operator=(const GuestModule &) = delete;

  /* The module whose image `base` is (a guest HMODULE), or null. */
  static GuestModule *AtBase(uint32_t base);
  /* The module whose image holds guest address `addr`, or null. */
  static GuestModule *Containing(uint32_t addr);

  GuestMachine &machine() const { return *machine_; }
  const std::string &path() const { return path_; }
  uint32_t base() const { return base_; }
  uint32_t size() const { return size_; }
  bool Contains(uint32_t addr) const { return addr - base_ < size_; }
  /* An exported name's guest address, or 0. */
  uint32_t Export(const std::string &name) const;
  /* The module's resources as the host's resource calls read them. */
  HMODULE resources() { return &directory_; }
  /* The guest handle (the data entry's address) of a resource the host's
   * look-up found in this module, or 0. */
  uint32_t GuestResource(HRSRC found) const;
  /* The native entry for a guest resource handle, or null. */
  HRSRC NativeResource(uint32_t handle) const;

 private:
  GuestModule() = default;

  GuestMachine *machine_ = nullptr;
  std::string path_;
  uint32_t base_ = 0, size_ = 0;
  std::vector<std::pair<std::string, uint32_t>> exports_;
  std::vector<std::unique_ptr<std::string>> names_;  // resource names' storage
  std::vector<::NativeResource> entries_;
  std::vector<uint32_t> entryHandles_;  // guest data entry addresses, as entries_
  NativeResourceDirectory directory_{0, nullptr};
};

#endif
