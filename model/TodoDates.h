// CTodoDates: the dates a task holds itself, half the size of as many
// COleDateTime: each value in 8 bytes, and the statuses, 2 bits each, in one
// word. A date reads back exactly as it was set, value and status. All start
// as the null date (0.0, null).
//
// Thread rules: as the task that holds it.
#pragma once

#include "platform/base/OleDateTime.h"
#include "platform/base/Types.h"

#include <cstdint>

template <int N>
class CTodoDates {
  static_assert(N > 0 && N <= 8, "the statuses fit one 16-bit word");

 public:
  COleDateTime Get(int slot) const {
    COleDateTime date;
    date.m_dt = m_values[slot];
    date.SetStatus(Status(slot));
    return date;
  }
  void Set(int slot, const COleDateTime& date) {
    m_values[slot] = date.m_dt;
    const unsigned shift = 2u * static_cast<unsigned>(slot);
    const unsigned code = static_cast<unsigned>(date.GetStatus() + 1) & 3u;
    m_statuses = static_cast<std::uint16_t>((m_statuses & ~(3u << shift)) | (code << shift));
  }
  DATE Value(int slot) const { return m_values[slot]; }
  COleDateTime::DateTimeStatus Status(int slot) const {
    return static_cast<COleDateTime::DateTimeStatus>(((m_statuses >> (2 * slot)) & 3) - 1);
  }
  bool operator==(const CTodoDates&) const = default;

 private:
  // Status + 1 in 2 bits: error 0, valid 1, invalid 2, null 3.
  static constexpr std::uint16_t kAllNull = static_cast<std::uint16_t>((1u << (2 * N)) - 1);

  DATE m_values[N] = {};
  std::uint16_t m_statuses = kAllNull;
};
