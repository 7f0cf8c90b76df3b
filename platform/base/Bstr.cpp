/*
 * Implements BSTRs as malloc blocks holding a 32-bit byte count, the text and a closing NUL unit,
 * with the BSTR pointing at the text. Allocation goes through one helper; freeing and measuring
 * step back over the count, so they need a pointer made here or null.
 */
#include "platform/base/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// The byte count must fit the 32-bit prefix with room for the NUL unit.
constexpr std::size_t kMaxBytes = 0x7FFFFFF0u;

// Room for the prefix, `bytes` of text and a NUL unit (two zero bytes).
BSTR Allocate(const void* data, std::size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  // "ab" takes 4 + 4 + 2 = 10 bytes, and its prefix holds 4.
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const std::uint32_t count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &count, kPrefix);
  unsigned char* text = block + kPrefix;
  if (data)
    std::memcpy(text, data, bytes);
  else
    std::memset(text, 0, bytes);
  // Written as single bytes, since SysAllocStringByteLen may pass an odd length.
  text[bytes] = 0;
  text[bytes + 1] = 0;
  return reinterpret_cast<BSTR>(text);
}

std::size_t UnitCount(const OLECHAR* psz) {
  std::size_t n = 0;
  while (psz[n]) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
  // Null stays null, while an empty string gets a block of its own.
  if (!psz) return nullptr;
  return Allocate(psz, UnitCount(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT cch) {
  return Allocate(psz, static_cast<std::size_t>(cch) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return Allocate(psz, len); }

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<unsigned char*>(bstr) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  std::uint32_t count;
  std::memcpy(&count, reinterpret_cast<const unsigned char*>(bstr) - kPrefix, kPrefix);
  return count;
}

// An odd last byte is dropped: 5 bytes count as 2 units.
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
  if (!pbstr) return FALSE;
  // Copy before freeing: `psz` may point into the old string.
  BSTR fresh = SysAllocStringLen(psz, cch);
  // On failure the old string stays valid.
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  if (!psz) {
    SysFreeString(*pbstr);
    *pbstr = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(UnitCount(psz)));
}
