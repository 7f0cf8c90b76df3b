// GUID: 128-bit identifiers, as records carry them for their UIDs and the
// data layer names its classes, interfaces and property sets.
//
// Text form (registry format): "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// 38 characters, upper-case hexadecimal, groups 8-4-4-4-12; Data1..Data3
// print as numbers, the eight Data4 bytes in order.
//
// Thread rules: all functions may be called from any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

using CLSID = GUID;
using IID = GUID;
using LPGUID = GUID*;
using LPCLSID = CLSID*;
using LPIID = IID*;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// Defines a named GUID constant in a header:
//   DEFINE_GUID(IID_Thing, 0x12345678, 0x1234, 0x5678, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78);
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

DEFINE_GUID(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
inline constexpr const GUID& CLSID_NULL = GUID_NULL;
inline constexpr const GUID& IID_NULL = GUID_NULL;

// A fresh random (version 4) GUID from the kernel's random source. On failure
// the error as an HRESULT, and *pguid is left as it was.
HRESULT CoCreateGuid(GUID* pguid);

// Writes the 38-character text form and its NUL into lpsz; returns the units
// written including the NUL (39), or 0 when cchMax is below 39.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

// Read the text form (hex digits in either case, braces required, nothing
// after the closing brace). Malformed text gives CO_E_CLASSSTRING
// (CLSIDFromString) or E_INVALIDARG (IIDFromString); the output is then
// left as it was.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
