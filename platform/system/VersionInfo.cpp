/*
 * Extracts a text record from an ELF section and repacks it as a binary block that can be searched
 * without touching the file again. GetFileVersionInfoSize and GetFileVersionInfo each open the
 * file and build the whole block anew through BuildBlock; nothing is kept between the two calls.
 * VerQueryValue works on the caller's copy alone and answers with pointers into it, so that buffer
 * must outlive them. Failures are reported through the last error.
 */
#include "platform/system/VersionInfo.h"

#include "platform/base/HResult.h"
#include "platform/system/Path.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Our block, as GetFileVersionInfo hands it out:
//   0   DWORD  magic "VBVI"
//   4   DWORD  total size in bytes
//   8   VS_FIXEDFILEINFO (52 bytes)
//   60  DWORD  translation: language (low word), code page (high word)
//   64  DWORD  number of strings
//   68  per string: WORD name length, WORD value length (characters with the
//       zero), then the name and the value in UTF-16
constexpr DWORD kBlockMagic = 0x49564256;
constexpr DWORD kFixedOffset = 8;
// The offsets are chained: 8 + 52 gives 60, then 64 and 68. BuildBlock writes by them and
// VerQueryValue reads by them, so a changed field moves both sides together.
constexpr DWORD kTranslationOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);
constexpr DWORD kCountOffset = kTranslationOffset + 4;
constexpr DWORD kStringsOffset = kCountOffset + 4;
constexpr DWORD kTranslation = (1200u << 16) | 0x0409u;
constexpr const char* kRecordMagic = "VORBELVERSION1\n";
constexpr size_t kMaxRecord = 64 * 1024;

// pread returns fewer bytes at the end of the file, and a short count is a failure here; that is
// how a range running past the end gets rejected.
bool PRead(int fd, void* out, size_t size, off_t offset) {
  return ::pread(fd, out, size, offset) == static_cast<ssize_t>(size);
}

// The ".vorbel_version" section's text; empty when the file has none. Every
// offset read from the file is checked against the file's size.
std::string ReadRecord(int fd) {
  Elf64_Ehdr header;
  // The entry size must match because the section table is read straight into an array of
  // Elf64_Shdr. The cap of 4096 bounds that allocation, and the name-table index is checked before
  // it serves as a subscript.
  if (!PRead(fd, &header, sizeof(header), 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
      header.e_shstrndx >= header.e_shnum || header.e_shnum > 4096)
    return {};
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!PRead(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), static_cast<off_t>(header.e_shoff))) return {};
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size == 0 || names.sh_size > (1u << 24)) return {};
  // The extra zero byte ends a last name that the file left unterminated, so strcmp below stays
  // inside the table.
  std::vector<char> name_table(names.sh_size + 1, '\0');
  if (!PRead(fd, name_table.data(), names.sh_size, static_cast<off_t>(names.sh_offset))) return {};
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size || std::strcmp(&name_table[section.sh_name], ".vorbel_version") != 0)
      continue;
    // A NOBITS section has no bytes in the file to read. The first section with the right name
    // decides: if it fails a check, later ones are not tried.
    if (section.sh_type == SHT_NOBITS || section.sh_size == 0 || section.sh_size > kMaxRecord) return {};
    std::string record(section.sh_size, '\0');
    if (!PRead(fd, record.data(), record.size(), static_cast<off_t>(section.sh_offset))) return {};
    record.resize(std::strlen(record.c_str()));  // one record, up to its zero
    if (record.compare(0, std::strlen(kRecordMagic), kRecordMagic) != 0) return {};
    return record.substr(std::strlen(kRecordMagic));
  }
  return {};
}

