// BSTR: the platform's owned, length-prefixed UTF-16 string.
//
// Layout: a 32-bit byte count sits just before the pointer the caller holds,
// and one NUL unit follows the text, so a BSTR can be read as a plain
// NUL-terminated string while still carrying embedded NULs and odd byte
// lengths. A null BSTR reads as the empty string (length 0). Each BSTR is
// owned by exactly one holder, which frees it with SysFreeString.
//
// Thread rules: every function is safe to call from any thread; a single
// BSTR must not be changed by two threads at once.
#pragma once

#include "platform/base/Types.h"

// A copy of the NUL-terminated text; null for a null text or when out of memory.
BSTR SysAllocString(const OLECHAR* psz);
// `cch` units copied from `psz`; with a null `psz` the units are zeroed.
BSTR SysAllocStringLen(const OLECHAR* psz, UINT cch);
// `len` bytes copied from `psz` (zeroed when null) followed by a NUL unit.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
void SysFreeString(BSTR bstr);

// Length in units (bytes / 2, rounded down) and in bytes; 0 for a null BSTR.
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

// Replace *pbstr with a new copy of `psz` (which may point into *pbstr).
// TRUE on success; FALSE leaves *pbstr as it was.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch);

// CBstr: the one holder of a BSTR, which it frees when it goes. It adopts a
// BSTR handed to it (a "new text" result) and hands its text on with Detach
// where an interface takes a BSTR over; Out() receives a BSTR out-parameter.
// Moves; never copies by accident (Copy makes a new text).
class CBstr {
 public:
  CBstr() = default;
  explicit CBstr(BSTR owned) : m_bstr(owned) {}
  CBstr(CBstr&& other) noexcept : m_bstr(other.Detach()) {}
  CBstr& operator=(CBstr&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  ~CBstr() { SysFreeString(m_bstr); }

  // A new text copied from `text` (null stays null).
  static CBstr Copy(const OLECHAR* text) { return CBstr(text != nullptr ? SysAllocString(text) : nullptr); }

  BSTR Get() const { return m_bstr; }
  // The text, "" for a null BSTR.
  const OLECHAR* Text() const { return m_bstr != nullptr ? m_bstr : u""; }
  bool IsNull() const { return m_bstr == nullptr; }
  bool IsEmpty() const { return m_bstr == nullptr || m_bstr[0] == 0; }
  UINT Length() const { return SysStringLen(m_bstr); }

  // Gives the text up to the caller, who frees it.
  BSTR Detach() {
    BSTR bstr = m_bstr;
    m_bstr = nullptr;
    return bstr;
  }
  // Frees the text held and takes `owned` instead.
  void Reset(BSTR owned = nullptr) {
    if (owned == m_bstr) return;
    SysFreeString(m_bstr);
    m_bstr = owned;
  }
  // Frees the text held; the address for a call that hands out a new BSTR.
  BSTR* Out() {
    Reset();
    return &m_bstr;
  }

 private:
  BSTR m_bstr = nullptr;
};
