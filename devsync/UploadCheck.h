// CUploadCheck: follows an upload stream packet by packet, as the object
// handler receives it, and says as early as it can when the bytes are not an
// upload, so that junk is refused at the packet where it starts and nothing
// of a refused upload reaches a data file.
//
// An upload is UTF-16 little-endian text (a leading byte-order mark allowed,
// no zero unit, surrogates in pairs, no line longer than the dataset reader
// reads) of at most kMaxUploadBytes. Its first
// section is "mappings", whose rows all lie in the first packet (that is the
// only packet the mappings are read from); every later section is one of the
// modification dataset's. It ends on a whole line: a stream cut inside a
// record is not an upload.
//
// Thread rules: one object per transfer, used by one thread at a time.
#pragma once

#include "platform/base/Types.h"

#include <string>

class CUploadCheck {
 public:
  // A first sync of a large data file stays far below this.
  static constexpr ULONGLONG kMaxUploadBytes = 256ULL << 20;

  explicit CUploadCheck(ULONGLONG maxBytes = kMaxUploadBytes) : m_maxBytes(maxBytes) {}

  // Takes the next packet. FALSE, with the reason for the log, when the
  // stream so far cannot be an upload; the object then stays refused.
  BOOL AddPacket(const BYTE* data, DWORD length, LPCTSTR* reason);
  // After the last packet: TRUE when the stream ends on a whole record.
  BOOL IsComplete(LPCTSTR* reason) const;

  ULONGLONG GetTotalBytes() const { return m_total; }

 private:
  enum class Section { kNone, kMappings, kDataset };
  // A section line whose name is longer than this names no section of ours.
  static constexpr size_t kMaxLineHead = 64;

  BOOL AddUnit(char16_t unit);
  BOOL EndLine();
  BOOL Refuse(LPCTSTR reason);

  ULONGLONG m_maxBytes;
  ULONGLONG m_total = 0;
  bool m_bRefused = false;
  bool m_bFirstPacket = true;
  bool m_bStarted = false;  // a byte-order mark may come first
  bool m_bOddByte = false;
  BYTE m_oddByte = 0;
  char16_t m_highSurrogate = 0;
  Section m_section = Section::kNone;
  // The line being read: its length, its head and its last unit.
  size_t m_lineLength = 0;
  std::u16string m_lineHead;
  char16_t m_lastUnit = 0;
  LPCTSTR m_reason = nullptr;
};