// "1.2.3.4" or "1, 2, 3, 4" as two DWORDs (major.minor, build.revision).
std::pair<DWORD, DWORD> ParseParts(const std::string& text) {
  // Parts missing from the text stay zero, so "2.5" gives {0x00020005, 0}. A character that is
  // neither separator nor digit is not skipped, so "1.x.3" yields 1, 0, 0, 0.
  DWORD parts[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (int part = 0; part < 4 && i < text.size(); ++part) {
    while (i < text.size() && (text[i] == '.' || text[i] == ',' || text[i] == ' ')) ++i;
    DWORD value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
    // The mask keeps a part from spilling into its neighbour when two are packed into one DWORD.
    parts[part] = value & 0xFFFF;
  }
  return {(parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]};
}

// Builds the block for a record; false when the file has no version information.
bool BuildBlock(LPCTSTR file_name, std::vector<BYTE>& block) {
  if (file_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::filesystem::path path = platform::HostPath(file_name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
    return false;
  }
  std::string record = ReadRecord(fd);
  ::close(fd);
  // ReadRecord answers every problem with empty text, so a file that is no ELF image, one without
  // the section and one with a malformed record all end in this same error.
  if (record.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  std::vector<std::pair<std::u16string, std::u16string>> strings;
  size_t start = 0;
  while (start < record.size()) {
    size_t end = record.find('\n', start);
    // A last line without a newline still counts; start then passes the end and the loop stops.
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find('=');
    // The first '=' splits the line, so a value may contain more of them. Lines with no name are
    // dropped.
    if (eq == std::string::npos || eq == 0) continue;
    strings.emplace_back(platform::Utf8ToUtf16(line.substr(0, eq)), platform::Utf8ToUtf16(line.substr(eq + 1)));
  }
  // The first entry of that name wins; a missing one gives empty text, which ParseParts turns into
  // zeros.
  auto value_of = [&](std::u16string_view name) {
    for (const auto& [key, value] : strings)
      if (key == name) return platform::Utf16ToUtf8(value);
    return std::string();
  };
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x00010000;
  std::tie(fixed.dwFileVersionMS, fixed.dwFileVersionLS) = ParseParts(value_of(u"FileVersion"));
  std::tie(fixed.dwProductVersionMS, fixed.dwProductVersionLS) = ParseParts(value_of(u"ProductVersion"));
  fixed.dwFileFlagsMask = 0x3F;
  fixed.dwFileType = 1;  // an application

  // The fixed part is laid out first, zeroed, and the strings are appended behind it. put_dword
  // asks for block.data() on each call because appending may move the storage.
  block.assign(kStringsOffset, 0);
  auto put_dword = [&](size_t offset, DWORD value) { std::memcpy(block.data() + offset, &value, sizeof(value)); };
  std::memcpy(block.data() + kFixedOffset, &fixed, sizeof(fixed));
  put_dword(kTranslationOffset, kTranslation);
  put_dword(kCountOffset, static_cast<DWORD>(strings.size()));
  for (const auto& [key, value] : strings) {
    // Lengths count the terminating zero: "1.0" is stored with length 4 and takes 8 bytes.
    WORD lengths[2] = {static_cast<WORD>(key.size() + 1), static_cast<WORD>(value.size() + 1)};
    const BYTE* raw = reinterpret_cast<const BYTE*>(lengths);
    block.insert(block.end(), raw, raw + sizeof(lengths));
    for (const std::u16string* text : {&key, &value}) {
      const BYTE* chars = reinterpret_cast<const BYTE*>(text->c_str());
      block.insert(block.end(), chars, chars + (text->size() + 1) * sizeof(char16_t));
    }
  }
  put_dword(0, kBlockMagic);
  // The total is known only now, after the last string was appended.
  put_dword(4, static_cast<DWORD>(block.size()));
  return true;
}

// Copies instead of dereferencing, since the caller's buffer may have any alignment.
DWORD ReadDword(const BYTE* block, size_t offset) {
  DWORD value;
  std::memcpy(&value, block + offset, sizeof(value));
  return value;
}

}  // namespace

DWORD GetFileVersionInfoSize(LPCTSTR file_name, LPDWORD handle) {
  if (handle) *handle = 0;
  std::vector<BYTE> block;
  if (!BuildBlock(file_name, block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfo(LPCTSTR file_name, DWORD, DWORD length, LPVOID data) {
  std::vector<BYTE> block;
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!BuildBlock(file_name, block)) return FALSE;
  // Nothing is copied unless the whole block fits. The file is read again here, so a size asked
  // for earlier may no longer be enough if the file has changed.
  if (length < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValue(LPCVOID block, LPCTSTR sub_block, LPVOID* buffer, PUINT length) {
  if (block == nullptr || sub_block == nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* bytes = static_cast<const BYTE*>(block);
  if (ReadDword(bytes, 0) != kBlockMagic) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const DWORD total = ReadDword(bytes, 4);
  // The path and each stored name are both folded, so lookups ignore case; slashes are accepted as
  // backslashes.
  std::u16string path = platform::FoldCase(sub_block);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  auto answer = [&](const void* at, UINT size) {
    *buffer = const_cast<void*>(at);
    if (length) *length = size;
    return TRUE;
  };
  if (path == u"\\" || path.empty()) return answer(bytes + kFixedOffset, sizeof(VS_FIXEDFILEINFO));
  if (path == u"\\varfileinfo\\translation") return answer(bytes + kTranslationOffset, sizeof(DWORD));
  const std::u16string prefix = u"\\stringfileinfo\\040904b0\\";
  if (path.compare(0, prefix.size(), prefix) == 0) {
    std::u16string name = path.substr(prefix.size());
    size_t offset = kStringsOffset;
    DWORD count = ReadDword(bytes, kCountOffset);
    for (DWORD i = 0; i < count && offset + 4 <= total; ++i) {
      WORD lengths[2];
      std::memcpy(lengths, bytes + offset, sizeof(lengths));
      // For a first entry "FileVersion" with value "1.0", key_at is 72, value_at is 72 + 12 * 2 =
      // 96 and the next entry starts at 104.
      const size_t key_at = offset + 4, value_at = key_at + lengths[0] * sizeof(char16_t);
      offset = value_at + lengths[1] * sizeof(char16_t);
      // A zero length would make the subtraction below wrap around, and an entry ending beyond the
      // total is not read; either one ends the search.
      if (lengths[0] == 0 || lengths[1] == 0 || offset > total) break;
      std::u16string key(lengths[0] - 1, u'\0');
      std::memcpy(key.data(), bytes + key_at, key.size() * sizeof(char16_t));
      if (platform::FoldCase(key) == name) return answer(bytes + value_at, lengths[1]);
    }
  }
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
