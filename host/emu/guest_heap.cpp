/* guest_heap.cpp - best-fit blocks with splitting and joining. */
#include "guest_heap.h"

// The whole range starts as one free block, so a new heap hands out its first block at `base`.
GuestHeap::GuestHeap(uint32_t base, uint32_t size, uint32_t granule) : base_(base), size_(size), granule_(granule) {
  AddFree(base, size);
}

uint32_t GuestHeap::Alloc(uint32_t bytes, Owner owner) {
  if (bytes > size_) return 0;
  // A zero request still takes one granule, and the 64-bit sum keeps a size near 4 GiB from
  // wrapping: with granule 16, 20 bytes become 32 and 0 bytes become 16.
  uint64_t rounded = (uint64_t(bytes ? bytes : 1) + granule_ - 1) & ~uint64_t(granule_ - 1);
  uint32_t size = uint32_t(rounded);
  // fits_ orders by size, then address, so the first pair not below (size, 0) is the smallest
  // block that holds the request, lowest address first.
  auto fit = fits_.lower_bound({size, 0});
  if (fit == fits_.end()) return 0;
  uint32_t addr = fit->second, had = fit->first;
  RemoveFree(free_.find(addr));
  if (had > size) AddFree(addr + size, had - size);
  live_[addr] = Block{size, owner};
  return addr;
}

uint32_t GuestHeap::SizeOf(uint32_t addr) const {
  auto it = live_.find(addr);
  return it == live_.end() ? 0 : it->second.size;
}

bool GuestHeap::Free(uint32_t addr) {
  auto it = live_.find(addr);
  if (it == live_.end()) return false;
  uint32_t size = it->second.size;
  live_.erase(it);
  // Join a free block that starts where this one ends, then one that ends where it starts;
  // RemoveFree takes each out of both indexes.
  auto after = free_.find(addr + size);
  if (after != free_.end()) {
    size += after->second;
    RemoveFree(after);
  }
  auto before = free_.lower_bound(addr);
  if (before != free_.begin()) {
    --before;
    if (before->first + before->second == addr) {
      addr = before->first;
      size += before->second;
      RemoveFree(before);
    }
  }
  AddFree(addr, size);
  return true;
}

GuestHeap::Owner GuestHeap::OwnerOf(uint32_t addr) const {
  auto it = live_.find(addr);
  return it == live_.end() ? kNoBlock : it->second.owner;
}

void GuestHeap::AddFree(uint32_t addr, uint32_t size) {
  free_[addr] = size;
  fits_.emplace(size, addr);
}

void GuestHeap::RemoveFree(std::map<uint32_t, uint32_t>::iterator it) {
  fits_.erase({it->second, it->first});
  free_.erase(it);
}
