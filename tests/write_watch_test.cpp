// The write watch's limits: every store it cannot note is counted and said,
// and a store wider than the 4-byte variable is caught. The test's own
// stores into a watched word are caught exactly as a gauge's are: they
// fault, or call the store hooks the modules are built with.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "panel.h"
#include "write_watch.h"

namespace {

/* Stores `value` into `word` as one store of type T at its address, which
 * the compiler must not split or fold. */
template <typename T>
void StoreAs(int32_t *word, T value) {
  *reinterpret_cast<volatile T *>(word) = value;
}

class WriteWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    word_ = watch_.Add(0);
    if (!watch_.watched(word_)) GTEST_SKIP() << "stores are not watched on this platform";
  }
  WatchedWords watch_;
  int32_t *word_ = nullptr;
};

TEST_F(WriteWatch, StoresPastTheLogAreCountedAndTheWordKeepsTheLastValue) {
  const uint64_t lostBefore = watch_.lost();
  const int stores = int(WatchedWords::kLogSize) + 904;
  for (int i = 1; i <= stores; ++i) StoreAs<int32_t>(word_, i);
  EXPECT_EQ(watch_.Take().size(), WatchedWords::kLogSize);
  EXPECT_EQ(watch_.lost() - lostBefore, 904u);
  EXPECT_EQ(*word_, stores);
}

// Each store with the value it left, in the order made, a rewrite of the
// same value included; the host's own store between two is not a write,
// and does not become the value of the store before it.
TEST_F(WriteWatch, EachStoreIsNotedInOrderWithItsValueAndTheHostsOwnIsNot) {
  int32_t *other = watch_.Add(0);
  watch_.Take();
  StoreAs<int32_t>(word_, 1);
  StoreAs<int32_t>(other, 2);
  StoreAs<int32_t>(word_, 1);
  StoreAs<int16_t>(other, 3);
  watch_.Store(other, 40);
  StoreAs<int32_t>(word_, 5);
  watch_.Store(word_, 60);
  struct Seen {
    const int32_t *word;
    int32_t value;
  } expected[] = {{word_, 1}, {other, 2}, {word_, 1}, {other, 3}, {word_, 5}};
  auto writes = watch_.Take();
  ASSERT_EQ(writes.size(), std::size(expected));
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].word, expected[i].word) << "store " << i;
    EXPECT_EQ(writes[i].value, expected[i].value) << "store " << i;
  }
  EXPECT_EQ(*other, 40);
  EXPECT_EQ(*word_, 60);
}

// A 32-bit build may make an 8-byte store of two 4-byte ones: the second
// is then the one past the word.
TEST_F(WriteWatch, AStoreWiderThanTheWordIsMarked) {
  struct Case {
    const char *what;
    void (*store)(int32_t *);
    bool wide;
  } cases[] = {
      {"4 bytes", [](int32_t *w) { StoreAs<int32_t>(w, 7); }, false},
      {"2 bytes", [](int32_t *w) { StoreAs<int16_t>(w, 7); }, false},
      {"8 bytes", [](int32_t *w) { StoreAs<int64_t>(w, 0x1234567800000007LL); }, true},
      {"8 bytes of zero", [](int32_t *w) { StoreAs<int64_t>(w, 0); }, true},
      {"4 bytes just past it", [](int32_t *w) { StoreAs<int32_t>(w + 1, 7); }, true},
  };
  for (const Case &c : cases) {
    watch_.Take();
    c.store(word_);
    bool wide = false;
    auto writes = watch_.Take();
    for (const WatchedWords::Write &w : writes) wide = wide || w.wide;
    ASSERT_FALSE(writes.empty()) << c.what;
    EXPECT_EQ(wide, c.wide) << c.what;
  }
}

TEST(PanelWriteWatch, PartnersPastTheWatchedPagesAreSaidWithTheirCount) {
  {
    WatchedWords probe;
    if (!probe.watched(probe.Add(0))) GTEST_SKIP() << "stores are not watched on this platform";
  }
  Panel panel;
  for (int i = 0; i < 300; ++i) panel.RegisterPartnerVar("partner" + std::to_string(i));
  ASSERT_FALSE(panel.warnings().empty());
  EXPECT_NE(panel.warnings().back().find("past 256 watched variables"), std::string::npos) << panel.warnings().back();
  EXPECT_NE(panel.warnings().back().find("(44 such so far)"), std::string::npos) << panel.warnings().back();
  int notes = 0;
  for (const TraceEvent &e : panel.trace()) notes += e.kind == "note";
  EXPECT_EQ(notes, 44);
}

}  // namespace
