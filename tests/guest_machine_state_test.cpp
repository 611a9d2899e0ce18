// The emulated machine's processor state at each entry: a call from the host
// starts as a Windows thread does, whatever the call before it left, and a
// callback goes on in the state its caller had and leaves its caller the
// registers a call keeps. A few bytes of hand-written code read the x87
// control word, status and tags, MXCSR, the flags and the registers.
#include <gtest/gtest.h>

#ifdef GAUGE_EMULATED_MODULES

#include <cstring>
#include <string>
#include <vector>

#include "guest_machine.h"

namespace {

/* What the probe saw: laid out in the image's data page at kSeen. */
struct Seen {
  uint16_t control, status, tags;
  uint32_t mxcsr, flags;
  double sum;  // 1 + 2^-60 - 1: 0 at 53-bit precision, 2^-60 at 64
};

const uint32_t kDirectionFlag = 0x400;
const uint32_t kCodeSize = 0x1000, kDataSize = 0x1000;
// In the data page: what the probe saw, its inputs, the disturber's values.
const uint32_t kEnv = 0x00, kMxcsr = 0x20, kFlags = 0x24, kSum = 0x28;
const uint32_t kOne = 0x40, kTiny = 0x48, kChopControl = 0x50, kZero = 0x54, kStub = 0x58;
const uint32_t kKept = 0x60, kKeeperEax = 0x70;  // EBP, EBX, ESI, EDI after the stub; EAX

class Code {
 public:
  explicit Code(uint32_t data) : data_(data) {}
  Code &Op(std::initializer_list<uint8_t> bytes, int at = -1) {
    bytes_.insert(bytes_.end(), bytes);
    if (at >= 0) Word(data_ + uint32_t(at));
    return *this;
  }
  Code &Imm(uint32_t v) {
    Word(v);
    return *this;
  }
  std::vector<uint8_t> bytes_;

 private:
  void Word(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  }
  uint32_t data_;
};

class GuestMachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    machine = GuestMachine::Get(&error);
    if (!machine) GTEST_SKIP() << error;
    ASSERT_TRUE(machine->MapImage(0x30000000, kCodeSize + kDataSize, &base, &memory, &error)) << error;
    data = base + kCodeSize;
    const double one = 1, tiny = 0x1p-60;
    const uint16_t chop = 0x0E7F;  // truncation, 53-bit precision, all masked
    const uint32_t zero = 0;
    std::memcpy(memory + kCodeSize + kOne, &one, 8);
    std::memcpy(memory + kCodeSize + kTiny, &tiny, 8);
    std::memcpy(memory + kCodeSize + kChopControl, &chop, 2);
    std::memcpy(memory + kCodeSize + kZero, &zero, 4);

