// Code the guest writes over runs as written, as on a real processor: the
// emulator drops what it translated of it, whether the store comes from a
// later call or from the block that is running. The machine skips the
// emulator's page bookkeeping on every store (emulator_store_path.cpp), and
// these cases show the check it kept still sees both.
#include <gtest/gtest.h>

#ifdef GAUGE_EMULATED_MODULES

#include <cstring>
#include <string>
#include <vector>

#include "guest_machine.h"

namespace {

const uint32_t kPageSize = 0x1000;

void Put32(std::vector<uint8_t> *code, uint32_t v) {
  for (int i = 0; i < 4; ++i) code->push_back(uint8_t(v >> (8 * i)));
}

class GuestCodeWrittenOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    machine = GuestMachine::Get(&error);
    if (!machine) GTEST_SKIP() << error;
    ASSERT_TRUE(machine->MapImage(0x31000000, kPageSize, &base, &memory, &error)) << error;
  }
  void TearDown() override {
    if (machine && base) machine->UnmapImage(base);
  }
  // Lays `code` at `offset` of the one page, which is readable, writable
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

TEST_F(GuestCodeWrittenOverTest, RunsAsWrittenAfterALaterCallStoresOverIt) {
  // At 0: mov eax, 1; ret. At 0x100: mov dword [base + 1], 2; ret.
  std::vector<uint8_t> answer = {0xB8, 1, 0, 0, 0, 0xC3};
  std::vector<uint8_t> patch = {0xC7, 0x05};
  Put32(&patch, base + 1);
  Put32(&patch, 2);
  patch.push_back(0xC3);
  Place(0, answer);
  Place(0x100, patch);
  machine->MapPart(base, kPageSize, true, true, true);

  EXPECT_EQ(Run(0), 1u) << "translated once, as written";
  Run(0x100);
  EXPECT_EQ(Run(0), 2u) << "the store dropped the translation";
}

TEST_F(GuestCodeWrittenOverTest, RunsAsWrittenWhenTheRunningBlockStoresOverItsNextInstruction) {
  // mov dword [next + 1], 7; next: mov eax, 5; ret. A processor runs the
  // stored 7; an emulator that missed the store would run the 5 it
  // translated with the block.
  std::vector<uint8_t> code = {0xC7, 0x05};
  const uint32_t next = 10;  // the store's own length
  Put32(&code, base + next + 1);
  Put32(&code, 7);
  code.insert(code.end(), {0xB8, 5, 0, 0, 0, 0xC3});
  Place(0, code);
  machine->MapPart(base, kPageSize, true, true, true);

  EXPECT_EQ(Run(0), 7u);
  // The page as the store left it: the emulator wrote the guest's memory.
  EXPECT_EQ(memory[next + 1], 7);
}

}  // namespace

#endif
