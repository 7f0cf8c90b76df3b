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
