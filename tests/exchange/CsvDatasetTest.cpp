/*
 * Feeds small texts to CCsvDataset and to the free split and quote functions, and compares
 * sections, rows, typed values and error codes with fixed expectations. A reader covers one
 * section: its constructor finds the section line and reads the column line, ReadRecord then steps
 * through the rows, and the getters look at the current row. Readers built one after another on
 * the same CTextFile share its position, so each goes on where the last one stopped. Later tests
 * cover the field and line limits, random text, and the round trip from QuoteValue back through
 * the splitter.
 */
#include "exchange/CsvDataset.h"

#include "exchange/CsvLine.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "tests/exchange/DatasetFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using exchange_test::Encoding;
using exchange_test::TextFileWith;
using CsvRow = std::vector<std::u16string>;

// Holds a section as plain values, so that one EXPECT_EQ compares name, columns, rows and final
// error together. An expected section that leaves out the error thereby demands S_OK.
struct Section {
  std::u16string name;
  CsvRow columns;
  std::vector<CsvRow> rows;
  HRESULT error = S_OK;
  bool operator==(const Section&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and calls it when a comparison
// fails. The angle brackets make an empty field visible as <>, which tells it from a field that is
// absent.
void PrintTo(const Section& s, std::ostream* os) {
  auto narrow = [](const std::u16string& t) { return platform::Utf16ToUtf8(t); };
  *os << "[" << narrow(s.name) << "] cols:";
  for (auto& c : s.columns) *os << " <" << narrow(c) << ">";
  for (auto& r : s.rows) {
    *os << " | row:";
    for (auto& f : r) *os << " <" << narrow(f) << ">";
  }
  *os << " error " << std::hex << s.error;
}

// Every section of the file, read the way the updater does: one reader after
// the other until a reader finds no section.
std::vector<Section> ReadSections(CTextFile* file) {
  std::vector<Section> sections;
  // The bound turns a reader that does not advance into a failed comparison instead of an endless
  // loop. The texts below hold two sections at most.
  for (int guard = 0; guard < 50; ++guard) {
    CCsvDataset reader(file);
    if (reader.GetName().IsEmpty()) break;
    Section s;
    s.name = reader.GetName().str();
    for (int i = 0; i < reader.GetColumnCount(); ++i) s.columns.push_back(reader.GetColumnName(i));
    while (reader.ReadRecord()) {
      CsvRow row;
      // The row is as wide as its own field count, not the column count, so a short row stays
      // short in the result. Staying below that count also keeps null pointers out of the string
      // constructor.
      for (int i = 0; i < reader.GetFieldCount(); ++i) row.push_back(reader.GetStringAt(i));
      s.rows.push_back(row);
    }
    // ReadRecord returns false both at the normal end of a section and on a failure; the error
    // code tells the two apart, so it is taken after the loop.
    s.error = reader.GetError();
    sections.push_back(s);
    // The failed section has already been stored, so its error shows up in the comparison.
    if (FAILED(s.error)) break;
  }
  return sections;
}

struct TextCase {
  const char* what;
  std::u16string text;
  // An empty list means that the first reader already finds no section.
  std::vector<Section> expected;
};

std::vector<TextCase> TextCases() {
  // Mind the two levels of escaping: the C++ literal \\n is a backslash and an n in the file,
  // which reads as a line feed, while \\\\n is two backslashes and an n, which reads as a
  // backslash and an n. An unknown escape such as \x and a lone backslash stay as they are. A
  // quote that is never closed stays in the value, and commas after it no longer split, so "x,y,z
  // is one field.
  return {
      {"plain section", u"[A]\r\nx,y\r\n1,2\r\n", {{u"A", {u"x", u"y"}, {{u"1", u"2"}}}}},
      {"quoting and embedded quotes",
       u"[Q]\r\na,b,c\r\n\"x,y\",\"say \"\"hi\"\"\",\"\"\"\"\r\n",
       {{u"Q", {u"a", u"b", u"c"}, {{u"x,y", u"say \"hi\"", u"\""}}}}},
      {"escaped line breaks and backslashes",
       u"[E]\r\nn\r\nline1\\nline2\r\n\"a,b\\r\\nc\"\r\nback\\\\slash\r\n\\x\r\n\\\r\n\\\\n\r\n",
       {{u"E",
         {u"n"},
         {{u"line1\nline2"}, {u"a,b\r\nc"}, {u"back\\slash"}, {u"\\x"}, {u"\\"}, {u"\\n"}}}}},
      {"empty and missing fields",
       u"[F]\r\na,b,c\r\n1,,3\r\n1\r\n,\r\n4,5,\r\n",
       {{u"F", {u"a", u"b", u"c"}, {{u"1", u"", u"3"}, {u"1"}, {u"", u""}, {u"4", u"5", u""}}}}},
      {"non-ASCII text", u"[T]\r\nCaption\r\nGr\u00FC\u00DFe \u65E5\u672C \U0001F600\r\n",
       {{u"T", {u"Caption"}, {{u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600"}}}}},
      {"unknown sections and several sections",
       u"[Unknown.Kind]\r\nfoo\r\n1\r\n[Places]\r\nPlaceID\r\n7\r\n8\r\n",
       {{u"Unknown.Kind", {u"foo"}, {{u"1"}}}, {u"Places", {u"PlaceID"}, {{u"7"}, {u"8"}}}}},
      {"junk before the first section, [] is no section",
       u"hello\r\n[]\r\n[S]\r\nc\r\nv\r\n",
       {{u"S", {u"c"}, {{u"v"}}}}},
      {"a section without columns keeps the next one findable",
       u"[Empty]\r\n[Next]\r\nc\r\nv\r\n",
       {{u"Empty", {}, {}}, {u"Next", {u"c"}, {{u"v"}}}}},
      {"empty lines and every kind of line end",
       u"\r\n\r\n[L]\n\na,b\r1,2\n\r\n3,4\r\n\r\n",
       {{u"L", {u"a", u"b"}, {{u"1", u"2"}, {u"3", u"4"}}}}},
      {"section names keep their case, columns too", u"[places]\r\nPLACEID\r\n1\r\n",
       {{u"places", {u"PLACEID"}, {{u"1"}}}}},
      {"truncated last line: no line end, a quote left open",
       u"[X]\r\na,b,c\r\n1,\"open text",
       {{u"X", {u"a", u"b", u"c"}, {{u"1", u"\"open text"}}}}},
      {"quoted field with a comma and no closing quote runs to the end",
       u"[X]\r\na,b\r\n\"x,y,z\r\n",
       {{u"X", {u"a", u"b"}, {{u"\"x,y,z"}}}}},
      {"no section at all", u"just,text\r\nmore\r\n", {}},
      {"empty text", u"", {}},
  };
}

TEST(CsvDatasetTest, DatasetTextsReadAsWrittenInEveryEncoding) {
  for (const TextCase& c : TextCases()) {
    for (Encoding encoding : {Encoding::kUtf8, Encoding::kUtf16, Encoding::kUtf16Bom}) {
      SCOPED_TRACE(std::string(c.what) + " / encoding " + std::to_string(static_cast<int>(encoding)));
      // The same text and the same expectation serve every encoding, so a difference can only come
      // from how the file is decoded.
      auto file = TextFileWith(c.text, encoding);
      ASSERT_TRUE(file->IsOpen());
      EXPECT_EQ(ReadSections(file.get()), c.expected);
    }
  }
}

TEST(CsvDatasetTest, AUtf8ByteOrderMarkIsNotSkipped) {
  // In the file the mark comes before the bracket, so the first line does not start with one. That
  // line, c and v are then passed over like other text before a section, and B is the first
  // section found.
  auto file = TextFileWith(u"\uFEFF[A]\r\nc\r\nv\r\n[B]\r\nc\r\nw\r\n", Encoding::kUtf8);
  std::vector<Section> sections = ReadSections(file.get());
  // The marked first line is not a section line; the rest still reads.
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].name, u"B");
}

TEST(CsvDatasetTest, ColumnsAreFoundWithoutRegardToCaseFirstOneWins) {
  // UID and uid are the same name to the lookup, so index 1 wins and the value "second" in column
  // 2 cannot be reached by name.
  auto file = TextFileWith(u"[A]\r\nccStrikethrough,UID,uid\r\n1,first,second\r\n", Encoding::kUtf8);
  CCsvDataset reader(file.get());
  EXPECT_EQ(reader.GetColumnIndex(u"ccStrikeThrough"), 0);
  EXPECT_EQ(reader.GetColumnIndex(u"Uid"), 1);
  EXPECT_EQ(reader.GetColumnIndex(u"missing"), -1);
  EXPECT_EQ(reader.GetColumnIndex(u""), -1);
  EXPECT_EQ(reader.GetColumnIndex(nullptr), -1);
  ASSERT_TRUE(reader.ReadRecord());
  EXPECT_EQ(std::u16string(reader.GetString(u"UID")), u"first");
  EXPECT_FALSE(reader.ReadRecord());
  // Asking again after the end must give false again and not start on anything new.
  EXPECT_FALSE(reader.ReadRecord());
}

TEST(CsvDatasetTest, TypedGetters) {
  // Seven lines follow the column line but only six rows come out, because the empty line is
  // skipped and not returned as a row.
  auto file = TextFileWith(u"[N]\r\nv\r\n010\r\n0x10\r\n12abc\r\nletters\r\n-42\r\n\r\n9000000000\r\n", Encoding::kUtf16);
  CCsvDataset reader(file.get());
  struct Expect {
    LONG i;
    LONGLONG i64;
  };
  // A leading 0 means octal and 0x hexadecimal, so 010 gives 8 and 0x10 gives 16. Trailing letters
  // are ignored, and text without any digits gives the default, here -1. The last value does not
  // fit 32 bits: GetInt keeps the low half, 9000000000 - 2 * 4294967296 = 410065408, while
  // GetInt64 returns it whole.
  const Expect expected[] = {{8, 8}, {16, 16}, {12, 12}, {-1, -1}, {-42, -42}, {410065408, 9000000000LL}};
  for (const Expect& e : expected) {
    ASSERT_TRUE(reader.ReadRecord());
    SCOPED_TRACE(platform::Utf16ToUtf8(reader.GetStringAt(0)));
    EXPECT_EQ(reader.GetInt(u"v", -1), e.i);
    EXPECT_EQ(reader.GetInt64(u"v", -1), e.i64);
  }
  EXPECT_FALSE(reader.ReadRecord());
}

TEST(CsvDatasetTest, MissingAndEmptyFieldsGiveDefaults) {
  // The row "5," has two fields, 5 and an empty one, so column c exists in the header but not in
  // the row.
  auto file = TextFileWith(u"[M]\r\na,b,c\r\n5,\r\n", Encoding::kUtf8);
  CCsvDataset reader(file.get());
  ASSERT_TRUE(reader.ReadRecord());
  EXPECT_EQ(reader.GetString(u"c"), nullptr);          // beyond the row's last field
  EXPECT_EQ(std::u16string(reader.GetString(u"b")), u"");  // present but empty
  EXPECT_EQ(reader.GetString(u"nope"), nullptr);
  // GetString tells an empty field from a missing one, but the number getters give the default for
  // both, as they do for an unknown column.
  EXPECT_EQ(reader.GetInt(u"b", 77), 77);
  EXPECT_EQ(reader.GetInt(u"c", 78), 78);
  EXPECT_EQ(reader.GetInt(u"nope", 79), 79);
  EXPECT_EQ(reader.GetDouble(u"b", 1.5), 1.5);
  EXPECT_EQ(reader.GetDate(u"c"), 0.0);
  // Positions outside the row, negative ones included, count as missing fields.
  EXPECT_EQ(reader.GetIntAt(-1, 3), 3);
  EXPECT_EQ(reader.GetStringAt(99), nullptr);
}

TEST(CsvDatasetTest, DecimalCommaLocaleReadsPointNumbersAndRewritesTheField) {
  platform::ScopedTestLocale locale(LCID_DE_DE);
  auto file = TextFileWith(u"[D]\r\nx,y\r\n3.5,0.000001\r\n", Encoding::kUtf8);
  CCsvDataset reader(file.get());
  ASSERT_TRUE(reader.ReadRecord());
  EXPECT_EQ(reader.GetDouble(u"x", -1), 3.5);
  // GetDouble has put the locale's decimal comma into the field itself, so a GetString that comes
  // after it sees 3,5 and not the text of the file. The order of these two calls matters.
  EXPECT_EQ(std::u16string(reader.GetString(u"x")), u"3,5");
  EXPECT_DOUBLE_EQ(reader.GetDouble(u"y", -1), 0.000001);
}

TEST(CsvDatasetTest, PointLocaleReadsNumbers) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  auto file = TextFileWith(u"[D]\r\nx,y,z\r\n3.500000000,-0.25,abc\r\n", Encoding::kUtf8);
  CCsvDataset reader(file.get());
  ASSERT_TRUE(reader.ReadRecord());
  EXPECT_EQ(reader.GetDouble(u"x", -1), 3.5);
  // Where the locale's decimal sign is already the point, the field keeps its text, trailing zeros
  // included.
  EXPECT_EQ(std::u16string(reader.GetString(u"x")), u"3.500000000");
  EXPECT_EQ(reader.GetDouble(u"y", -1), -0.25);
  EXPECT_EQ(reader.GetDouble(u"z", -1), -1);
}

TEST(CsvDatasetTest, DatesInEveryLocale) {
  for (LCID lcid : {LCID_EN_US, LCID_DE_DE, LCID_RU_RU}) {
    SCOPED_TRACE(lcid);
    platform::ScopedTestLocale locale(lcid);
    auto file = TextFileWith(
        u"[D]\r\nd\r\n2010-12-15T08:30:00\r\n2010-12-15 08:30:00\r\n0.000000000\r\n\r\nnot a date\r\n"
        u"2010-02-30T00:00:00\r\n",
        Encoding::kUtf16);
    CCsvDataset reader(file.get());
    COleDateTime expected(2010, 12, 15, 8, 30, 0);
    // Five dates for six lines, since the empty line gives no row. Both the T and the space form
    // are read in each locale. Text that is no date gives 0.0, and so does 30 February, which is
    // not rolled over into March.
    const DATE dates[] = {expected, expected, 0.0, 0.0, 0.0};
    for (DATE d : dates) {
      ASSERT_TRUE(reader.ReadRecord());
      SCOPED_TRACE(platform::Utf16ToUtf8(reader.GetStringAt(0)));
      // A DATE counts days, so 1e-9 is less than a tenth of a millisecond.
      EXPECT_NEAR(reader.GetDate(u"d"), d, 1e-9);
    }
  }
}

TEST(CsvDatasetTest, PositionCanBeKeptAndRestored) {
  auto file = TextFileWith(u"[A]\r\nc\r\n1\r\n2\r\n", Encoding::kUtf8);
  CCsvDataset reader(file.get());
  // The constructor has already read the column line, so this position is the start of the first
  // row.
  DWORD first = reader.GetPosition();
  ASSERT_TRUE(reader.ReadRecord());
  ASSERT_TRUE(reader.ReadRecord());
  EXPECT_EQ(std::u16string(reader.GetStringAt(0)), u"2");
  EXPECT_TRUE(reader.SetPosition(first));
  ASSERT_TRUE(reader.ReadRecord());
  EXPECT_EQ(std::u16string(reader.GetStringAt(0)), u"1");

  // A reader without a file behaves like one that found no section, and its calls fail quietly.
  CCsvDataset none(nullptr);
  EXPECT_TRUE(none.GetName().IsEmpty());
  EXPECT_EQ(none.GetPosition(), 0u);
  EXPECT_FALSE(none.SetPosition(0));
  EXPECT_FALSE(none.ReadRecord());
}

// A row of n fields: n - 1 commas.
std::u16string RowOfFields(size_t fields) { return std::u16string(fields - 1, u','); }

TEST(CsvDatasetTest, TooManyFieldsIsAnErrorNotACrash) {
  const struct {
    size_t fields;
    bool read;
  } cases[] = {{kMaxCsvFields, true}, {kMaxCsvFields + 1, false}, {kMaxCsvFields + 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // As a row, after one that reads.
    auto file =
        TextFileWith(u"[A]\r\nc\r\n1\r\n" + RowOfFields(c.fields) + u"\r\n2\r\n", Encoding::kUtf8, "rows.csv");
    // The row after the long one is there to show that reading does not resume behind an error.
    CCsvDataset reader(file.get());
    ASSERT_TRUE(reader.ReadRecord());
    EXPECT_EQ(reader.ReadRecord(), c.read);
    if (c.read) {
      EXPECT_EQ(reader.GetFieldCount(), static_cast<int>(c.fields));
      EXPECT_EQ(reader.GetError(), S_OK);
    } else {
      EXPECT_EQ(reader.GetError(), E_CSV_MALFORMED);
      // The fields of the earlier good row are gone too, so a caller that overlooks the failure
      // finds no stale values.
      EXPECT_EQ(reader.GetFieldCount(), 0);
      EXPECT_FALSE(reader.ReadRecord());  // stays ended
    }
    // As the column line.
    auto columns = TextFileWith(u"[A]\r\n" + RowOfFields(c.fields) + u"\r\n", Encoding::kUtf8, "columns.csv");
    // A column line over the limit already fails in the constructor, and no part of the columns is
    // kept.
    CCsvDataset header(columns.get());
    EXPECT_EQ(header.GetColumnCount(), c.read ? static_cast<int>(c.fields) : 0);
    EXPECT_EQ(header.GetError(), c.read ? S_OK : E_CSV_MALFORMED);
    // Split alone.
    LPTSTR* split = SplitCsvLine(RowOfFields(c.fields).c_str());
    EXPECT_EQ(split != nullptr, c.read);
    // Split is null for the two cases over the limit, which FreeCsvLine accepts.
    FreeCsvLine(split);
  }
}

TEST(CsvDatasetTest, OverlongLinesAreAnError) {
  std::u16string line(kMaxCsvLineLength + 1, u'a');
  auto file = TextFileWith(u"[A]\r\nc\r\n" + line + u"\r\n", Encoding::kUtf8);
  CCsvDataset reader(file.get());
  EXPECT_FALSE(reader.ReadRecord());
  EXPECT_EQ(reader.GetError(), E_CSV_MALFORMED);

  // This many commas make kMaxCsvFields + 2 fields. The section keeps its name, but without
  // columns no row can be read from it.
  auto columns = TextFileWith(u"[A]\r\n" + std::u16string(kMaxCsvFields + 1, u',') + u"\r\n", Encoding::kUtf8,
                              "columns.csv");
  CCsvDataset noColumns(columns.get());
  EXPECT_EQ(noColumns.GetName(), u"A");
  EXPECT_EQ(noColumns.GetColumnCount(), 0);
  EXPECT_EQ(noColumns.GetError(), E_CSV_MALFORMED);
  EXPECT_FALSE(noColumns.ReadRecord());
}

// What comes before the first section is passed over unread, within the
// same bound: a line of the longest length is passed over, one unit more
// ends the reading with nothing found.
TEST(CsvDatasetTest, ALineBeforeTheFirstSectionIsBoundedLikeEveryOther) {
  for (const size_t length : {kMaxCsvLineLength, kMaxCsvLineLength + 1}) {
    SCOPED_TRACE(length);
    const bool fits = length == kMaxCsvLineLength;
    auto file = TextFileWith(std::u16string(length, u'a') + u"\r\n[A]\r\nc\r\n1\r\n", Encoding::kUtf16);
    CCsvDataset reader(file.get());
    EXPECT_EQ(reader.GetName(), fits ? u"A" : u"");
    // The error code is what shows that the search was cut off, since a file with no section also
    // gives an empty name.
    EXPECT_EQ(reader.GetError(), fits ? S_OK : E_CSV_MALFORMED);
    EXPECT_EQ(reader.ReadRecord(), fits);
  }
}

TEST(CsvDatasetTest, GarbageNeverCrashes) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  const char16_t alphabet[] = {u'[', u']', u',', u'"', u'\\', u'\r', u'\n', u'a', u'b', u'0', u'1', u'.',
                               u'x', u'X', u'-', u'T', u':', u'\u00E9', char16_t(0xD800), 0};
  for (int round = 0; round < 120; ++round) {
    std::u16string text;
    int length = static_cast<int>(random() % 400);
    // The subtraction leaves out the closing 0 of the alphabet. The lone surrogate 0xD800 before
    // it is in use, so text that is not valid UTF-16 occurs as well.
    for (int i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
    for (Encoding encoding : {Encoding::kUtf8, Encoding::kUtf16}) {
      auto file = TextFileWith(text, encoding);
      for (int guard = 0; guard < 100; ++guard) {
        CCsvDataset reader(file.get());
        if (reader.GetName().IsEmpty()) break;
        while (reader.ReadRecord()) {
          // Runs from one before the first field to one past the last. The results are ignored, as
          // only surviving the calls counts.
          for (int i = -1; i <= reader.GetFieldCount(); ++i) {
            reader.GetIntAt(i, 0);
            reader.GetInt64At(i, 0);
            reader.GetDoubleAt(i, 0);
            reader.GetDateAt(i);
          }
        }
      }
    }
  }
  // Odd bytes at the end of a UTF-16 file.
  exchange_test::StoreBytes(exchange_test::HostFile("odd.csv"), std::string("[\0A\0]\0\r\0\n\0c\0\r", 13));
  // The 13 bytes are six whole UTF-16 units and half of a seventh. The section line must still be
  // found despite the torn end.
  auto odd = exchange_test::OpenForReading(exchange_test::HostFile("odd.csv"), false);
  CCsvDataset reader(odd.get());
  EXPECT_EQ(reader.GetName(), u"A");
}

struct QuoteCase {
  std::u16string value;
  std::u16string quoted;
};

TEST(CsvDatasetTest, QuoteValueWritesWhatTheReaderReadsBack) {
  // Commas and quotes put the value in quotes, with inner quotes doubled. Backslashes and line
  // breaks are escaped without needing quotes, and doubling the backslash keeps a literal \n from
  // reading back as a line feed.
  const QuoteCase cases[] = {
      {u"plain", u"plain"},
      {u"a,b", u"\"a,b\""},
      {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
      {u"line1\nline2", u"line1\\nline2"},
      {u"cr\rx", u"cr\\rx"},
      {u"back\\slash", u"back\\\\slash"},
      {u"\\n literal", u"\\\\n literal"},
      {u"", u""},
      {u"\"", u"\"\"\"\""},
      {u",", u"\",\""},
      {u"\\", u"\\\\"},
      {u"[Prj:", u"[Prj:"},
      {u"a,\"b\"\\\r\n", u"\"a,\"\"b\"\"\\\\\\r\\n\""},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.value));
    // QuoteValue hands over an array made with new[], which the caller has to delete.
    LPTSTR quoted = CCsvDataset::QuoteValue(c.value.c_str());
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(std::u16string(quoted), c.quoted);
    std::vector<std::u16string> fields;
    ASSERT_EQ(SplitCsvFields(quoted, c.quoted.size(), &fields), S_OK);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], c.value);
    delete[] quoted;
  }
  EXPECT_EQ(CCsvDataset::QuoteValue(nullptr), nullptr);
}

TEST(CsvDatasetTest, SplitCsvLine) {
  LPTSTR* fields = SplitCsvLine(u"12,\"a,b\",,x");
  ASSERT_NE(fields, nullptr);
  std::vector<std::u16string> got;
  // The array ends with a null pointer. An empty field is a pointer to an empty string, so it does
  // not end the loop early.
  for (LPTSTR* p = fields; *p != nullptr; ++p) got.emplace_back(*p);
  EXPECT_EQ(got, (std::vector<std::u16string>{u"12", u"a,b", u"", u"x"}));
  FreeCsvLine(fields);
  // Unlike SplitCsvFields above, which returns one empty field for an empty text, this function
  // returns null for it, the same result as for a null line or too many fields.
  EXPECT_EQ(SplitCsvLine(u""), nullptr);
  EXPECT_EQ(SplitCsvLine(nullptr), nullptr);
  EXPECT_EQ(SplitCsvLine(std::u16string(kMaxCsvFields + 1, u',').c_str()), nullptr);
  FreeCsvLine(nullptr);
}

}  // namespace
