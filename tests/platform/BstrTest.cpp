/*
 * Checks the BSTR allocation functions and the CBstr holder that owns such a string. The first
 * cases look at the length prefix, the terminator and the null handling through raw pointers, and
 * free by hand what they allocate. The last one passes one string through move, detach and
 * adoption, so that a single owner holds it at each step.
 */
#include "platform/base/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the count from the string's own length, so text behind an embedded NUL is compared too.
std::u16string Units(BSTR b) { return std::u16string(b, SysStringLen(b)); }

TEST(Bstr, LengthsInUnitsAndBytes) {
  struct Case {
    const char* what;
    BSTR value;
    UINT units;
    // Not always twice the units: the three bytes of "abc" make 3 / 2 = 1 whole unit, a single
    // byte none.
    UINT bytes;
  } cases[] = {
      {"plain", SysAllocString(u"Hello"), 5, 10},
      {"empty", SysAllocString(u""), 0, 0},
      {"counted", SysAllocStringLen(u"abcdef", 3), 3, 6},
      {"embedded NUL", SysAllocStringLen(u"a\0b", 3), 3, 6},
      {"odd bytes", SysAllocStringByteLen("abc", 3), 1, 3},
      {"one byte", SysAllocStringByteLen("x", 1), 0, 1},
      {"zeroed", SysAllocStringLen(nullptr, 4), 4, 8},
      {"null", nullptr, 0, 0},
  };
  for (Case& c : cases) {
    EXPECT_EQ(SysStringLen(c.value), c.units) << c.what;
    EXPECT_EQ(SysStringByteLen(c.value), c.bytes) << c.what;
    SysFreeString(c.value);
  }
}

TEST(Bstr, PrefixHoldsByteCountAndTextEndsWithNulUnit) {
  BSTR b = SysAllocStringLen(u"a\0bc", 4);
  ASSERT_NE(b, nullptr);
  std::uint32_t prefix;
  // The count lies in the four bytes before the text: 4 units * 2 = 8, the closing NUL left out.
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 8u);
  EXPECT_EQ(Units(b), std::u16string(u"a\0bc", 4));
  EXPECT_EQ(b[4], u'\0');
  SysFreeString(b);

  // Odd byte lengths still end in a whole NUL unit after the last byte.
  BSTR odd = SysAllocStringByteLen("abc", 3);
  const char* bytes = reinterpret_cast<const char*>(odd);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[4], 0);
  SysFreeString(odd);
}

TEST(Bstr, NullInputs) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  BSTR zeroed = SysAllocStringByteLen(nullptr, 6);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(Units(zeroed), std::u16string(3, u'\0'));
  SysFreeString(zeroed);
}

TEST(Bstr, ReAllocReplacesAndMayReadFromItself) {
  BSTR b = SysAllocString(u"first value");
  ASSERT_TRUE(SysReAllocString(&b, u"second"));
  EXPECT_EQ(Units(b), u"second");
  // The new text is taken from the tail of the old one.
  ASSERT_TRUE(SysReAllocString(&b, b + 3));
  EXPECT_EQ(Units(b), u"ond");
  // Source and target are one string, so its units must be copied before the old block is freed.
  ASSERT_TRUE(SysReAllocStringLen(&b, b, 2));
  EXPECT_EQ(Units(b), u"on");
  ASSERT_TRUE(SysReAllocString(&b, nullptr));
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));

  BSTR grown = nullptr;
  ASSERT_TRUE(SysReAllocStringLen(&grown, u"xyz", 3));
  EXPECT_EQ(Units(grown), u"xyz");
  SysFreeString(grown);
}

}  // namespace

TEST(Bstr, TheHolderFreesAdoptsDetachesAndReceives) {
  CBstr empty;
  EXPECT_TRUE(empty.IsNull());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(std::u16string(empty.Text()), u"");

  CBstr text = CBstr::Copy(u"abc");
  EXPECT_EQ(text.Length(), 3u);
  CBstr moved = std::move(text);
  // A holder that kept its pointer after the move would free the string a second time.
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(std::u16string(moved.Get()), u"abc");

  BSTR handed = moved.Detach();  // the caller owns it now
  EXPECT_TRUE(moved.IsNull());
  CBstr adopted(handed);
  // Compares pointers, not text: adopting takes over the string without a copy.
  EXPECT_EQ(adopted.Get(), handed);

  *adopted.Out() = SysAllocString(u"out");  // the old text is freed first
  EXPECT_EQ(std::u16string(adopted.Text()), u"out");
  adopted.Reset(SysAllocString(u"next"));
  EXPECT_EQ(std::u16string(adopted.Text()), u"next");
  adopted = CBstr::Copy(nullptr);
  EXPECT_TRUE(adopted.IsNull());
}
