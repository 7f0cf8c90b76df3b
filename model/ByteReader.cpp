/*
 * Reads little-endian values from a byte buffer without passing its end. Each read goes through
 * Take, which checks the remaining length and moves the position. The first failure sticks: later
 * reads fail as well and give zero or empty values, so a caller can read a run of fields and test
 * only the last.
 */
#include "model/ByteReader.h"

#include <cstdint>
#include <cstring>

CByteReader::CByteReader(const BYTE* buffer, const BYTE* end) : m_pos(buffer), m_end(end) {
  const auto start = reinterpret_cast<std::uintptr_t>(buffer);
  if (buffer == nullptr) {
    m_remaining = 0;
    m_failed = true;
  } else if (end == nullptr) {
    m_remaining = static_cast<size_t>(UINTPTR_MAX - start);
  } else if (reinterpret_cast<std::uintptr_t>(end) < start) {
    m_remaining = 0;
    m_failed = true;
  } else {
    m_remaining = static_cast<size_t>(reinterpret_cast<std::uintptr_t>(end) - start);
  }
}

bool CByteReader::Take(size_t count, const BYTE** start) {
  // The count is compared with what remains instead of adding it to the pointer, so a huge count
  // cannot wrap around.
  if (m_failed || count > m_remaining) {
    m_failed = true;
    *start = nullptr;
    return false;
  }
  *start = m_pos;
  m_pos += count;
  m_remaining -= count;
  return true;
}

bool CByteReader::ReadU32(DWORD* value) {
  const BYTE* p;
  if (!Take(4, &p)) {
    *value = 0;
    return false;
  }
  *value = static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
  return true;
}

bool CByteReader::ReadI32(LONG* value) {
  DWORD bits;
  const bool ok = ReadU32(&bits);
  *value = static_cast<LONG>(bits);
  return ok;
}

bool CByteReader::ReadI64(LONGLONG* value) {
  DWORD low, high;
  ReadU32(&low);
  // The failure sticks, so this result covers the low half as well.
  const bool ok = ReadU32(&high);
  *value = ok ? static_cast<LONGLONG>(static_cast<ULONGLONG>(high) << 32 | low) : 0;
  return ok;
}

bool CByteReader::ReadDouble(double* value) {
  LONGLONG bits;
  const bool ok = ReadI64(&bits);
  std::memcpy(value, &bits, sizeof *value);
  return ok;
}

bool CByteReader::ReadString(CString* text) {
  DWORD count;
  const BYTE* p;
  // Dividing the remainder avoids an overflow in doubling the count.
  if (!ReadU32(&count) || count > m_remaining / 2 || !Take(2 * static_cast<size_t>(count), &p)) {
    m_failed = true;
    text->Empty();
    return false;
  }
  std::u16string units;
  units.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    const char16_t unit = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    // A zero unit ends the text, but Take has already passed all counted units, so the next field
    // is still read from the right place.
    if (unit == 0) break;
    units.push_back(unit);
  }
  *text = CString(std::move(units));
  return true;
}

bool CByteReader::ReadBytes(std::vector<BYTE>* bytes, size_t count) {
  const BYTE* p;
  if (!Take(count, &p)) {
    bytes->clear();
    return false;
  }
  bytes->assign(p, p + count);
  return true;
}

bool CByteReader::ReadCount(DWORD* count, size_t min_item_size) {
  if (!ReadU32(count)) return false;
  // Refuses impossible counts before a caller allocates for them: with 100 bytes left and 8 per
  // item, at most 12 pass.
  if (min_item_size && *count > m_remaining / min_item_size) {
    m_failed = true;
    *count = 0;
    return false;
  }
  return true;
}

bool CByteReader::SkipTo(const BYTE* pos) {
  const auto from = reinterpret_cast<std::uintptr_t>(m_pos);
  const auto to = reinterpret_cast<std::uintptr_t>(pos);
  // Moves forward only, and not beyond the end.
  if (m_failed || pos == nullptr || to < from || to - from > m_remaining) {
    m_failed = true;
    return false;
  }
  m_remaining -= static_cast<size_t>(to - from);
  m_pos = pos;
  return true;
}

bool CByteReader::ReadVersion(DWORD* version, DWORD newest_known) {
  if (!ReadU32(version)) return false;
  if (*version > newest_known) {
    m_failed = true;
    return false;
  }
  return true;
}
