/*
 * Checks Base64Encode and Base64Decode with fixed texts and with a round trip. Both functions are
 * called twice, first with a null buffer to learn the size and then with a real one. The Encode
 * helper does this for the encoder and checks the reported size on the way.
 */
#include "model/Base64.h"

#include "platform/base/HResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Encode(const std::vector<BYTE>& data, BOOL noLineBreaks) {
  DWORD size = 0;
  EXPECT_EQ(Base64Encode(data.data(), static_cast<DWORD>(data.size()), nullptr, &size, noLineBreaks), 0u);
  // Four spare units of '#' show a write past the reported size: out[size] must still be '#', and
  // the unit before it is the terminating zero, which the size includes.
  std::u16string out(size + 4, u'#');
  DWORD written = 0;
  EXPECT_EQ(Base64Encode(data.data(), static_cast<DWORD>(data.size()), out.data(), &written, noLineBreaks), 0u);
  EXPECT_EQ(written, size) << "the size query counts everything written";
  EXPECT_EQ(out[size], u'#');
  EXPECT_EQ(out[size - 1], u'\0');
  out.resize(size - 1);
  return out;
}

TEST(Base64, EncodesWithLineBreaksAndPadding) {
  EXPECT_EQ(Encode({'M', 'a', 'n'}, FALSE), u"TWFu\r\n");
  EXPECT_EQ(Encode({'M', 'a'}, FALSE), u"TWE=\r\n");
  EXPECT_EQ(Encode({'M'}, TRUE), u"TQ==");
  EXPECT_EQ(Encode({}, FALSE), u"\r\n");
  EXPECT_EQ(Encode({}, TRUE), u"");
  // 48 bytes make 48 / 3 * 4 = 64 characters, one full line. A 49th byte starts a second line:
  // 0xFF splits into 63 and 48, which are '/' and 'w', plus two padding signs.
  const std::u16string line = Encode(std::vector<BYTE>(48, 0xFF), FALSE);
  EXPECT_EQ(line, std::u16string(64, u'/') + u"\r\n");
  const std::u16string two = Encode(std::vector<BYTE>(49, 0xFF), FALSE);
  EXPECT_EQ(two, std::u16string(64, u'/') + u"\r\n/w==\r\n");
}

TEST(Base64, DecodeCases) {
  struct Case {
    std::u16string text;
    DWORD result;
    std::vector<BYTE> bytes;
  };
  // A foreign character inside an unfinished group is an error, but after a complete group it just
  // ends the decoding. White space is skipped.
  const Case cases[] = {
      {u"TWFu", 0, {'M', 'a', 'n'}},
      {u"TQ==", 0, {'M'}},
      {u"TWE", 0, {'M', 'a'}},  // the end of the text ends a short group
      {u"TWE!", ERROR_INVALID_DATA, {}},
      {u"T=", ERROR_INVALID_DATA, {}},
      {u"=TWFu", ERROR_INVALID_DATA, {}},
      {u" TW\r\nFu\t", 0, {'M', 'a', 'n'}},
      {u"TWFu!trailing", 0, {'M', 'a', 'n'}},
      {u"", 0, {}},
  };
  for (const Case& c : cases) {
    const DWORD length = static_cast<DWORD>(c.text.size());
    DWORD size = 0;
    EXPECT_EQ(Base64Decode(c.text.c_str(), length, nullptr, &size), c.result) << std::string(c.text.begin(), c.text.end());
    if (c.result != 0) continue;
    std::vector<BYTE> out(size);
    DWORD written = 0;
    EXPECT_EQ(Base64Decode(c.text.c_str(), length, out.data(), &written), 0u);
    // Cutting to the written count allows the size query to report more than is finally needed.
    out.resize(written);
    EXPECT_EQ(out, c.bytes) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(Base64, RoundTripsEveryByteValue) {
  // The values run from 0 to 255 and then from 0 to 43 again. The text has 400 characters, so the
  // decoder also meets line breaks between groups.
  std::vector<BYTE> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  const std::u16string text = Encode(data, FALSE);
  DWORD size = 0;
  ASSERT_EQ(Base64Decode(text.c_str(), static_cast<DWORD>(text.size()), nullptr, &size), 0u);
  std::vector<BYTE> out(size);
  ASSERT_EQ(Base64Decode(text.c_str(), static_cast<DWORD>(text.size()), out.data(), &size), 0u);
  out.resize(size);
  EXPECT_EQ(out, data);
}

}  // namespace
