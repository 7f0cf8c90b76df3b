// What the fuzz harnesses share: a private set of folders for the platform's
// per-user state, a reader that takes typed values off the front of an input,
// and a check that stops the run loudly (libFuzzer keeps the input as a
// crash; the replay test fails).
//
// Thread rules: harnesses run on one thread; so does all of this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

// Points $VORBEL_HOME, $VORBEL_DOCUMENTS and $TMPDIR into a new folder that
// is removed when the process ends; the same folder on later calls.
const std::filesystem::path& UseScratchFolders();

// Prints the failed property and aborts, so that the input is reported.
[[noreturn]] void Fail(const char* what, const char* file, int line);

// Fails unless the two byte strings are equal; the message names the first
// offset where they differ.
void CheckSameBytes(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                    const char* what, const char* file, int line);

// Typed values off the front of a fuzz input; past its end every value is
// zero or empty, so a harness never needs to test the length first.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  std::size_t Remaining() const { return m_size - m_pos; }
  bool Empty() const { return m_pos == m_size; }

  std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  bool Bool() { return (Byte() & 1) != 0; }
  // A value in [0, count); 0 for count 0.
  unsigned Pick(unsigned count) { return count == 0 ? 0 : Byte() % count; }
  std::uint32_t U32() {
    std::uint32_t value = 0;
    Take(&value, sizeof value);
    return value;
  }
  double Double() {
    double value = 0;
    Take(&value, sizeof value);
    return value;
  }
  // Up to `count` bytes.
  std::vector<std::uint8_t> Bytes(std::size_t count);
  std::vector<std::uint8_t> Rest() { return Bytes(Remaining()); }
  // UTF-16 units from pairs of bytes (little-endian), up to `count` units,
  // or up to the end.
  std::u16string Units(std::size_t count = SIZE_MAX);
  // A text of up to `count` units, ended early by a zero unit (the
  // separator between texts of one input), which is taken too.
  std::u16string Text(std::size_t count = SIZE_MAX);

 private:
  void Take(void* out, std::size_t count);

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace fuzz

// A property of the code under test; its failure is a finding.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::fuzz::Fail(#condition, __FILE__, __LINE__))
#define FUZZ_CHECK_SAME_BYTES(actual, expected) \
  ::fuzz::CheckSameBytes((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
