/*
 * Gives the harnesses a private folder tree, bounds-limited reads from an input, and failure
 * reports that end the process. The first UseScratchFolders call builds the tree, redirects the
 * environment to it and registers its removal at exit; later calls only return its path. The Input
 * readers share one position, so the order of calls decides which bytes each value gets.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {
namespace {

std::filesystem::path MakeScratch() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp replaces the X's in place, so afterwards this string is the new folder's name.
  std::string pattern = (base / "vorbel-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  std::filesystem::path root = pattern;
  for (const char* sub : {"home", "documents", "tmp"}) std::filesystem::create_directories(root / sub);
  ::setenv("VORBEL_HOME", (root / "home").c_str(), 1);
  ::setenv("VORBEL_DOCUMENTS", (root / "documents").c_str(), 1);
  ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
  return root;
}

std::filesystem::path* g_root = nullptr;
pid_t g_owner = 0;

void RemoveScratch() {
  // Forked children (libFuzzer's -fork) leave the folder to their parent.
  if (g_root != nullptr && ::getpid() == g_owner) {
    std::error_code ec;
    std::filesystem::remove_all(*g_root, ec);
  }
}

}  // namespace

const std::filesystem::path& UseScratchFolders() {
  if (g_root == nullptr) {
    g_root = new std::filesystem::path(MakeScratch());
    g_owner = ::getpid();
    std::atexit(RemoveScratch);
  }
  return *g_root;
}

void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

void CheckSameBytes(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                    const char* what, const char* file, int line) {
  if (actual == expected) return;
  // If one side is a prefix of the other, this ends at the shorter length: 3 bytes against 5 gives
  // offset 3 and no byte pair.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::fprintf(stderr, "%zu bytes against %zu expected; the first difference at offset %zu", actual.size(),
               expected.size(), at);
  if (at < actual.size() && at < expected.size())
    std::fprintf(stderr, " (0x%02x, expected 0x%02x)", actual[at], expected[at]);
  std::fprintf(stderr, "\n");
  Fail(what, file, line);
}

std::vector<std::uint8_t> Input::Bytes(std::size_t count) {
  // Keeps m_pos at or below m_size; otherwise Remaining() would wrap around.
  count = std::min(count, Remaining());
  std::vector<std::uint8_t> bytes(m_data + m_pos, m_data + m_pos + count);
  m_pos += count;
  return bytes;
}

std::u16string Input::Units(std::size_t count) {
  std::u16string units;
  // An odd last byte stays unread.
  while (units.size() < count && Remaining() >= 2) {
    units.push_back(static_cast<char16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8)));
    m_pos += 2;
  }
  return units;
}

// A text that reaches `count` leaves its zero unit unread, so the next Text() returns empty.
std::u16string Input::Text(std::size_t count) {
  std::u16string units;
  while (units.size() < count && Remaining() >= 2) {
    char16_t unit = static_cast<char16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

void Input::Take(void* out, std::size_t count) {
  const std::size_t n = std::min(count, Remaining());
  // On a short input the rest of `out` keeps the caller's zeros.
  std::memcpy(out, m_data + m_pos, n);
  m_pos += n;
}

}  // namespace fuzz
