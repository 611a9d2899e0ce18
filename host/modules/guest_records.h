/* guest_records.h - the records of a module that runs in the x86 emulator,
 * as the host's core sees them: native mirrors of the guest's 32-bit
 * records, kept in step at every crossing between host and guest.
 *
 * The core reads and writes records through native pointers (gauge.h in
 * the host's own layout). For a guest module those pointers lead to
 * mirrors made here at load (Linkage, ImportTable, the gauge header, every
 * element, its lists) or when the module first hands one to a service (a
 * mouse list, a standalone variable). Functions in the mirrors are native
 * thunks that run the guest function. At every crossing:
 *
 *   host -> guest (a routine, callback or handler starts; a service
 *   returns): the fields the host owns go to the guest: variables' values
 *   and storage, image records, text buffers, previous pointers, host
 *   words, and the services table the host put into ImportTable;
 *   guest -> host (the guest returns, or calls a service): the fields a
 *   module changes at run time come back: image flags, highlight lists,
 *   texts, variables' tokens, mouse lists.
 *
 * Pointers a module stores are guest addresses; host memory the guest
 * must reach (the panel's own named words) gets a guest word of its own,
 * whose every store the emulator reports and passes on, in order.
 *
 * A guest that faults is stopped, its message kept for TakeFaults, and
 * the module runs no more: every later thunk returns 0.
 */
#ifndef GAUGE_HOST_GUEST_RECORDS_H
#define GAUGE_HOST_GUEST_RECORDS_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gauge.h"
#include "guest_module.h"
#include "panel_services.h"

class GuestRecords {
 public:
  /* Mirrors the records of `module`. Null, with why, for a module whose
   * records cannot be read. */
  static std::unique_ptr<GuestRecords> Open(std::unique_ptr<GuestModule> module, std::string *error);
  ~GuestRecords();
  GuestRecords(const GuestRecords &) = delete;
  GuestRecords &operator=(const GuestRecords &) = delete;

  GaugeLinkage *linkage() { return &linkage_; }
  GaugeImportTable *importTable() { return &imports_; }
  void *resourceModule() { return module_->resources(); }
  const std::string &path() const { return module_->path(); }
  /* What the guest did wrong since the last call, each once. */
  std::vector<std::string> TakeFaults();

  /* The entries into guest code (thunks) and their kinds. */
  enum Kind { kVoid, kPointer, kWord, kValue, kString, kMouse, kKinds };
  /* Runs guest function `target` of this module for a thunk. */
  uint64_t Enter(Kind kind, uint32_t target, const char *what, std::initializer_list<uint32_t> args, void *element);
  /* The guest address of a native record mirror, or 0. */
  uint32_t GuestOf(const void *native) const;

 private:
  struct Element;
  struct MouseList;
  struct Var;
  struct Services;
  friend struct Services;

  GuestRecords() = default;
  bool Build(std::string *error);
  uint32_t U32(uint32_t addr) const;
  void Put(uint32_t addr, const void *from, uint32_t bytes);
  void Get(uint32_t addr, void *to, uint32_t bytes) const;
  /* A thunk for guest function `guest` of `kind`, or null for 0. */
  void *Thunk(Kind kind, uint32_t guest, Element *element = nullptr, const char *what = nullptr);
  Element *MirrorElement(uint32_t guest, int depth, std::string *error);
  ModuleVar *MirrorVar(uint32_t guest);
  MouseRect *MirrorMouse(uint32_t guest);
  void ReadVar(uint32_t guest, ModuleVar *var);
  /* The guest word the guest stores into for host storage `word`. */
  uint32_t GuestStorage(void *word);
  /* What a crossing may touch: every record; every element (a service on
   * the element tree, or a callback's own element); one standalone
   * variable (a service on it). */
  enum class Reach { kAll, kElements, kElement, kVar };
  struct Crossing {
    Reach reach;
    Element *element = nullptr;  // kElement's
    Var *var = nullptr;          // kVar's
  };
  void ToGuest(const Crossing &c);
  void FromGuest(const Crossing &c);
  /* The records a service on guest arguments `a` may touch. */
  Crossing ServiceReach(Reach reach, uint32_t firstArg);
  /* Finds again every host pointer into guest memory when an image was
   * unmapped since they were found. */
  void KeepPointers();
  /* Every element, in the order of their guest addresses. */
  const std::vector<Element *> &ElementList();
  void FindPointers(Element &e);
  void StorageToGuest();
  void ElementToGuest(Element &e);
  void ElementFromGuest(Element &e);
  void HighlightsFromGuest(Element &e, StringElement *s, uint32_t list);
  struct StorageSeen;
  void VarToGuest(ModuleVar *var, StorageSeen &seen, uint8_t *at);
  void MiceFromGuest();
  void Fault(const std::string &what);

  std::unique_ptr<GuestModule> module_;
  GuestMachine *machine_ = nullptr;
  uint32_t linkageGuest_ = 0, importsGuest_ = 0, headerGuest_ = 0;
  GaugeLinkage linkage_{};
  GaugeImportTable imports_{};
  GaugeHeader header_{};
  GaugeElement *rootList_[2] = {nullptr, nullptr};
  std::map<uint32_t, std::unique_ptr<Element>> elements_;
  std::vector<Element *> elementList_;        // elements_ in its order, for the crossings
  std::map<const void *, uint32_t> guestOf_;  // mirrors' guest addresses
  std::map<uint32_t, std::unique_ptr<Var>> vars_;
  std::map<uint32_t, std::unique_ptr<MouseList>> mice_;
  uint8_t *importsAt_ = nullptr, *headerAt_ = nullptr;  // their guest bytes
  uint64_t unmapsSeen_ = 0;                             // the machine's count when the pointers were found
  std::map<void *, uint32_t> storage_;                  // host words and their guest words
  struct StorageWord {
    const void *word;
    uint8_t *guest;  // the guest word's bytes (on the heap, never unmapped)
  };
  std::vector<StorageWord> storageWords_;  // storage_, in the order made
  std::vector<int> watches_;
  std::map<std::tuple<int, uint32_t, void *>, int> thunks_;  // (kind, guest, element) -> slot
  std::vector<std::string> faults_;
  bool dead_ = false;
  std::string outOfThunks_;  // why a thunk was wanted when every slot was taken
  std::string headerName_;
};

#endif
