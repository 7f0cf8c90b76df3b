/*
 * Checks GUID formatting, parsing, creation and comparison. The constant kSample is the known
 * value: its text is compared with a literal, parsed back, and used to prefill outputs that a
 * failed parse must leave alone. Text turns a GUID into a string for the round-trip and uniqueness
 * tests, so these also depend on the formatting that the first test pins down.
 */
#include "platform/base/Guid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace {

DEFINE_GUID(kSample, 0xF49C559D, 0xE9E5, 0x467C, 0x8C, 0x18, 0x33, 0x26, 0xAA, 0xE4, 0xEB, 0xCC);

std::u16string Text(REFGUID g) {
  // 32 hex digits, 4 dashes and 2 braces make 38 units; the terminating null is the 39th, and the
  // returned count includes it.
  OLECHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(g, buffer, 39), 39);
  return buffer;
}

TEST(Guid, TextFormIsBracedUpperCase) {
  EXPECT_EQ(Text(kSample), u"{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}");
  EXPECT_EQ(Text(GUID_NULL), u"{00000000-0000-0000-0000-000000000000}");
  // Small values show that each field is zero-padded to full width, and that the first two bytes
  // of Data4 form the fourth group: 4 and 5 give 0405.
  const GUID small = {0x1, 0x2, 0x3, {0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0xA, 0xB}};
  EXPECT_EQ(Text(small), u"{00000001-0002-0003-0405-060708090A0B}");
}

TEST(Guid, TextNeedsA39UnitBuffer) {
  OLECHAR buffer[64];
  // The fill shows which units a call wrote: after the 64-unit call, unit 38 is the null and unit
  // 39 is still '#'.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
  EXPECT_EQ(buffer[0], u'#');  // untouched
  EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 64), 39);
  EXPECT_EQ(buffer[38], u'\0');
  EXPECT_EQ(buffer[39], u'#');
}

TEST(Guid, ParseRoundTripAndCaseInsensitive) {
  GUID g{};
  ASSERT_EQ(CLSIDFromString(u"{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}", &g), S_OK);
  EXPECT_EQ(g, kSample);
  GUID lower{};
  ASSERT_EQ(IIDFromString(u"{f49c559d-e9e5-467c-8c18-3326aae4ebcc}", &lower), S_OK);
  EXPECT_TRUE(IsEqualIID(lower, kSample));

  for (int i = 0; i < 20; ++i) {
    GUID made, back{};
    ASSERT_EQ(CoCreateGuid(&made), S_OK);
    ASSERT_EQ(CLSIDFromString(Text(made).c_str(), &back), S_OK);
    EXPECT_EQ(back, made);
  }
}

TEST(Guid, MalformedTextIsRejectedAndOutputKept) {
  const char16_t* bad[] = {
      u"",
      u"F49C559D-E9E5-467C-8C18-3326AAE4EBCC",      // no braces
      u"{F49C559D-E9E5-467C-8C18-3326AAE4EBCC",     // no closing brace
      u"{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}x",   // trailing text
      u"{F49C559D-E9E5-467C-8C18-3326AAE4EBC}",     // short last group
      u"{F49C559DE-9E5-467C-8C18-3326AAE4EBCC}",    // misplaced dash
      u"{F49C559D-E9E5-467C-8C183326AAE4EBCC0}",    // dash missing
      u"{G49C559D-E9E5-467C-8C18-3326AAE4EBCC}",    // not hex
      u"{F49C559D-E9E5-467C-8C18-3326AAE4EB C}",    // blank
      u"{ F49C559D-E9E5-467C-8C18-3326AAE4EBCC}",   // leading blank
      u"{0x49C559D-E9E5-467C-8C18-3326AAE4EBCC}",   // C prefix
      u"{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}\u00A0",
  };
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    const char16_t* text = bad[i];
    // Starting from a nonzero value exposes a parser that clears its output on failure.
    GUID clsid = kSample, iid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << "case " << i;
    EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG) << "case " << i;
    EXPECT_EQ(clsid, kSample);
    EXPECT_EQ(iid, kSample);
  }
  GUID g = kSample;
  EXPECT_EQ(CLSIDFromString(nullptr, &g), CO_E_CLASSSTRING);
  EXPECT_EQ(IIDFromString(nullptr, &g), E_INVALIDARG);
  EXPECT_EQ(g, kSample);
  // With valid text but no output, CLSIDFromString reports E_INVALIDARG, not its malformed-text
  // code.
  EXPECT_EQ(CLSIDFromString(u"{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}", nullptr), E_INVALIDARG);
}

TEST(Guid, CreatedGuidsAreUniqueVersion4) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 1000; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The top four bits of Data3 hold the version, as 0x467C >> 12 is 4 in kSample.
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The top two bits must be binary 10: 0x8C & 0xC0 is 0x80.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    EXPECT_TRUE(seen.insert(Text(g)).second);
  }
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Guid, Equality) {
  GUID other = kSample;
  EXPECT_TRUE(IsEqualGUID(other, kSample));
  // Changes only the last byte, 0xCC to 0xCD, so a comparison that stops early would fail here.
  other.Data4[7] ^= 1;
  EXPECT_FALSE(IsEqualGUID(other, kSample));
  EXPECT_TRUE(other != kSample);
  EXPECT_TRUE(IsEqualCLSID(CLSID_NULL, GUID{}));
}

}  // namespace
