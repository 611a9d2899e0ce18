/* guest_machine.h - one emulated 32-bit x86 address space (Unicorn) in which
 * Windows modules run: their images at their bases, a stack, a heap, and
 * stubs that stand for the functions they import.
 *
 * Memory. Every guest region is backed by host memory the machine owns, so
 * the host reads and writes guest data through plain pointers (Host). What
 * is mapped: each image (headers read-only, sections with their own
 * protections, so running data stops), the stack, the heap, the stub and
 * trampoline pages, and the host's shared tables. What the host shares
 * between modules (stubs, trampolines, the services tables, DirectSound's
 * method tables) the guest may read and run but never write; the heap's
 * blocks say whose they are, and a module frees only its own. Everything else, address 0 first, is unmapped: a wild
 * read, write or jump stops the run with a message naming the address.
 *
 * Calls. Call() starts a guest function with 32-bit stack words and runs
 * until it returns to the host. A call the guest makes to a stub stops the
 * run; the machine reads the arguments from the guest stack, runs the
 * stub's C++ handler, sets EAX, pops the arguments (stdcall) or leaves them
 * (cdecl) and resumes at the return address. A handler may itself Call()
 * the guest (a callback): that is a new run started from this loop, never
 * from inside an emulator hook. A call from the host starts in the state a
 * Windows thread starts with (x87 control word 0x027F, its stack empty,
 * MXCSR 0x1F80, direction flag clear); a callback goes on in its caller's.
 * Translated code stays cached between runs:
 * the stub and return addresses are the emulator's exit list, set once.
 *
 * Faults. A run that faults, runs past its budget, or returns with its
 * stack moved is stopped; Call() answers false with a message naming what
 * happened and where. A handler stops the run it serves with Abort().
 *
 * One machine serves the whole process: the host runs one thing at a time
 * on one thread, and the modules of a panel share one address space, as in
 * the simulator.
 */
#ifndef GAUGE_HOST_EMU_GUEST_MACHINE_H
#define GAUGE_HOST_EMU_GUEST_MACHINE_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guest_heap.h"

struct uc_struct;

class GuestMachine {
 public:
  /* The process's machine, made on first use; null (and why) when the
   * emulator cannot start. */
  static GuestMachine *Get(std::string *error);
  ~GuestMachine();
  GuestMachine(const GuestMachine &) = delete;
  GuestMachine &operator=(const GuestMachine &) = delete;

  /* ---- Memory ---- */

  /* The host address of guest [addr, addr + len), or null unless the range
   * lies inside one mapped region. */
  uint8_t *Host(uint32_t addr, uint32_t len) const;
  /* The host address of guest `addr`, with the bytes from there to the end
   * of its region in *available; null (and 0) outside every region. One
   * look-up for a list read entry by entry. */
  uint8_t *HostFrom(uint32_t addr, uint32_t *available) const;
  /* The guest address of host pointer `p` into guest memory, or 0. */
  uint32_t GuestOf(const void *p) const;
  /* A guest C string at `addr`, at most `max` characters; false when it
   * leaves guest memory or is not terminated within max. */
  bool String(uint32_t addr, std::string *out, size_t max = 4096) const;

  /* Reserves `size` bytes of zeroed memory for an image at
   * `preferred`, or, where that is taken or an image was before, at another
   * free 64 KB boundary (the caller applies the fix-ups). */
  bool MapImage(uint32_t preferred, uint32_t size, uint32_t *base, uint8_t **memory, std::string *error);
  /* Hands one part of an image (its headers, a section) to the emulator,
   * with its protection. Each part is a region of the emulator's own: its
   * stores into data then never pass the checks for code written over,
   * which a region that also holds code costs every store. Pages of the
   * image in no part stay unmapped. */
  void MapPart(uint32_t addr, uint32_t size, bool read, bool write, bool execute);
  void UnmapImage(uint32_t base);
  /* Images unmapped so far: a host pointer into guest memory found while
   * this count was lower may lead to memory given back. */
  uint64_t unmaps() const { return unmaps_; }

