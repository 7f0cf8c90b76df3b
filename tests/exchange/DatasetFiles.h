// Small helpers of the exchange tests: dataset texts written to and read
// from files in the test's temporary folder, in either encoding.
#pragma once

#include "platform/base/Utf.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "storage/TextFile.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace exchange_test {

// EncodeText puts a byte order mark in front of the text for the last value only; the other two
// start straight with the first character.
enum class Encoding { kUtf8, kUtf16, kUtf16Bom };

inline std::string EncodeText(const std::u16string& text, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return platform::Utf16ToUtf8(text);
  std::string bytes;
  if (encoding == Encoding::kUtf16Bom) bytes = "\xFF\xFE";
  // The code units are copied as they lie in memory, low byte first on a little-endian machine,
  // which is the order the FF FE mark announces. The length is doubled because a unit takes two
  // bytes: "ab" gives four.
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return bytes;
}

inline std::filesystem::path HostFile(const char* name) { return vorbel::test::TempDir() / name; }

// Binary mode keeps line ends as they are given, and an existing file is emptied first.
inline void StoreBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, with no error.
inline std::string LoadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's text, decoded from UTF-8 or UTF-16.
inline std::u16string LoadText(const std::filesystem::path& path, bool utf8) {
  std::string bytes = LoadBytes(path);
  if (utf8) return platform::Utf8ToUtf16(bytes);
  // A mark is not stripped: it stays as the first character, U+FEFF. An odd last byte is dropped,
  // so five bytes give two characters.
  return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

inline std::unique_ptr<CTextFile> OpenForReading(const std::filesystem::path& path, bool utf8) {
  std::u16string platformPath = platform::PlatformPath(path);
  auto file = std::make_unique<CTextFile>(platformPath.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL);
  file->SetUTF8(utf8 ? TRUE : FALSE);
  return file;
}

// CREATE_ALWAYS empties a file left by an earlier step, so the writer starts from nothing.
inline std::unique_ptr<CTextFile> OpenForWriting(const std::filesystem::path& path, bool utf8) {
  std::u16string platformPath = platform::PlatformPath(path);
  auto file = std::make_unique<CTextFile>(platformPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL);
  file->SetUTF8(utf8 ? TRUE : FALSE);
  return file;
}

// A reader file holding `text` in the given encoding.
inline std::unique_ptr<CTextFile> TextFileWith(const std::u16string& text, Encoding encoding,
                                               const char* name = "dataset.csv") {
  std::filesystem::path path = HostFile(name);
  // The stream closes when StoreBytes returns, so the bytes are in the file before the reader
  // opens it. A second call with the same name replaces the content.
  StoreBytes(path, EncodeText(text, encoding));
  return OpenForReading(path, encoding == Encoding::kUtf8);
}

}  // namespace exchange_test
