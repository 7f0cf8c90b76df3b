/*
 * Creates random GUIDs and converts GUIDs to and from their 38-character text form. Both string
 * readers share ParseGuid, which checks the whole shape before it decodes a digit, and they differ
 * only in the error they return for bad text. Outputs are written only once a result is complete.
 */
#include "platform/base/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace {

// 32 hex digits, 4 hyphens and 2 braces; the closing NUL is not counted.
constexpr int kTextUnits = 38;

// Hex digit value, or -1.
int HexValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reads `digits` hex digits at `text`; false when any is not a digit.
bool ReadHex(const OLECHAR* text, int digits, std::uint32_t* value) {
  std::uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = HexValue(text[i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

bool ParseGuid(LPCOLESTR text, GUID* out) {
  if (!text) return false;
  // Check the shape first; this also stops at a NUL before any read past it.
  for (int i = 0; i < kTextUnits; ++i) {
    const OLECHAR c = text[i];
    const bool ok = i == 0                                          ? c == u'{'
                    : i == 37                                       ? c == u'}'
                    : (i == 9 || i == 14 || i == 19 || i == 24)     ? c == u'-'
                                                                    : HexValue(c) >= 0;
    if (!ok) return false;
  }
  // Text that goes on after the closing brace is refused.
  if (text[kTextUnits] != u'\0') return false;

  GUID g{};
  std::uint32_t v = 0;  // the shape check above makes every read succeed
  ReadHex(text + 1, 8, &v);
  g.Data1 = v;
  ReadHex(text + 10, 4, &v);
  g.Data2 = static_cast<WORD>(v);
  ReadHex(text + 15, 4, &v);
  g.Data3 = static_cast<WORD>(v);
  // Offsets of the Data4 byte pairs: 20 and 22 form the fourth group, the hyphen at 24 is skipped,
  // and six pairs follow from 25.
  static constexpr int kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    ReadHex(text + kByteAt[i], 2, &v);
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *out = g;
  return true;
}

}  // namespace

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues until all 16 are in.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  GUID g;
  std::memcpy(&g.Data1, bytes, 4);
  std::memcpy(&g.Data2, bytes + 4, 2);
  std::memcpy(&g.Data3, bytes + 6, 2);
  std::memcpy(g.Data4, bytes + 8, 8);
  // Version 4 (random) in the top nibble of Data3, variant bits 10 in Data4[0].
  g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);
  // Keeps the low six bits and forces the top two to 10: 0xFF becomes 0xBF and 0x00 becomes 0x80,
  // so the fourth group starts with 8, 9, A or B.
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
  *pguid = g;
  return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < kTextUnits + 1) return 0;
  static constexpr char kHex[] = "0123456789ABCDEF";
  OLECHAR* p = lpsz;
  // Writes the highest digit first with leading zeros: 0x1F in 4 digits gives "001F".
  auto put = [&p](std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *p++ = static_cast<OLECHAR>(kHex[(value >> shift) & 0xF]);
  };
  *p++ = u'{';
  put(rguid.Data1, 8);
  *p++ = u'-';
  put(rguid.Data2, 4);
  *p++ = u'-';
  put(rguid.Data3, 4);
  *p++ = u'-';
  put(rguid.Data4[0], 2);
  put(rguid.Data4[1], 2);
  *p++ = u'-';
  for (int i = 2; i < 8; ++i) put(rguid.Data4[i], 2);
  *p++ = u'}';
  *p = u'\0';
  return kTextUnits + 1;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  return ParseGuid(lpsz, pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  return ParseGuid(lpsz, lpiid) ? S_OK : E_INVALIDARG;
}
