// The emulated machine's heap: blocks split and join, so that what was
// freed is found again whatever is still held beside it.
#include <gtest/gtest.h>

#ifdef GAUGE_EMULATED_MODULES

#include <map>
#include <string>
#include <vector>

#include "guest_heap.h"

namespace {

// The heap spans 0x400 bytes from 0x1000 and hands out 16-byte granules, so each expected offset
// in the cases is a multiple of 16 counted from kBase.
const uint32_t kBase = 0x1000, kSize = 0x400, kGranule = 16;

/* One step of a case: "a=64" takes 64 bytes as block a, "-a" frees a. */
struct Step {
  std::string op;
  uint32_t expect;  // the block's offset from the base, or kFull; ignored for a free
};
// Marks a step whose Alloc must return 0; no offset inside a 0x400-byte heap can equal it.
const uint32_t kFull = UINT32_MAX;

// In the first case, freeing a leaves 256 free bytes at 0. c and d take 0 and 32 from it, leaving
// 192 bytes at 64. e=512 cannot fit there, so it lands at 272, past the 16-byte b. In the fourth
// case the freed 32 at 144 fits c exactly, so it wins over the 128 at 0. In the sixth case a=1000
// rounds up to 1008 and leaves exactly 16 bytes.
TEST(GuestHeap, FreedRoomIsFoundAgainWhateverIsHeldBesideIt) {
  struct Case {
    const char *name;
    std::vector<Step> steps;
  } cases[] = {
      {"a small block held long splits a large freed one, and the rest is used",
       {{"a=256", 0}, {"b=16", 256}, {"-a", 0}, {"c=32", 0}, {"d=32", 32}, {"e=512", 272}}},
      {"neighbours freed in any order join into one block",
       {{"a=64", 0}, {"b=64", 64}, {"c=64", 128}, {"hold=16", 192}, {"-c", 0}, {"-a", 0}, {"-b", 0}, {"d=192", 0}}},
      {"a heap whose blocks all came back is whole again",
       {{"a=100", 0}, {"b=200", 112}, {"c=300", 320}, {"-b", 0}, {"-a", 0}, {"-c", 0}, {"all=1024", 0}}},
      {"the smallest free block that holds a request takes it",
       {{"a=128", 0}, {"x=16", 128}, {"b=32", 144}, {"y=16", 176}, {"-a", 0}, {"-b", 0}, {"c=32", 144}, {"d=128", 0}}},
      {"sizes round up to the granule, and nothing is zero bytes",
       {{"a=0", 0}, {"b=1", 16}, {"c=17", 32}, {"d=16", 64}}},
      {"a request past the room left gets nothing, and the room stays",
       {{"a=1000", 0}, {"b=32", kFull}, {"c=16", 1008}, {"d=16", kFull}}},
      {"requests past the heap or near 4 GB get nothing",
       {{"a=1025", kFull}, {"b=4294967295", kFull}, {"c=4294967290", kFull}, {"d=1024", 0}}},
  };
  // Each case gets a heap of its own, so no block or split carries over from the case before.
  for (const Case &c : cases) {
    GuestHeap heap(kBase, kSize, kGranule);
    // Maps each step's name to the address Alloc gave it, so a later "-name" frees that address.
    std::map<std::string, uint32_t> blocks;
    for (const Step &s : c.steps) {
      // blocks.at throws on a name never taken, so a misspelled free ends the test instead of
      // freeing some other address.
      if (s.op[0] == '-') {
        EXPECT_TRUE(heap.Free(blocks.at(s.op.substr(1)))) << c.name << ": " << s.op;
        continue;
      }
      size_t eq = s.op.find('=');
      // The size after '=' is parsed as decimal and narrowed to 32 bits. 4294967295 stays whole,
      // so the heap itself must refuse it.
      uint32_t addr = heap.Alloc(uint32_t(std::stoul(s.op.substr(eq + 1))), GuestHeap::kHostsBlock);
      blocks[s.op.substr(0, eq)] = addr;
      // A failed Alloc returns 0, the value every kFull step expects.
      if (s.expect == kFull)
        EXPECT_EQ(addr, 0u) << c.name << ": " << s.op;
      else
        EXPECT_EQ(addr, kBase + s.expect) << c.name << ": " << s.op;
    }
  }
}

// A host block sits at 0 and a guest block at 32; the checks probe the guest block's middle and
// the last free granule.
TEST(GuestHeap, OnlyALiveBlocksStartIsFreedAndItsOwnerKept) {
  GuestHeap heap(kBase, kSize, kGranule);
  uint32_t host = heap.Alloc(32, GuestHeap::kHostsBlock), guest = heap.Alloc(32, GuestHeap::kGuestsBlock);
  EXPECT_EQ(heap.OwnerOf(host), GuestHeap::kHostsBlock);
  EXPECT_EQ(heap.OwnerOf(guest), GuestHeap::kGuestsBlock);
  EXPECT_EQ(heap.OwnerOf(guest + 16), GuestHeap::kNoBlock) << "inside a block is not a block";
  EXPECT_FALSE(heap.Free(guest + 16));
  EXPECT_FALSE(heap.Free(kBase + kSize - kGranule)) << "free room is not a block";
  EXPECT_TRUE(heap.Free(guest));
  EXPECT_FALSE(heap.Free(guest)) << "a second free of one block";
  EXPECT_EQ(heap.OwnerOf(guest), GuestHeap::kNoBlock);
  // The freed 32 bytes at the guest's start join the free room after them, so 48 bytes fit right
  // there. The refused frees must have split or marked nothing.
  EXPECT_EQ(heap.Alloc(48, GuestHeap::kHostsBlock), guest) << "a failed free changed the books";
}

}  // namespace

#endif
