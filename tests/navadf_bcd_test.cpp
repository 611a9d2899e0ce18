// The radio's BCD frequency codec on its own: decoding, encoding, the two
// window texts and the ADF key event, including words that are not decimal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../navadf/bcd.h"
#include "sim_events.h"

namespace {

TEST(NavAdfBcd, DecodesFiveNibblesAndIgnoresHigherBits) {
  struct Case {
    uint32_t word;
    int32_t value;
  } cases[] = {
      {0x0, 0},         {0x1795, 1795},    {0x0800, 800},
      {0x99999, 99999}, {0x100800, 800},  // nibble 5 is not a digit of the codec
      {0xFFF00000, 0},  {0x00A, 10},      // a nibble above 9 counts with its value
      {0x0F0, 150},     {0xFFFFF, 166665}, {0xFFFFFFFF, 166665},
  };
  for (const Case &c : cases) EXPECT_EQ(BcdToInt(c.word), c.value) << std::hex << c.word;
}

TEST(NavAdfBcd, EncodesEveryDecimalDigitAndRoundTrips) {
  struct Case {
    int32_t value;
    uint32_t word;
  } cases[] = {{0, 0x0},         {5, 0x5},         {1795, 0x1795},   {800, 0x800},
               {10000, 0x10000}, {99999, 0x99999}, {12345, 0x12345}, {90909, 0x90909}};
  for (const Case &c : cases) {
    EXPECT_EQ(IntToBcd(c.value), c.word) << c.value;
    EXPECT_EQ(BcdToInt(c.word), c.value) << c.value;
  }
  for (int32_t x = 0; x <= 99999; ++x) ASSERT_EQ(BcdToInt(IntToBcd(x)), x);
}

TEST(NavAdfBcd, CountsOutsideTheCodecsRangeStopAtItsEnds) {
  struct Case {
    const char *wrong;  // what a wrong encoding would have done
    int32_t count;
    uint32_t word;
  } cases[] = {
      {"changed a count inside the range", 0, 0x0},
      {"changed a count inside the range", 1795, 0x1795},
      {"changed the highest count", 99999, 0x99999},
      {"wrapped the count past the highest to 0", 100000, 0x99999},
      {"kept only the low digits (100500 as 500)", 100500, 0x99999},
      {"kept only the low digits of a decoded 0xFFFFF", 166665, 0x99999},
      {"let the largest count through", 2147483647, 0x99999},
      {"wrapped a negative count to a high one", -1, 0x0},
      {"wrapped the lowest count", -2147483647 - 1, 0x0},
  };
  for (const Case &c : cases) EXPECT_EQ(CappedIntToBcd(c.count), c.word) << c.count << ": " << c.wrong;
}

TEST(NavAdfBcd, WritesDigitsFromTheHighestNibbleWithoutChecks) {
  struct Case {
    uint32_t value;
    int32_t highest;
    const char *text;
  } cases[] = {
      {0x234, 2, "234"},           {0x1234, 2, "234"},  // nibbles above the highest do not show
      {0x1234, 3, "1234"},         {0x7, 0, "7"},
      {0xABC, 2, ":;<"},           {0xDEF, 2, "=>?"},  // 10..15 follow '9' in ASCII
      {0x12345678, 7, "12345678"},
  };
  for (const Case &c : cases) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    WriteBcdDigits(c.value, c.highest, text);
    EXPECT_STREQ(text, c.text) << std::hex << c.value;
    EXPECT_EQ(text[c.highest + 2], 'x') << "wrote past the terminator";
  }
}

TEST(NavAdfBcd, NavTextIsSixCharactersFromTheImpliedHundreds) {
  struct Case {
    uint32_t code;
    const char *text;
  } cases[] = {
      {0x10800, "108.00"}, {0x11795, "117.95"}, {0x10000, "100.00"},
      {0x11030, "110.30"}, {0x1ABCD, "1:;.<="},  // host nibbles shown as they come
      {0x110A5, "110.:5"},                       // also one alone among good digits
      {0xF1030, "?10.30"},                       // only nibbles 0..4 show
  };
  for (const Case &c : cases) {
    char text[kRadioTextBytes + 1];
    std::memset(text, 'x', sizeof text);
    FormatNavFrequency(c.code, text);
    EXPECT_STREQ(text, c.text) << std::hex << c.code;
    EXPECT_EQ(text[kRadioTextBytes], 'x') << "wrote past seven bytes";
  }
}

TEST(NavAdfBcd, AdfTextFollowsTheMode) {
  struct Case {
    uint32_t digits, extension;
    int32_t mode;
    const char *text;
  } cases[] = {
      {0x234, 0x105, 1, "1234.5"},  {0x234, 0x105, 0, " 234"},   {0x234, 0x005, 1, " 234.5"},
      {0x200, 0x001, 1, " 200.1"},  {0x234, 0x110, 1, "1234.0"},  // a carry in nibble 1 never shows
      {0x234, 0x800, -7, "1234.0"},  // any bit under 0x0F00 is the mark; any non-zero mode extends
      {0x234, 0x1000, 1, " 234.0"},  // a bit above the mask is no mark
      {0x1050, 0x0, 1, " 050.0"},   {0x1050, 0x0, 0, " 050"},  // a fourth digit never shows
      {0x0, 0x0, 0, " 000"},        {0xFFF, 0xF0F, 1, "1???.?"},
  };
  for (const Case &c : cases) {
    char text[kRadioTextBytes + 1];
    std::memset(text, 'x', sizeof text);
    FormatAdfFrequency(c.digits, c.extension, c.mode, text);
    EXPECT_STREQ(text, c.text) << std::hex << c.digits << " " << c.extension << " " << c.mode;
    EXPECT_EQ(text[kRadioTextBytes], 'x');
    if (c.mode == 0) {
      EXPECT_EQ(text[5], 'x') << "plain text writes five bytes";
    }
  }
}

TEST(NavAdfBcd, AdfEventCarriesTheThousandsInItsIdOnlyInExtendedMode) {
  struct Case {
    uint32_t digits, extension;
    int32_t mode;
    uint32_t id, value;
  } cases[] = {
      {0x234, 0x105, 1, kAdfSetFrom1000Event, 0x2345},
      {0x234, 0x005, 1, kAdfSetBelow1000Event, 0x2345},
      {0x234, 0x105, 0, kAdfSetPlainEvent, 0x234},
      {0x1050, 0x0, 1, kAdfSetBelow1000Event, 0x0500},
      {0x1050, 0x0, 0, kAdfSetPlainEvent, 0x1050},  // plain mode sends the word whole
      {0xFFFFFFFF, 0xFFFFFFFF, 0, kAdfSetPlainEvent, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, kAdfSetFrom1000Event, 0xFFFF},
      {0x999, 0x019, 1, kAdfSetBelow1000Event, 0x9999},  // nibble 1 of the extension travels nowhere
  };
  for (const Case &c : cases) {
    AdfFrequencyEvent e = EncodeAdfFrequencyEvent(c.digits, c.extension, c.mode);
    EXPECT_EQ(e.id, c.id) << std::hex << c.digits << " " << c.extension << " " << c.mode;
    EXPECT_EQ(e.value, c.value) << std::hex << c.digits << " " << c.extension << " " << c.mode;
  }
}

}  // namespace
