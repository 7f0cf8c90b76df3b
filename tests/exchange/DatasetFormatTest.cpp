/*
 * Checks the helpers that turn dates, numbers and bytes into dataset text and back, and the
 * buffered writer that puts such text into a file. The format tests append to a string and compare
 * it with the expected text; dates and hex digits are also parsed again to close the circle. The
 * writer tests fill a line, end it, flush, and then read the file back through the helpers of
 * DatasetFiles.h.
 */
#include "exchange/DatasetFormat.h"

#include "exchange/DatasetWriter.h"
#include "model/DateUtils.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Printf.h"
#include "tests/exchange/DatasetFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(DatasetFormatTest, DateTextRoundsToTheSecond) {
  struct Case {
    DATE date;
    const char16_t* text;
  };
  // 23:59:59.9 rounds up and carries through minute, hour, day and year, while 0.4 of a second is
  // dropped. A DATE counts days from 30 December 1899, so 101.0 is 10 April 1900.
  const Case cases[] = {
      {COleDateTime(2010, 12, 15, 8, 30, 0), u"2010-12-15T08:30:00"},
      {static_cast<DATE>(COleDateTime(1999, 12, 31, 23, 59, 59)) + 0.9 / 86400.0, u"2000-01-01T00:00:00"},
      {static_cast<DATE>(COleDateTime(2024, 2, 29, 0, 0, 1)) + 0.4 / 86400.0, u"2024-02-29T00:00:01"},
      {101.0, u"1900-04-10T00:00:00"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    ASSERT_TRUE(AppendDateText(out, c.date));
    EXPECT_EQ(out, c.text);
    DATE back = 0;
    ASSERT_TRUE(ParseDateTimeString(out.c_str(), &back));
    // Rounding moves a date by up to half a second, so the parsed value cannot be expected to
    // match exactly.
    EXPECT_NEAR(back, c.date, 1.0 / 86400.0);
  }
  std::u16string out;
  EXPECT_FALSE(AppendDateText(out, 1e12));
  EXPECT_FALSE(AppendDateText(out, std::numeric_limits<double>::quiet_NaN()));
  // A refused date must leave the string as it was, with no partial text in it.
  EXPECT_TRUE(out.empty());
}

TEST(DatasetFormatTest, DatasetDatesReadBack) {
  DATE date = 0;
  // A blank is accepted between date and time as well as the T. Below, month 13, a date without a
  // time, a plain number and a null pointer are all refused.
  EXPECT_TRUE(ParseDateTimeString(u"2010-12-15 08:30:00", &date));
  EXPECT_EQ(date, static_cast<DATE>(COleDateTime(2010, 12, 15, 8, 30, 0)));
  EXPECT_FALSE(ParseDateTimeString(u"2010-13-15T08:30:00", &date));
  EXPECT_FALSE(ParseDateTimeString(u"2010-12-15", &date));
  EXPECT_FALSE(ParseDateTimeString(u"0.000000000", &date));
  EXPECT_FALSE(ParseDateTimeString(nullptr, &date));
}

TEST(DatasetFormatTest, NumbersUseAPointInEveryLocale) {
  // German writes a decimal comma, which would split one value into two fields of a
  // comma-separated line.
  platform::ScopedTestLocale locale(LCID_DE_DE);
  std::u16string out;
  AppendFixed(out, 3.5, 9);
  out += u',';
  AppendFixed(out, -12.25, 6);
  out += u',';
  AppendFixed(out, 0.0, 0);
  out += u',';
  // The lowest 64-bit value cannot be written as one literal, because 9223372036854775808 is too
  // large before the minus is applied.
  AppendInt64(out, -9223372036854775807LL - 1);
  out += u',';
  AppendInt64(out, 0);
  EXPECT_EQ(out, u"3.500000000,-12.250000,0.000000000,-9223372036854775808,0");
}

TEST(DatasetFormatTest, FixedNumbersMatchThePlatformsPrintf) {
  // The values cover the sign of negative zero, ties and near ties in rounding, and 1e300, which
  // needs 301 digits before the point.
  const double values[] = {0.0, -0.0, 1.0 / 3.0, -2.5, 40527.354166666664, 1e15 + 0.5, 123456789.987654321,
                           5e-10, -999.0, 6.0, 1e300};
  for (double value : values) {
    for (int decimals : {1, 6, 9, 16}) {
      std::u16string ours, printf;
      AppendFixed(ours, value, decimals);
      platform::FormatAppend(printf, u"%.*f", decimals, value);
      EXPECT_EQ(ours, printf) << value << " with " << decimals;
    }
  }
}