  /* Zeroed heap memory, 16-byte aligned; 0 when no free block holds it.
   * A block is the host's unless the guest asked for it (LocalAlloc). */
  using Owner = GuestHeap::Owner;
  static constexpr Owner kNoBlock = GuestHeap::kNoBlock, kHostsBlock = GuestHeap::kHostsBlock,
                         kGuestsBlock = GuestHeap::kGuestsBlock;
  uint32_t Alloc(uint32_t bytes, Owner owner = kHostsBlock);
  /* Zeroed host's memory, 4-byte aligned, that the guest reads and writes
   * as any other but whose stores WatchWrites can see; 0 when that region
   * is full. */
  uint32_t AllocWatchable(uint32_t bytes);
  /* Gives back a block of either; false when `addr` is not a live one. */
  bool Free(uint32_t addr);
  /* Whose live block `addr` is, or kNoBlock. */
  Owner BlockOwner(uint32_t addr) const;
  /* Zeroed memory the guest may read but not write, for the host's tables;
   * kept as long as the machine. 0 when that region is full. */
  uint32_t AllocReadOnly(uint32_t bytes);

  /* ---- Stubs ---- */

  /* What a stub handler sees: the stack words after the return address. */
  class Args {
   public:
    Args(const GuestMachine &m, uint32_t esp) : m_(m), esp_(esp) {}
    /* The i-th argument word; 0 (and the run aborted) past the stack. */
    uint32_t operator[](int i) const;
    uint32_t esp() const { return esp_; }
    uint32_t returnAddress() const;

   private:
    const GuestMachine &m_;
    uint32_t esp_;
  };
  using StubHandler = std::function<uint32_t(GuestMachine &, const Args &)>;
  static const int kCdecl = -1;
  /* A new stub address: a guest call there runs `handler` and returns its
   * result in EAX, popping `argWords` stack words, or none for kCdecl.
   * 0 when every stub slot is used. */
  uint32_t AddStub(const std::string &name, int argWords, StubHandler handler);
  /* The name of the stub at `addr`, or empty. */
  std::string StubName(uint32_t addr) const;
  /* Stops the run the handler serves; Call() reports `why`. */
  void Abort(const std::string &why);

  /* ---- Calls ---- */

  /* Most basic blocks one Call() may run, stubs' own callbacks included;
   * a loop that never ends stops here, or at its time budget
   * (guest_budgets.h), whichever comes first. */
  static const uint64_t kBlockBudget = 20000000;
  struct Result {
    uint32_t eax = 0;
    double st0 = 0;  // the x87 result of a function returning a double
  };
  /* Calls guest `target` with `args` (first argument first; stdcall, the
   * callee pops them). `returnsDouble` stores the callee's x87 result. */
  bool Call(uint32_t target, std::initializer_list<uint32_t> args, bool returnsDouble, Result *result,
            std::string *error);
  /* Whether a Call() is under way (a handler runs inside one). */
  bool running() const { return depth_ > 0; }
  /* Guest calls entered (Call and every resumption after a stub). */
  uint64_t entries() const { return entries_; }
  /* Calls the guest made to stubs, and basic blocks run by finished
   * outermost calls: with entries(), what a piece of work costs the
   * emulator, counted rather than timed. */
  uint64_t stubCalls() const { return stubCalls_; }
  uint64_t blocksRun() const { return blocksRun_; }
  /* Counts every guest store while on, for a benchmark's untimed pass: the
   * hook that counts them slows every store, so it is off otherwise. */
  void CountStores(bool on);
  uint64_t stores() const { return stores_; }

  /* ---- Watching stores ---- */

