/* guest_heap.h - the blocks of one range of guest memory: which are live,
 * whose they are, and which are free.
 *
 * A request takes the smallest free block that holds it (the lowest such
 * address when several do), and what it does not need stays free; a block
 * given back joins the free blocks beside it. So a small block held long
 * never ties up a large one freed around it, and a heap whose blocks all
 * came back is one free block again, handing out the same addresses in the
 * same order as when it was new.
 *
 * Sizes are rounded up to the heap's granule, and every block starts on
 * one. The heap only keeps the books: zeroing and the memory itself are
 * the machine's. */
#ifndef GAUGE_HOST_EMU_GUEST_HEAP_H
#define GAUGE_HOST_EMU_GUEST_HEAP_H

#include <cstdint>
#include <map>
#include <set>
#include <utility>

class GuestHeap {
 public:
  /* Whose a live block is: a block is the host's unless the guest asked
   * for it (LocalAlloc). */
  enum Owner { kNoBlock, kHostsBlock, kGuestsBlock };

  /* [base, base + size), handed out in multiples of `granule` (a power of
   * two that divides base and size). */
  GuestHeap(uint32_t base, uint32_t size, uint32_t granule);

  /* The address of a new block of at least `bytes` (at least one granule),
   * or 0 when no free block holds it. */
  uint32_t Alloc(uint32_t bytes, Owner owner);
  /* The size of the live block at `addr` after Alloc rounded it, or 0. */
  uint32_t SizeOf(uint32_t addr) const;
  /* False when `addr` is not the start of a live block. */
  bool Free(uint32_t addr);
  /* Whose live block starts at `addr`, or kNoBlock. */
  Owner OwnerOf(uint32_t addr) const;
  bool Contains(uint32_t addr) const { return addr - base_ < size_; }

 private:
  void AddFree(uint32_t addr, uint32_t size);
  void RemoveFree(std::map<uint32_t, uint32_t>::iterator it);

  uint32_t base_, size_, granule_;
  struct Block {
    uint32_t size;
    Owner owner;
  };
  std::map<uint32_t, Block> live_;                // by address
  std::map<uint32_t, uint32_t> free_;             // address -> size, to join neighbours
  std::set<std::pair<uint32_t, uint32_t>> fits_;  // (size, address), to find the smallest that holds
};

#endif
