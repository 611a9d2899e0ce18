/* write_watch.h - sees every store into the named-variable words the host
 * owns, in order, even one that leaves the value as it was.
 *
 * A gauge writes a bound named variable straight through the storage
 * pointer BindNamedVar gave it, so comparing values after each routine
 * cannot tell a rewrite of the same value from no write, nor the order of
 * two writes. Two ways to see each store, the build choosing one:
 *
 * - Store hooks (native modules built by clang): the compiler puts a call
 *   before every store a module makes; a call whose address is a watched
 *   word opens a step, and the next call (or the host's next drain or
 *   store) notes the word and the value it then holds. No signal: well
 *   under a microsecond a store. Stores from code built without the hooks
 *   (the host's own, the stand-in platform's) are not seen.
 * - Page faults, where the modules cannot be built with hooks (the Windows
 *   builds, which run modules as real DLLs; a native build by gcc). Each
 *   watched word sits alone on a page the host keeps read-only. A store
 *   into it faults; the fault handler makes the page writable, lets exactly
 *   that one instruction run with the processor's trap flag set, then notes
 *   the word and the value it now holds and makes the page read-only again.
 *   Linux: mprotect, SIGSEGV and SIGTRAP. Windows: VirtualProtect and a
 *   vectored exception handler (access violation, then single step). A
 *   fault on any other address goes on to whatever handler was there before
 *   (AddressSanitizer's, or the default). About 40 microseconds a store.
 *
 * Where neither can work (another processor, or no page can be had), Add
 * hands out a plain word and watched() answers false: the host then falls
 * back to seeing changes only. On Windows the first use tries the watch
 * once on a page of its own and falls back the same way, saying why once on
 * stderr, when the two exceptions are not the expected ones (Wine on
 * qemu-user raises an illegal instruction and a breakpoint instead).
 * GAUGEHOST_NO_WRITE_WATCH set in the environment takes that fallback on
 * purpose, on any platform. Under a tool that does not honour the trap
 * flag (valgrind), a store is noted at the next fault on a watched word or
 * the next drain, with the value the word holds then, and stores to a word
 * between those go unseen; the values the gauge reads stay right.
 *
 * Limits, each said: kMaxPages watched words in the process (a word asked
 * for past them is plain, and pastLimit() counts it), and kLogSize stores
 * between two drains (the rest are counted by lost(); the words keep the
 * values they were given). The bytes after each watched word are a guard:
 * a store that reaches them (an 8-byte store over the 4-byte word, or one
 * past its end) is marked `wide`, and the guard laid again.
 *
 * Everything runs on the host's one thread, as the gauges do.
 */
#ifndef GAUGE_HOST_WRITE_WATCH_H
#define GAUGE_HOST_WRITE_WATCH_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WatchedWords {
 public:
  static constexpr size_t kMaxPages = 256;
  static constexpr size_t kLogSize = 4096;

  WatchedWords() = default;
  ~WatchedWords();
  WatchedWords(const WatchedWords &) = delete;
  WatchedWords &operator=(const WatchedWords &) = delete;

  /* A new 32-bit word holding `initial`, watched when the platform allows;
   * it lives until this object goes. */
  int32_t *Add(int32_t initial);
  /* Why this process watches no stores (as said on stderr), or empty when
   * it does; the first call decides, as the first Add would. */
  static std::string WhyUnwatched();
  /* Whether stores into `word` are seen one by one. */
  bool watched(const int32_t *word) const;
  /* The host's own store: not noted as a write. */
  void Store(int32_t *word, int32_t value);
  /* A store a module made that was seen another way (the x86 emulator's
   * write hook, for a module it runs): the word takes the value, and the
   * store is noted, in order, as a faulting store would be. A word no
   * WatchedWords watches just takes the value. */
  static void StoreSeen(int32_t *word, int32_t value);

  struct Write {
    const int32_t *word;
    int32_t value;  // what the word held right after the store
    bool wide;      // the store reached past the word's four bytes
  };
  /* The stores seen since the last call, oldest first. */
  std::vector<Write> Take();
  /* Stores that came when the log was full and so were not noted; the
   * host drains it after every routine and before every other event. */
  uint64_t lost() const;
  /* Words Add handed out plain because every watched page was taken. */
  uint64_t pastLimit() const { return pastLimit_; }

 private:
  std::vector<int32_t *> pages_;                 // watched words, one a page
  std::vector<std::unique_ptr<int32_t>> plain_;  // where watching cannot work
  uint64_t pastLimit_ = 0;
};

#endif
