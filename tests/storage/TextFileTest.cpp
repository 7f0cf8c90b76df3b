/*
 * Exercises CTextFile in both encodings, UTF-8 and UTF-16. The reading tests put raw bytes on disk
 * with standard streams and then read them through CTextFile, while most writing tests write
 * through CTextFile and compare the raw bytes afterwards. An error that the reader and the writer
 * share therefore still shows up. The tests use one file path, so an earlier content lasts until
 * it is overwritten. Positions count two-byte units in a UTF-16 file and bytes in a UTF-8 file,
 * which explains most of the expected numbers.
 */
#include "storage/TextFile.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The byte count is passed explicitly because UTF-16 text is full of zero bytes, which would end a
// C string early. The bytes keep the machine's own order and get no byte-order mark.
std::string Utf16Bytes(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// path_ is initialised from hostPath_, so hostPath_ must stay declared first.
class TextFileTest : public ::testing::Test {
 protected:
  fs::path hostPath_ = vorbel::test::TempDir() / "text.txt";
  std::u16string path_ = platform::PlatformPath(hostPath_);

  void Store(const std::string& bytes) {
    // Binary mode keeps \r and \n exactly as given. The stream closes on return, so the bytes are
    // in the file before a test opens it.
    std::ofstream out(hostPath_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Also called while a CTextFile still has the file open for writing, to see what has already
  // reached it.
  std::string Stored() {
    std::ifstream in(hostPath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::unique_ptr<CTextFile> OpenForReading(bool utf8) {
    auto file = std::make_unique<CTextFile>(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL);
    // The encoding is set after the constructor has opened the file, so it has to be chosen here,
    // before a test reads anything.
    file->SetUTF8(utf8 ? TRUE : FALSE);
    return file;
  }
  // CREATE_ALWAYS empties an existing file, so leftovers of an earlier content can't reach the
  // comparison.
  std::unique_ptr<CTextFile> OpenForWriting(bool utf8) {
    auto file = std::make_unique<CTextFile>(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL);
    file->SetUTF8(utf8 ? TRUE : FALSE);
    return file;
  }
};

// Every line until the file counts as ended, checking that the returned
// length matches the text.
std::vector<std::u16string> ReadAll(CTextFile& file) {
  std::vector<std::u16string> lines;
  // The limit of 100 turns a reader that never reports its end into a failed comparison instead of
  // an endless loop.
  while (!file.IsEOF() && lines.size() < 100) {
    LPTSTR text = nullptr;
    int length = file.ReadLine(&text);
    EXPECT_NE(text, nullptr);
    std::u16string line = text != nullptr ? std::u16string(text) : std::u16string();
    // The length excludes the terminator. Since the string is built up to the first NUL, a line
    // with a NUL inside would fail here.
    EXPECT_EQ(static_cast<size_t>(length), line.size());
    // ReadLine hands over an array that the caller must release with delete[].
    delete[] text;
    lines.push_back(line);
  }
  return lines;
}

// Content is kept as UTF-16 and converted by the UTF-8 test, so both encodings must give the same
// lines.
struct LineCase {
  std::u16string content;
  std::vector<std::u16string> lines;
};

// \r\n is one line end, but \r\r\n is two: after "x" the first \r ends that line, and the
// following \r\n ends an empty one. In "ab\r\nc" the first read stops at position 4 of 5, where
// the file already counts as ended, so "c" is never returned.
const LineCase kLineCases[] = {
    {u"", {}},
    {u"a\r\nb\r\n", {u"a", u"b"}},
    {u"one\ntwo\rthree\r\n\r\nfour", {u"one", u"two", u"three", u"", u"four"}},
    {u"\n\nx\r\r\n", {u"", u"", u"x", u""}},
    {u"last without end", {u"last without end"}},
    {u"ab\r\nc", {u"ab"}},  // one character left counts as the end
    {u"Gr\u00FC\u00DFe \u20AC \U0001F600\r\n", {u"Gr\u00FC\u00DFe \u20AC \U0001F600"}},
};

TEST_F(TextFileTest, ReadsUtf16LinesWithEveryLineEnd) {
  for (const LineCase& c : kLineCases) {
    Store(Utf16Bytes(c.content));
    auto file = OpenForReading(false);
    ASSERT_TRUE(file->IsOpen());
    EXPECT_TRUE(file->IsMapped());
    EXPECT_EQ(file->GetErrorCode(), 0u);
    EXPECT_EQ(ReadAll(*file), c.lines) << platform::Utf16ToUtf8(c.content);
    // A read at the end gives 0 and must not write through the null pointer.
    EXPECT_EQ(file->ReadLine(nullptr), 0);
  }
}

// "Grüße € 😀" takes 16 bytes in UTF-8, yet ReadLine must return 10, with the emoji counting as two
// units.
TEST_F(TextFileTest, ReadsUtf8LinesWithEveryLineEnd) {
  for (const LineCase& c : kLineCases) {
    std::string utf8 = platform::Utf16ToUtf8(c.content);
    Store(utf8);
    auto file = OpenForReading(true);
    ASSERT_TRUE(file->IsOpen());
    // Lengths count the converted UTF-16 text.
    EXPECT_EQ(ReadAll(*file), c.lines) << utf8;
  }
}

TEST_F(TextFileTest, Utf16ByteOrderMarkIsSkippedAndCountsAsOneCharacter) {
  // Either mark is skipped, but the text behind it is in the same byte order both times: the mark
  // does not make the reader swap bytes.
  for (std::string mark : {std::string("\xFF\xFE"), std::string("\xFE\xFF")}) {
    Store(mark + Utf16Bytes(u"hi\r\nyou\r\n"));
    auto file = OpenForReading(false);
    EXPECT_EQ(file->GetPosition(), 1u);
    EXPECT_EQ(ReadAll(*file), (std::vector<std::u16string>{u"hi", u"you"}));
    // Seek(0) goes in front of the mark, so a caller that rewinds has to skip it again.
    file->Seek(0);
    file->SkipByteOrderMark();
    EXPECT_EQ(file->GetPosition(), 1u);
  }
}

// Whoever uses the first line of a UTF-8 file must expect U+FEFF in front of the text; opening
// leaves the position at 0.
TEST_F(TextFileTest, Utf8ByteOrderMarkStaysInTheFirstLine) {
  Store("\xEF\xBB\xBFhi\r\nyou\r\n");
  auto file = OpenForReading(true);
  EXPECT_EQ(file->GetPosition(), 0u);
  EXPECT_EQ(ReadAll(*file), (std::vector<std::u16string>{u"\uFEFFhi", u"you"}));
}

TEST_F(TextFileTest, PositionAndSeekCountCharacters) {
  Store(Utf16Bytes(u"abc\r\ndef\r\nghi\r\n"));
  auto file = OpenForReading(false);
  EXPECT_EQ(file->GetSize(), 30u);
  EXPECT_EQ(file->GetLength(), 15u);
  // "abc\r\n" is five characters, so 5 is the start of "def"; reading that line consumes its \r\n
  // too and ends at 10.
  file->Seek(5);
  EXPECT_EQ(file->GetPosition(), 5u);
  LPTSTR text = nullptr;
  EXPECT_EQ(file->ReadLine(&text), 3);
  EXPECT_EQ(std::u16string(text), u"def");
  delete[] text;
  EXPECT_EQ(file->GetPosition(), 10u);
  file->SeekBytes(11);  // read into memory: the same as Seek
  EXPECT_EQ(file->GetPosition(), 11u);
  EXPECT_EQ(file->ReadLine(nullptr), 2);
  EXPECT_TRUE(file->IsEOF());
  file->Seek(1000);  // beyond the end: ended, nothing read
  EXPECT_TRUE(file->IsEOF());
  // text still holds the pointer deleted above, so the null check proves that ReadLine resets it
  // even when there is nothing to read.
  EXPECT_EQ(file->ReadLine(&text), 0);
  EXPECT_EQ(text, nullptr);

  Store("abc\ndef\n");
  auto utf8 = OpenForReading(true);
  EXPECT_EQ(utf8->GetLength(), 8u);
  utf8->Seek(4);
  EXPECT_EQ(utf8->GetPosition(), 4u);
  EXPECT_EQ(utf8->ReadLine(&text), 3);
  EXPECT_EQ(std::u16string(text), u"def");
  delete[] text;
}

TEST_F(TextFileTest, ReadBytesCopiesUpToTheLastByte) {
  Store("hello");
  auto file = OpenForReading(true);
  char buffer[8] = {};
  EXPECT_EQ(file->ReadBytes(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  // Asking for 8 bytes with 2 left is no error: the count returned is what was copied, and 0 means
  // the end.
  EXPECT_EQ(file->ReadBytes(buffer, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "lo");
  EXPECT_EQ(file->ReadBytes(buffer, 8), 0u);

  auto utf16 = OpenForReading(false);  // bytes are for UTF-8 files only
  EXPECT_EQ(utf16->ReadBytes(buffer, 8), 0u);
}

TEST_F(TextFileTest, WritesUtf16AsItIs) {
  auto file = OpenForWriting(false);
  ASSERT_TRUE(file->IsOpen());
  EXPECT_FALSE(file->IsMapped());
  // The result includes the added \r\n: 3 + 2. For WriteString, -1 means up to the terminator, and
  // a given length cuts the text, so "xyz" with 2 writes "xy".
  EXPECT_EQ(file->WriteLine(u"abc"), 5);
  EXPECT_EQ(file->WriteString(u"xyz", 2), 2);
  EXPECT_EQ(file->WriteString(u"", -1), 0);
  EXPECT_EQ(file->WriteString(u"ignored", 0), 0);
  EXPECT_EQ(file->WriteBytes("\x01\x02", 2), 2u);
  EXPECT_EQ(file->GetErrorCode(), 0u);
  // 10 bytes for the line, 4 for "xy" and 2 raw bytes make 16, which is position 8 in characters.
  EXPECT_EQ(file->GetSize(), 16u);
  EXPECT_EQ(file->GetPosition(), 8u);
  // In a file opened for writing SeekBytes does count bytes, unlike in one opened for reading, so
  // byte 2 is character 1.
  file->SeekBytes(2);
  EXPECT_EQ(file->GetPosition(), 1u);
  file->Seek(7);
  EXPECT_EQ(file->GetPosition(), 7u);
  file.reset();
  EXPECT_EQ(Stored(), Utf16Bytes(u"abc\r\nxy") + "\x01\x02");
}

TEST_F(TextFileTest, WritesUtf8Converted) {
  auto file = OpenForWriting(true);
  // Results count UTF-16 units, not bytes written: "Ü" gives 1 for two bytes, and the next line
  // gives 4 for six, which brings the position to 8.
  EXPECT_EQ(file->WriteString(u"\u00DC", -1), 1);
  EXPECT_EQ(Stored(), "\xC3\x9C");
  EXPECT_EQ(file->WriteLine(u"\u20AC!"), 4);
  EXPECT_EQ(file->GetPosition(), 8u);  // bytes in a UTF-8 file
  file.reset();
  EXPECT_EQ(Stored(), "\xC3\x9C\xE2\x82\xAC!\r\n");
}

TEST_F(TextFileTest, WrittenLinesReadBackInBothEncodings) {
  const std::vector<std::u16string> lines = {u"first", u"", u"Gr\u00FC\u00DFe \u65E5\u672C", u"last one"};
  for (bool utf8 : {false, true}) {
    {
      // The inner block destroys the writer before the reader opens the same path.
      auto file = OpenForWriting(utf8);
      for (const std::u16string& line : lines) file->WriteLine(line.c_str());
    }
    auto file = OpenForReading(utf8);
    EXPECT_EQ(ReadAll(*file), lines) << (utf8 ? "UTF-8" : "UTF-16");
  }
}

// The first line that is not text in the file's encoding, counted with
// every kind of line end; text that only looks odd (a UTF-8 byte-order mark,
// a U+FFFD written as such, a pair of surrogates, a NUL) is text.
TEST_F(TextFileTest, FindsTheFirstLineThatIsNotTextInTheEncoding) {
  // line counts from 1; 0 means that the whole file is valid.
  struct Case {
    const char* name;
    bool utf8;
    std::string bytes;
    DWORD line;
  };
  // Splitting the four bytes of a valid pair gives each surrogate alone, in the byte order that
  // Utf16Bytes uses.
  const std::string pair = Utf16Bytes(u"\U0001F600");
  const std::string high = pair.substr(0, 2);
  const std::string low = pair.substr(2);
  const Case cases[] = {
      {"UTF-8 text", true, "\xEF\xBB\xBF[a]\r\nCaf\xC3\xA9 \xEF\xBF\xBD \xF0\x9F\x98\x80\r\n", 0},
      {"UTF-8 empty", true, "", 0},
      {"UTF-8 NUL", true, std::string("a\0b\n", 4), 0},
      {"Latin-1 in UTF-8", true, "ok\r\nCaf\xE9 trip\r\n", 2},
      {"every line end", true, "a\r\nb\rc\n\nd\xFF", 5},
      {"cut sequence at the end", true, "a\nb\xE2\x82", 2},
      {"overlong", true, "\xC0\xAF\n", 1},
      {"encoded surrogate", true, "x\n\xED\xA0\x80\n", 2},
      {"stray continuation byte", true, "\x80", 1},
      {"UTF-16 text", false, "\xFF\xFE" + Utf16Bytes(u"[a]\r\nCaf\u00E9 \uFFFD ") + pair + Utf16Bytes(u"\r\n"), 0},
      {"UTF-16 empty with a mark", false, "\xFF\xFE", 0},
      {"lone high surrogate", false, Utf16Bytes(u"ok\r\nTask ") + high + Utf16Bytes(u",x\r\n"), 2},
      {"lone low surrogate", false, Utf16Bytes(u"a\nb\rc") + low, 3},
      {"high surrogate at the end", false, Utf16Bytes(u"a\r\n") + high, 2},
      {"odd byte after a line end", false, Utf16Bytes(u"a\r\nb\r\n") + "x", 3},
      {"odd byte in the last line", false, "\xFF\xFE" + Utf16Bytes(u"a\r\nbc") + "x", 2},
      {"a single byte", false, "x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.bytes);
    auto file = OpenForReading(c.utf8);
    // Compared with the saved value and not with 0, because a UTF-16 file with a mark starts at 1.
    // The check must leave the reading position alone.
    const DWORD position = file->GetPosition();
    EXPECT_EQ(file->FindInvalidLine(), c.line);
    EXPECT_EQ(file->GetPosition(), position);
  }
}

TEST_F(TextFileTest, EmptyFileIsAtItsEndAtOnce) {
  Store("");
  for (bool utf8 : {false, true}) {
    auto file = OpenForReading(utf8);
    // An empty file is open with size 0; IsOpen is what tells it from a file that failed to open.
    ASSERT_TRUE(file->IsOpen());
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_TRUE(file->IsEOF());
    LPTSTR text = nullptr;
    EXPECT_EQ(file->ReadLine(&text), 0);
    EXPECT_EQ(text, nullptr);
  }
}

TEST_F(TextFileTest, FileThatDidNotOpenReportsTheSystemError) {
  struct Case {
    std::u16string path;
    DWORD error;
  };
  // A missing file and a missing folder on the way to it give different codes.
  const Case cases[] = {
      {platform::PlatformPath(vorbel::test::TempDir() / "missing.txt"), ERROR_FILE_NOT_FOUND},
      {platform::PlatformPath(vorbel::test::TempDir() / "no folder" / "missing.txt"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    CTextFile file(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.IsMapped());
    EXPECT_EQ(file.GetErrorCode(), c.error);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_TRUE(file.IsEOF());
    LPTSTR text = nullptr;
    EXPECT_EQ(file.ReadLine(&text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(file.WriteString(u"x", -1), 0);
    // The failed write replaces the error of the opening, so a caller must fetch that code before
    // trying anything else.
    EXPECT_EQ(file.GetErrorCode(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(file.WriteLine(u"x"), 0);
    EXPECT_EQ(file.WriteBytes("x", 1), 0u);
    EXPECT_EQ(file.GetErrorCode(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST_F(TextFileTest, WritingThroughAReadOnlyOpeningFails) {
  Store(Utf16Bytes(u"keep\r\n"));
  auto file = OpenForReading(false);
  EXPECT_EQ(file->WriteLine(u"more"), 0);
  EXPECT_EQ(file->GetErrorCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  file.reset();
  EXPECT_EQ(Stored(), Utf16Bytes(u"keep\r\n"));
}

TEST_F(TextFileTest, ReaderKeepsItsCopyWhenTheFileIsTruncated) {
  Store(Utf16Bytes(u"one\r\ntwo\r\nthree\r\n"));
  auto file = OpenForReading(false);
  // The file is emptied after the opening but before the first read, so the lines can only come
  // from what the opening took into memory.
  fs::resize_file(hostPath_, 0);
  EXPECT_EQ(ReadAll(*file), (std::vector<std::u16string>{u"one", u"two", u"three"}));
  file->Close();
  EXPECT_FALSE(file->IsOpen());
  EXPECT_EQ(file->ReadLine(nullptr), 0);
}

}  // namespace