  /* Every guest store that touches [addr, addr + size), a range of memory
   * from AllocWatchable, is reported, in order, with its address, width and
   * the value stored, before it lands. Returns an id for Unwatch; 0 (and
   * nothing seen) for a range elsewhere. One watch a word.
   *
   * The watchable memory is a region the emulator hands to the host for
   * each access, so no other store pays for the watch. A store the emulator
   * splits is reported as its pieces, in order, each with its own address
   * and width: one not aligned to its width goes byte by byte, and an
   * 8-byte store as two words. Each piece leaves the word exact; the
   * delivered modules' stores into partner words are aligned words. */
  using WriteHandler = std::function<void(uint32_t addr, int width, uint64_t value)>;
  int WatchWrites(uint32_t addr, uint32_t size, WriteHandler handler);
  void Unwatch(int id);

 private:
  GuestMachine() = default;
  bool Start(std::string *error);
  struct Region {
    uint32_t base, size;
    uint8_t *host;
    /* An image's parts as handed to the emulator: each is unmapped whole,
     * one change of the emulator's memory map instead of one a page. */
    std::vector<std::pair<uint32_t, uint32_t>> parts;
  };
  bool MapRegion(uint32_t base, uint32_t size, uint32_t perms, std::string *error);
  bool MapWatchable(std::string *error);
  const Region *RegionAt(uint32_t addr) const;
  mutable const Region *lastRegion_ = nullptr;  // most look-ups hit the one before
  /* Runs from `begin` (a trampoline's entry) until the call returns with
   * ESP at `stopEsp` (its EAX to *eax), serving stubs on the way. */
  bool Run(uint32_t begin, uint32_t stopEsp, uint32_t *eax, std::string *error);
  /* The trampoline's slots (guest_machine.cpp), in the page at slots_. */
  uint32_t Slot(uint32_t slot) const;
  void PutSlot(uint32_t slot, uint32_t value);
  uint8_t *slots_ = nullptr;
  std::string Where(uint32_t eip) const;

  uc_struct *uc_ = nullptr;
  std::map<uint32_t, Region> regions_;  // by base
  /* Where images were: code translated from them may still be cached. */
  std::vector<std::pair<uint32_t, uint32_t>> retired_;
  struct Stub {
    std::string name;
    int argWords;
    StubHandler handler;
  };
  std::vector<Stub> stubs_;
  GuestHeap heap_{0, 0, 1};
  GuestHeap watchable_{0, 0, 1};
  uint8_t *watchableHost_ = nullptr;
  uint32_t readOnlyTop_ = 0;
  /* The processor and wall clocks at the outermost Call()'s first mark
   * (guest_budgets.h), once clocksStarted_. */
  double cpuStart_ = 0, wallStart_ = 0;
  bool clocksStarted_ = false;
  uint64_t callsOut_ = 0;  // calls to stubs in the outermost Call()
  /* Past its time budget: the message, or empty. The first call starts
   * the clocks. */
  std::string OverTime();
  int depth_ = 0;
  /* ESP at the stub being served: where a callback's stack goes below. */
  uint32_t stubEsp_ = 0;
  /* Each running Run()'s, by depth: the EBP, EBX, ESI and EDI its guest
   * had at the stub being served, once a callback has run. */
  struct Frame {
    bool keptSet = false;
    uint32_t kept[4] = {};
  };
  std::vector<Frame> frames_;
  uint64_t blocks_ = 0;
  uint64_t entries_ = 0;
  uint64_t stubCalls_ = 0;
  uint64_t blocksRun_ = 0;
  uint64_t stores_ = 0;
  size_t storeHook_ = 0;  // the emulator's handle of the counting hook, or 0
  uint64_t unmaps_ = 0;
  std::string abort_;
  std::string fault_;
  struct Watch {
    uint32_t addr, size;
    WriteHandler handler;
  };
  std::map<int, Watch> watches_;
  std::vector<int> watchOfWord_;  // the watch on each word of the watchable region, or 0
  int nextWatch_ = 1;

  friend struct GuestHooks;
};

#endif
