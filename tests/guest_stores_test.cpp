// A guest store does what it does on a real processor, whichever way the
// emulator takes it: code the guest writes over runs as written, whether the
// store comes from a later call, from the block that is running, or to a
// page written as data before its code ran; and a hook on stores sees them
// all. The machine replaces the emulator's store path
// (emulator_store_path.cpp): stores to pages without translated code stay
// inside the translated code, and these cases show the checks it kept.
#include <gtest/gtest.h>

#ifdef GAUGE_EMULATED_MODULES

#include <cstring>
#include <string>
#include <vector>

#include "guest_machine.h"
#include "hex_text.h"

namespace {

const uint32_t kPageSize = 0x1000;

void Put32(std::vector<uint8_t> *code, uint32_t v) {
  for (int i = 0; i < 4; ++i) code->push_back(uint8_t(v >> (8 * i)));
}

class GuestStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    machine = GuestMachine::Get(&error);
    if (!machine) GTEST_SKIP() << error;
    ASSERT_TRUE(machine->MapImage(0x31000000, 2 * kPageSize, &base, &memory, &error)) << error;
  }
  void TearDown() override {
    if (machine && base) machine->UnmapImage(base);
  }
  // Lays `code` at `offset` of the two pages, which are readable, writable
  // and runnable, as a module's section may be.
  void Place(uint32_t offset, const std::vector<uint8_t> &code) {
    std::memcpy(memory + offset, code.data(), code.size());
  }
  uint32_t Run(uint32_t offset) {
    GuestMachine::Result r;
    std::string error;
    EXPECT_TRUE(machine->Call(base + offset, {}, false, &r, &error)) << error;
    return r.eax;
  }

  GuestMachine *machine = nullptr;
  uint32_t base = 0;
  uint8_t *memory = nullptr;
};

TEST_F(GuestStoresTest, RunsAsWrittenAfterALaterCallStoresOverIt) {
  // At 0: mov eax, 1; ret. At 0x100: mov dword [base + 1], 2; ret.
  std::vector<uint8_t> answer = {0xB8, 1, 0, 0, 0, 0xC3};
  std::vector<uint8_t> patch = {0xC7, 0x05};
  Put32(&patch, base + 1);
  Put32(&patch, 2);
  patch.push_back(0xC3);
  Place(0, answer);
  Place(0x100, patch);
  machine->MapPart(base, 2 * kPageSize, true, true, true);

  EXPECT_EQ(Run(0), 1u) << "translated once, as written";
  Run(0x100);
  EXPECT_EQ(Run(0), 2u) << "the store dropped the translation";
}

TEST_F(GuestStoresTest, RunsAsWrittenWhenTheRunningBlockStoresOverItsNextInstruction) {
  // mov dword [next + 1], 7; next: mov eax, 5; ret. A processor runs the
  // stored 7; an emulator that missed the store would run the 5 it
  // translated with the block.
  std::vector<uint8_t> code = {0xC7, 0x05};
  const uint32_t next = 10;  // the store's own length
  Put32(&code, base + next + 1);
  Put32(&code, 7);
  code.insert(code.end(), {0xB8, 5, 0, 0, 0, 0xC3});
  Place(0, code);
  machine->MapPart(base, 2 * kPageSize, true, true, true);

  EXPECT_EQ(Run(0), 7u);
  // The page as the store left it: the emulator wrote the guest's memory.
  EXPECT_EQ(memory[next + 1], 7);
}

// mov dword [at], value; ret
std::vector<uint8_t> StoreAndReturn(uint32_t at, uint32_t value) {
  std::vector<uint8_t> code = {0xC7, 0x05};
  Put32(&code, at);
  Put32(&code, value);
  code.push_back(0xC3);
  return code;
}

TEST_F(GuestStoresTest, RunsAsWrittenWhenItsPageWasWrittenAsDataBeforeTheCodeRan) {
  // The second page is only written at first, from code on the first:
  // the emulator lets those stores through without its check. Then code
  // is laid there and runs, and a store over it must be seen.
  const uint32_t data = kPageSize;
  Place(0, StoreAndReturn(base + data + 0x800, 3));
  Place(0x100, StoreAndReturn(base + data + 1, 2));
  machine->MapPart(base, 2 * kPageSize, true, true, true);
  Run(0);
  Run(0);
  EXPECT_EQ(memory[data + 0x800], 3);

  Place(data, {0xB8, 1, 0, 0, 0, 0xC3});  // mov eax, 1; ret
  EXPECT_EQ(Run(data), 1u) << "translated once, as written";
  Run(0x100);
  EXPECT_EQ(Run(data), 2u) << "the store dropped the translation";
}

TEST_F(GuestStoresTest, AHookOnStoresSeesStoresToPagesWrittenBefore) {
  // Two stores into the second page, run before the hook is set and after;
  // a routine that only returns tells the machine's own stores around a
  // call (its trampoline's).
  std::vector<uint8_t> code = StoreAndReturn(base + kPageSize, 1);
  code.pop_back();
  std::vector<uint8_t> second = StoreAndReturn(base + kPageSize + 4, 2);
  code.insert(code.end(), second.begin(), second.end());
  Place(0, code);
  Place(0x80, {0xC3});
  machine->MapPart(base, 2 * kPageSize, true, true, true);
  Run(0);
  Run(0);
  Run(0x80);

  machine->CountStores(true);
  uint64_t before = machine->stores();
  Run(0x80);
  uint64_t own = machine->stores() - before;
  Run(0);
  uint64_t counted = machine->stores() - before - own;
  machine->CountStores(false);
  EXPECT_EQ(counted, own + 2);
  uint64_t total = machine->stores() - before;
  Run(0);
  EXPECT_EQ(machine->stores() - before, total) << "counted only while the hook was set";
}

TEST_F(GuestStoresTest, AStoreToAPageNoLongerMappedIsRefused) {
  // Stores that stayed inside the translated code must not outlive the
  // page: once it is unmapped, a store there is the guest's fault.
  uint32_t codeBase = 0;
  uint8_t *code = nullptr;
  std::string error;
  ASSERT_TRUE(machine->MapImage(0x32000000, kPageSize, &codeBase, &code, &error)) << error;
  const uint32_t data = base + kPageSize;
  std::vector<uint8_t> store = StoreAndReturn(data, 9);
  std::memcpy(code, store.data(), store.size());
  machine->MapPart(codeBase, kPageSize, true, false, true);
  machine->MapPart(base, 2 * kPageSize, true, true, true);
  GuestMachine::Result r;
  ASSERT_TRUE(machine->Call(codeBase, {}, false, &r, &error)) << error;
  ASSERT_TRUE(machine->Call(codeBase, {}, false, &r, &error)) << error;

  machine->UnmapImage(base);
  base = 0;
  EXPECT_FALSE(machine->Call(codeBase, {}, false, &r, &error));
  EXPECT_NE(error.find("wrote unmapped memory at " + HexAddress(data)), std::string::npos) << error;
  machine->UnmapImage(codeBase);
}

}  // namespace

#endif
