/*
 * Turns bytes into Base64 text and back, keeping no state between calls. A caller first passes a
 * null output to learn the size, then calls again with a buffer. outLength is written but not
 * read, so the buffer must already have the reported size. DecodeValue mirrors the order of
 * kAlphabet; a change to one needs the other changed too.
 */
#include "model/Base64.h"

#include "platform/base/HResult.h"

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr DWORD kLineLength = 64;

int DecodeValue(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

DWORD Base64Encode(const BYTE* data, DWORD length, LPTSTR out, DWORD* outLength, BOOL noLineBreaks) {
  const DWORD chars = 4 * ((length + 2) / 3);
  DWORD breaks = 0;
  // 50 bytes give 68 characters on two lines, so 68 + 4 + 1 = 73 in all. Empty input still counts
  // one break, because the closing CR LF is written regardless.
  if (!noLineBreaks) breaks = chars == 0 ? 1 : (chars + kLineLength - 1) / kLineLength;
  const DWORD total = chars + 2 * breaks + 1;
  if (out == nullptr) {
    if (outLength) *outLength = total;
    return 0;
  }
  DWORD pos = 0;
  DWORD written = 0;  // characters of data written so far
  for (DWORD i = 0; i < length; i += 3) {
    // The break goes in front of the next group, so exactly 64 characters get just the closing CR
    // LF and not two.
    if (!noLineBreaks && written > 0 && written % kLineLength == 0) {
      out[pos++] = u'\r';
      out[pos++] = u'\n';
    }
    const DWORD left = length - i;
    // Missing bytes count as zero bits: the single byte 0x4D gives the values 19 and 16, written
    // as "TQ==".
    const DWORD bits = static_cast<DWORD>(data[i]) << 16 | (left > 1 ? static_cast<DWORD>(data[i + 1]) << 8 : 0) |
                       (left > 2 ? data[i + 2] : 0);
    out[pos++] = kAlphabet[(bits >> 18) & 63];
    out[pos++] = kAlphabet[(bits >> 12) & 63];
    out[pos++] = left > 1 ? kAlphabet[(bits >> 6) & 63] : u'=';
    out[pos++] = left > 2 ? kAlphabet[bits & 63] : u'=';
    written += 4;
  }
  if (!noLineBreaks) {
    out[pos++] = u'\r';
    out[pos++] = u'\n';
  }
  out[pos++] = 0;
  if (outLength) *outLength = pos;
  return 0;
}

DWORD Base64Decode(LPCTSTR text, DWORD length, BYTE* out, DWORD* outLength) {
  if (text == nullptr) length = 0;
  // Scan: count the data characters and find where the data ends.
  DWORD count = 0;
  DWORD end = 0;
  for (; end < length; ++end) {
    const char16_t c = text[end];
    if (DecodeValue(c) >= 0) {
      ++count;
      continue;
    }
    if (IsBlank(c)) continue;
    // "QUI=" passes with three characters, while "QUI*" is cut short and "Q=" lacks the bits for a
    // byte.
    if (count == 0 || (count % 4 != 0 && c != u'=') || count % 4 == 1) return ERROR_INVALID_DATA;
    break;  // "=" padding, or other text after whole groups: the data ends here
  }
  if (out == nullptr) {
    // An upper bound: two characters report 3 bytes, though decoding writes one and then returns
    // that exact count.
    if (outLength) *outLength = 3 * ((count + 3) / 4);
    return 0;
  }
  DWORD written = 0;
  DWORD group = 0;
  int filled = 0;
  for (DWORD i = 0; i < end; ++i) {
    const int value = DecodeValue(text[i]);
    if (value < 0) continue;
    group = group << 6 | static_cast<DWORD>(value);
    if (++filled == 4) {
      out[written++] = static_cast<BYTE>(group >> 16);
      out[written++] = static_cast<BYTE>(group >> 8);
      out[written++] = static_cast<BYTE>(group);
      group = 0;
      filled = 0;
    }
  }
  // Two characters carry 12 bits, of which the low 4 are dropped; three carry 18, of which the low
  // 2 are dropped.
  if (filled == 2) {
    out[written++] = static_cast<BYTE>(group >> 4);
  } else if (filled == 3) {
    out[written++] = static_cast<BYTE>(group >> 10);
    out[written++] = static_cast<BYTE>(group >> 2);
  }
  if (outLength) *outLength = written;
  return 0;
}