TEST(DatasetFormatTest, HexWithAndWithoutComplement) {
  const BYTE bytes[] = {0x00, 0x7F, 0xA5, 0xFF};
  std::u16string plain, complemented;
  AppendHex(plain, bytes, 4, false);
  AppendHex(complemented, bytes, 4, true);
  EXPECT_EQ(plain, u"007FA5FF");
  // Complementing flips each bit before the digits are written: 7F becomes 80 and A5 becomes 5A.
  EXPECT_EQ(complemented, u"FF805A00");

  BYTE back[8] = {};
  EXPECT_EQ(ReadHexBytes(complemented.c_str(), back, 8, true), 4);
  EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
  EXPECT_EQ(ReadHexBytes(u"a5b", back, 8, false), 1);  // a lone last digit is no byte
  EXPECT_EQ(back[0], 0xA5);
  // Reading stops at the first pair that is not hex, so the valid 03 behind it is not counted.
  EXPECT_EQ(ReadHexBytes(u"0102zz03", back, 8, false), 2);
  EXPECT_EQ(ReadHexBytes(u"01020304", back, 3, false), 3);  // the expected size bounds it
  EXPECT_EQ(ReadHexBytes(u"", back, 8, false), 0);
  EXPECT_EQ(ReadHexBytes(nullptr, back, 8, false), 0);
}

TEST(DatasetWriterTest, WritesLinesInTheFileEncoding) {
  for (bool utf8 : {true, false}) {
    auto path = exchange_test::HostFile("out.csv");
    {
      // The inner block destroys the writer and then the file, so the file is closed before it is
      // read back.
      auto file = exchange_test::OpenForWriting(path, utf8);
      CDatasetWriter writer(file.get());
      EXPECT_EQ(writer.WriteLine(u"[A]"), S_OK);
      AppendQuotedValue(writer.Line(), u"x,\u00E9\U0001F600");
      EXPECT_EQ(writer.EndLine(), S_OK);
      // Enough lines to pass the buffer more than once.
      for (int i = 0; i < 20000; ++i) {
        AppendInt64(writer.Line(), i);
        writer.EndLine();
      }
      EXPECT_EQ(writer.Flush(), S_OK);
    }
    std::u16string text = exchange_test::LoadText(path, utf8);
    // Fifteen units: five for the first line, seven for the quoted value, whose emoji takes two,
    // two for the line end, and the first digit of the counter.
    EXPECT_EQ(text.substr(0, 15), u"[A]\r\n\"x,\u00E9\U0001F600\"\r\n0");
    EXPECT_EQ(text.substr(text.size() - 7), u"19999\r\n");
    if (utf8) {
      EXPECT_NE(exchange_test::LoadBytes(path).substr(0, 3), "\xEF\xBB\xBF");
    }
  }
}

TEST(DatasetWriterTest, AFileErrorIsKeptAndReported) {
  auto path = exchange_test::HostFile("ro.csv");
  exchange_test::StoreBytes(path, "x");
  auto file = exchange_test::OpenForReading(path, true);  // not open for writing
  CDatasetWriter writer(file.get());
  // The result is not checked here, since a short line may still sit in the buffer; Flush has to
  // bring the error out.
  writer.WriteLine(u"[A]");
  HRESULT hr = writer.Flush();
  EXPECT_TRUE(FAILED(hr));
  // The upper half 0x8007 marks a wrapped system error, and the lower half holds its code: 5
  // becomes 0x80070005, while 0 stays S_OK.
  EXPECT_EQ(static_cast<DWORD>(hr) & 0xFFFF0000u, 0x80070000u);
  EXPECT_EQ(writer.WriteLine(u"more"), hr);
  EXPECT_EQ(CDatasetWriter::FileErrorToHResult(0), S_OK);
  EXPECT_EQ(CDatasetWriter::FileErrorToHResult(5), static_cast<HRESULT>(0x80070005));

  CDatasetWriter none(nullptr);
  none.WriteLine(u"x");
  EXPECT_TRUE(FAILED(none.Flush()));
}

}  // namespace