    // The probe: the x87 environment (control, status, tags), MXCSR, the
    // flags, and a sum whose result tells the precision in force.
    Code probe(data);
    probe
        .Op({0xD9, 0x35}, kEnv)          // fnstenv [env]
        .Op({0xD9, 0x25}, kEnv)          // fldenv [env]: as it was
        .Op({0x0F, 0xAE, 0x1D}, kMxcsr)  // stmxcsr
        .Op({0x9C, 0x58})                // pushfd; pop eax
        .Op({0xA3}, kFlags)              // mov [flags], eax
        .Op({0xDD, 0x05}, kOne)          // fld qword [one]
        .Op({0xDC, 0x05}, kTiny)         // fadd qword [tiny]
        .Op({0xDC, 0x25}, kOne)          // fsub qword [one]
        .Op({0xDD, 0x1D}, kSum)          // fstp qword [sum]
        .Op({0xC3});
    // The disturber: truncation, the direction flag set, every SSE exception
    // unmasked, a value left on the x87 stack; then, before returning, a
    // call to the stub whose handler may call the probe back.
    Code disturb(data);
    disturb
        .Op({0xD9, 0x2D}, kChopControl)  // fldcw [chop]
        .Op({0xFD})                      // std
        .Op({0x0F, 0xAE, 0x15}, kZero)   // ldmxcsr [zero]
        .Op({0xD9, 0xE8})                // fld1
        .Op({0xFF, 0x15}, kStub)         // call [stub]
        .Op({0xFC, 0xC3});               // cld; ret
    // The keeper gives the registers a call keeps values of its own, calls
    // the stub, and stores what it has after it and what the stub returned.
    Code keeper(data);
    keeper
        .Op({0x55, 0x53, 0x56, 0x57})  // push ebp, ebx, esi, edi
        .Op({0xBD})
        .Imm(kKeeperValues[0])  // mov ebp, ...
        .Op({0xBB})
        .Imm(kKeeperValues[1])  // mov ebx, ...
        .Op({0xBE})
        .Imm(kKeeperValues[2])  // mov esi, ...
        .Op({0xBF})
        .Imm(kKeeperValues[3])         // mov edi, ...
        .Op({0xFF, 0x15}, kStub)       // call [stub]
        .Op({0x89, 0x2D}, kKept)       // mov [kept], ebp
        .Op({0x89, 0x1D}, kKept + 4)   // mov [kept + 4], ebx
        .Op({0x89, 0x35}, kKept + 8)   // mov [kept + 8], esi
        .Op({0x89, 0x3D}, kKept + 12)  // mov [kept + 12], edi
        .Op({0xA3}, kKeeperEax)        // mov [eax's], eax
        .Op({0x5F, 0x5E, 0x5B, 0x5D})  // pop edi, esi, ebx, ebp
        .Op({0xC3});
    // The wrecker breaks the rules: it returns with those registers changed.
    Code wrecker(data);
    wrecker.Op({0xBD}).Imm(1).Op({0xBB}).Imm(2).Op({0xBE}).Imm(3).Op({0xBF}).Imm(4).Op({0xC3});
    probeAt = base;
    disturbAt = base + 0x100;
    keeperAt = base + 0x200;
    wreckerAt = base + 0x300;
    std::memcpy(memory, probe.bytes_.data(), probe.bytes_.size());
    std::memcpy(memory + 0x100, disturb.bytes_.data(), disturb.bytes_.size());
    std::memcpy(memory + 0x200, keeper.bytes_.data(), keeper.bytes_.size());
    std::memcpy(memory + 0x300, wrecker.bytes_.data(), wrecker.bytes_.size());
    machine->MapPart(base, kCodeSize, true, false, true);
    machine->MapPart(data, kDataSize, true, true, false);
  }
  void TearDown() override {
    if (machine && base) machine->UnmapImage(base);
  }
  void SetStub(bool callsProbe) {
    uint32_t stub =
        machine->AddStub("probe's caller", 0, [this, callsProbe](GuestMachine &m, const GuestMachine::Args &) {
          GuestMachine::Result r;
          std::string error;
          if (callsProbe && !m.Call(probeAt, {}, false, &r, &error)) m.Abort(error);
          return 0u;
        });
    ASSERT_NE(stub, 0u);
    std::memcpy(memory + kCodeSize + kStub, &stub, 4);
  }
  Seen Read() const {
    const uint8_t *d = memory + kCodeSize;
    Seen s;
    uint32_t env[7];
    std::memcpy(env, d + kEnv, sizeof env);
    s.control = uint16_t(env[0]);
    s.status = uint16_t(env[1]);
    s.tags = uint16_t(env[2]);
    std::memcpy(&s.mxcsr, d + kMxcsr, 4);
    std::memcpy(&s.flags, d + kFlags, 4);
    std::memcpy(&s.sum, d + kSum, 8);
    return s;
  }
  bool Run(uint32_t at) {
    GuestMachine::Result r;
    std::string error;
    bool ok = machine->Call(at, {}, false, &r, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  static constexpr uint32_t kKeeperValues[4] = {0xB0B0B0B0, 0xB1B1B1B1, 0xB2B2B2B2, 0xB3B3B3B3};
  GuestMachine *machine = nullptr;
  uint32_t base = 0, data = 0, probeAt = 0, disturbAt = 0, keeperAt = 0, wreckerAt = 0;
  uint8_t *memory = nullptr;
};

TEST_F(GuestMachineStateTest, EveryCallFromTheHostStartsAsAWindowsThreadWhateverTheLastOneLeft) {
  SetStub(false);
  struct Case {
    const char *name;
    bool disturbFirst;
  } cases[] = {{"a call with nothing before it", false}, {"a call after one that changed everything", true}};
  for (const Case &c : cases) {
    if (c.disturbFirst) ASSERT_TRUE(Run(disturbAt)) << c.name;
    ASSERT_TRUE(Run(probeAt)) << c.name;
    Seen s = Read();
    EXPECT_EQ(s.control, 0x027F) << c.name << ": 53-bit precision, round to nearest, exceptions masked";
    EXPECT_EQ(s.status & 0x38FF, 0) << c.name << ": no exception flags, stack top 0";
    EXPECT_EQ(s.tags, 0xFFFF) << c.name << ": the x87 stack empty";
    EXPECT_EQ(s.mxcsr, 0x1F80u) << c.name;
    EXPECT_EQ(s.flags & kDirectionFlag, 0u) << c.name << ": the direction flag clear";
    EXPECT_EQ(s.sum, 0.0) << c.name << ": 1 + 2^-60 rounds to 1 at 53-bit precision";
  }
}

TEST_F(GuestMachineStateTest, ACallbackGoesOnInTheStateItsCallerHad) {
  SetStub(true);
  ASSERT_TRUE(Run(disturbAt));
  Seen s = Read();
  EXPECT_EQ(s.control, 0x0E7F) << "the caller's truncation, as one thread's calls see it";
  EXPECT_EQ(s.mxcsr, 0u);
  EXPECT_NE(s.flags & kDirectionFlag, 0u);
}

TEST_F(GuestMachineStateTest, ACallbackThatBreaksTheRulesLeavesItsCallerTheRegistersACallKeeps) {
  // The stub's handler calls the wrecker twice, then returns 42: the keeper
  // finds its EBP, EBX, ESI and EDI as it set them, as the simulator's own
  // code, which called the callback, restores them before it returns.
  uint32_t stub = machine->AddStub("wrecker's caller", 0, [this](GuestMachine &m, const GuestMachine::Args &) {
    for (int i = 0; i < 2; ++i) {
      GuestMachine::Result r;
      std::string error;
      if (!m.Call(wreckerAt, {}, false, &r, &error)) m.Abort(error);
    }
    return 42u;
  });
  ASSERT_NE(stub, 0u);
  std::memcpy(memory + kCodeSize + kStub, &stub, 4);
  ASSERT_TRUE(Run(keeperAt));
  uint32_t kept[4], eax;
  std::memcpy(kept, memory + kCodeSize + kKept, sizeof kept);
  std::memcpy(&eax, memory + kCodeSize + kKeeperEax, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kept[i], kKeeperValues[i]) << "register " << i << " of EBP, EBX, ESI, EDI";
  EXPECT_EQ(eax, 42u);
}

TEST_F(GuestMachineStateTest, AStubThatReturnsIntoTheMachinesOwnCodeEndsTheCall) {
  // A return address is the guest's to choose. Whatever it chooses in the
  // machine's trampoline page, the call ends: the trampoline's own code
  // goes where the machine's slots say, and one that would go round for
  // ever is stopped by the budgets, as guest code is.
  const uint32_t kTrampolinePage = 0x7FFC0000, kCodeBytes = 0x160;
  uint32_t stub = machine->AddStub("nothing", 0, [](GuestMachine &, const GuestMachine::Args &) { return 0u; });
  ASSERT_NE(stub, 0u);
  std::memcpy(memory + kCodeSize + kStub, &stub, 4);
  // One piece of code an address, laid out before any runs: the emulator
  // keeps what it translated.
  const uint32_t kPiece = 16, kPiecesBytes = 0x2000;  // whole pages
  uint32_t pieces = 0;
  uint8_t *code = nullptr;
  std::string error;
  static_assert(kCodeBytes * kPiece <= kPiecesBytes, "a piece of code for every address");
  ASSERT_TRUE(machine->MapImage(0x33000000, kPiecesBytes, &pieces, &code, &error)) << error;
  for (uint32_t offset = 0; offset < kCodeBytes; ++offset) {
    Code returnInto(data);
    returnInto.Op({0x68}).Imm(kTrampolinePage + offset).Op({0xFF, 0x25}, kStub);  // push address; jmp [stub]
    std::memcpy(code + offset * kPiece, returnInto.bytes_.data(), returnInto.bytes_.size());
  }
  machine->MapPart(pieces, kPiecesBytes, true, false, true);
  for (uint32_t offset = 0; offset < kCodeBytes; ++offset) {
    GuestMachine::Result r;
    machine->Call(pieces + offset * kPiece, {}, false, &r, &error);  // ends, returned or stopped
  }
  machine->UnmapImage(pieces);
  EXPECT_TRUE(Run(probeAt)) << "the machine still runs calls afterwards";
}

TEST_F(GuestMachineStateTest, AStubReachedWithAForgedStackPointerEndsTheCall) {
  // An exit's slots are guest memory: a guest can write them and jump
  // straight to the exit. Here the stack pointer it leaves lies just past
  // its image, and the callback the stub's handler then makes ends with a
  // message instead of reading past guest memory.
  const uint32_t kOutEaxSlot = 0x7FFC1030, kOutEspSlot = 0x7FFC1034, kStubExitAt = 0x7FFC0020;
  const uint32_t kStubPage = 0x7FFD0000, kStubBytes = 16;
  std::string nestedError;
  uint32_t stub = machine->AddStub("calls back", 0, [this, &nestedError](GuestMachine &m, const GuestMachine::Args &) {
    GuestMachine::Result r;
    if (!m.Call(probeAt, {}, false, &r, &nestedError)) m.Abort(nestedError);
    return 0u;
  });
  ASSERT_NE(stub, 0u);
  Code forge(data);
  forge.Op({0xC7, 0x05})
      .Imm(kOutEspSlot)
      .Imm(data + kDataSize + 0x40)  // mov dword [esp slot], past the image
      .Op({0xC7, 0x05})
      .Imm(kOutEaxSlot)
      .Imm((stub - kStubPage) / kStubBytes)  // mov dword [eax slot], the stub's number
      .Op({0xB9})
      .Imm(kStubExitAt)   // mov ecx, the exit
      .Op({0xFF, 0xE1});  // jmp ecx
  std::memcpy(memory + 0x600, forge.bytes_.data(), forge.bytes_.size());
  GuestMachine::Result r;
  std::string error;
  EXPECT_FALSE(machine->Call(base + 0x600, {}, false, &r, &error));
  EXPECT_NE(nestedError.find("stack"), std::string::npos) << nestedError << " / " << error;
  EXPECT_TRUE(Run(probeAt)) << "the machine still runs calls afterwards";
}

}  // namespace

#endif
