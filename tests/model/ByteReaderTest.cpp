/*
 * Fixes the byte layout CByteWriter produces and how CByteReader reads it back or refuses it. The
 * first two tests start from the writer; the others give the reader hand-made bytes. A reader is
 * bounded by a start and an end pointer, and one failed read makes the later ones fail, so the
 * refusal cases build fresh readers.
 */
#include "model/ByteReader.h"
#include "model/ByteWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(ByteRecordFields, WriterLaysOutLittleEndianUnaligned) {
  // One guard byte, 4 + 8 + 8 bytes for the numbers, and 6 for the string: a four-byte count and
  // one two-byte unit.
  std::vector<BYTE> bytes(1 + 4 + 8 + 8 + 6, 0xEE);
  CByteWriter writer(bytes.data() + 1);  // deliberately off any alignment
  writer.WriteU32(0x01020304);
  writer.WriteI64(0x0000000200000001LL);
  writer.WriteDouble(1.5);  // 0x3FF8000000000000
  writer.WriteString(CString(u"\u0416"));
  EXPECT_EQ(writer.GetPos(), bytes.data() + bytes.size());
  const std::vector<BYTE> expected = {
      0xEE,                                            // untouched
      0x04, 0x03, 0x02, 0x01,                          // u32
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // i64, low word first
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // double 1.5
      0x01, 0x00, 0x00, 0x00, 0x16, 0x04,              // string of one unit
  };
  EXPECT_EQ(bytes, expected);
}

TEST(ByteRecordFields, ReaderReadsBackWhatTheWriterWrote) {
  std::vector<BYTE> bytes(64);
  // The writer is given no end, so the buffer must be large enough beforehand. This data takes 4 +
  // 8 + 8 + 12 = 32 bytes from offset 3.
  CByteWriter writer(bytes.data() + 3);
  writer.WriteI32(-111);
  writer.WriteI64(std::numeric_limits<LONGLONG>::min());
  writer.WriteDouble(40179.354166666664);
  writer.WriteString(CString(u"Caf\u00e9"));
  // Ending the reader where the writer stopped makes the zero remainder below prove that both used
  // the same number of bytes.
  CByteReader reader(bytes.data() + 3, writer.GetPos());
  LONG i;
  LONGLONG v;
  double d;
  CString s;
  EXPECT_TRUE(reader.ReadI32(&i));
  EXPECT_TRUE(reader.ReadI64(&v));
  EXPECT_TRUE(reader.ReadDouble(&d));
  EXPECT_TRUE(reader.ReadString(&s));
  EXPECT_EQ(i, -111);
  EXPECT_EQ(v, std::numeric_limits<LONGLONG>::min());
  EXPECT_EQ(d, 40179.354166666664);
  EXPECT_EQ(s, CString(u"Caf\u00e9"));
  EXPECT_EQ(reader.GetRemaining(), 0u);
  EXPECT_FALSE(reader.IsFailed());
}

TEST(ByteRecordFields, StringEndsAtItsFirstZeroUnitButConsumesAll) {
  // The count of 3 covers 'a', a zero and 'b'. Reading takes 4 + 6 = 10 of the 11 bytes, and only
  // the last one is left.
  const BYTE bytes[] = {3, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0x7F};
  CByteReader reader(bytes, bytes + sizeof bytes);
  CString s;
  EXPECT_TRUE(reader.ReadString(&s));
  EXPECT_EQ(s, CString(u"a"));
  EXPECT_EQ(reader.GetRemaining(), 1u);
}

TEST(ByteRecordFields, ShortReadsFailAndStayFailed) {
  const BYTE bytes[] = {1, 2, 3, 4, 5, 6};
  CByteReader reader(bytes, bytes + sizeof bytes);
  DWORD a, b;
  EXPECT_TRUE(reader.ReadU32(&a));
  EXPECT_FALSE(reader.ReadU32(&b));
  // Two bytes are left where four are needed, and the failed read sets its output to 0.
  EXPECT_EQ(b, 0u);
  EXPECT_TRUE(reader.IsFailed());
  // Even a read that would fit fails once the reader has failed.
  LONG c;
  EXPECT_FALSE(reader.ReadI32(&c));
}

TEST(ByteRecordFields, HostileCountsAreRefusedBeforeAnythingIsCopied) {
  struct Case {
    std::vector<BYTE> bytes;
    const char* what;
  };
  // In the second case the doubled count does not fit in 32 bits, so a length check on a wrapped
  // product would be wrong. The third asks for 2 units, 4 bytes, and has only 2 bytes.
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0x7F}, "string count far beyond the data"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, "string count that overflows 2n"},
      {{0x02, 0x00, 0x00, 0x00, 'a', 0}, "string one unit short"},
  };
  for (const Case& c : cases) {
    CByteReader reader(c.bytes.data(), c.bytes.data() + c.bytes.size());
    CString s(u"old");
    EXPECT_FALSE(reader.ReadString(&s)) << c.what;
    EXPECT_TRUE(reader.IsFailed()) << c.what;
  }
  const BYTE counts[] = {0x10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  CByteReader list(counts, counts + sizeof counts);
  DWORD count;
  EXPECT_FALSE(list.ReadCount(&count, 12));  // 16 items of 12 bytes in 8 bytes
  // A refused count reads as 0, so a loop bounded by it would not run.
  EXPECT_EQ(count, 0u);
}

TEST(ByteRecordFields, VersionsNewerThanKnownAreRefused) {
  const BYTE v2[] = {2, 0, 0, 0};
  CByteReader reader(v2, v2 + 4);
  DWORD version;
  // The second argument is the newest version accepted, itself included: 2 fails against 1 and
  // passes against 2.
  EXPECT_FALSE(reader.ReadVersion(&version, 1));
  CByteReader ok(v2, v2 + 4);
  EXPECT_TRUE(ok.ReadVersion(&version, 2));
  EXPECT_EQ(version, 2u);
}

TEST(ByteRecordFields, NestedRecordsHandBackWhereTheyEnded) {
  const BYTE bytes[10] = {};  // the records take 8; a place beyond them is still in the array
  CByteReader reader(bytes, bytes + 8);
  // SkipTo takes a position, not a distance: moving to byte 4 of 8 leaves 4.
  EXPECT_TRUE(reader.SkipTo(bytes + 4));
  EXPECT_EQ(reader.GetRemaining(), 4u);
  EXPECT_FALSE(reader.SkipTo(bytes + 2)) << "backwards";
  CByteReader past(bytes, bytes + 8);
  EXPECT_FALSE(past.SkipTo(bytes + 9)) << "beyond the end";
  CByteReader failed(bytes, bytes + 8);
  EXPECT_FALSE(failed.SkipTo(nullptr)) << "a nested record that failed";
}

TEST(ByteRecordFields, NullBufferOrInvertedRangeFails) {
  DWORD value;
  CByteReader none(nullptr, nullptr);
  EXPECT_FALSE(none.ReadU32(&value));
  const BYTE bytes[4] = {};
  // The start lies 4 bytes after the end. Taken as an unsigned size, that difference of -4 would
  // look like a huge remainder.
  CByteReader inverted(bytes + 4, bytes);
  EXPECT_FALSE(inverted.ReadU32(&value));
}

}  // namespace
