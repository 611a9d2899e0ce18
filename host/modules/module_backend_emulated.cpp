/* module_backend_emulated.cpp - delivered .gau files run in the x86
 * emulator: the image laid out by host/emu, the records mirrored by
 * guest_records.cpp. */
#include <set>

#include "emulated_backend.h"
#include "guest_records.h"

namespace {

/* The files whose emulated images are open, once per open. */
std::multiset<std::string> &OpenPaths() {
  static std::multiset<std::string> paths;
  return paths;
}

}  // namespace

bool emulated_backend::Runs() { return true; }

bool emulated_backend::Open(const std::string &path, bool, module_backend::Opened *opened, std::string *error) {
  std::unique_ptr<GuestModule> module = GuestModule::Open(path, error);
  std::unique_ptr<GuestRecords> records = module ? GuestRecords::Open(std::move(module), error) : nullptr;
  if (!records) {
    *error = "cannot load " + *error;
    return false;
  }
  OpenPaths().insert(path);
  opened->linkage = records->linkage();
  opened->importTable = records->importTable();
  opened->resources = records->resourceModule();
  opened->handle = records.release();
  return true;
}

void emulated_backend::Close(void *handle) {
  auto *records = static_cast<GuestRecords *>(handle);
  auto it = OpenPaths().find(records->path());
  if (it != OpenPaths().end()) OpenPaths().erase(it);
  delete records;
}

bool emulated_backend::IsMapped(const std::string &path) { return OpenPaths().count(path) > 0; }

std::vector<std::string> emulated_backend::TakeFaults(void *handle) {
  return static_cast<GuestRecords *>(handle)->TakeFaults();
}
