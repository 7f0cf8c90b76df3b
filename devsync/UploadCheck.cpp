/*
 * Checks an upload as a state machine that stores only the start of the current line, not the
 * stream. AddPacket joins bytes into UTF-16 units, AddUnit checks each unit and gathers the line,
 * and EndLine moves the section from none to mappings to dataset. A unit, a surrogate pair or a
 * line may be split between packets, because the unfinished part stays in members. The first
 * refusal sticks, so packets must come in stream order, with IsComplete asked after the last.
 */
#include "devsync/UploadCheck.h"

#include "devsync/DatasetCheck.h"
#include "exchange/CsvLine.h"
#include "platform/base/Utf.h"

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kSwappedByteOrderMark = 0xFFFE;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }


}  // namespace

BOOL CUploadCheck::Refuse(LPCTSTR reason) {
  m_bRefused = true;
  m_reason = reason;
  return FALSE;
}

BOOL CUploadCheck::AddPacket(const BYTE* data, DWORD length, LPCTSTR* reason) {
  if (!m_bRefused) {
    // m_total never passes m_maxBytes, so the subtraction cannot wrap below zero. With a limit of
    // 10 and 8 bytes taken, a packet of 3 is refused before its bytes are looked at.
    if (length > m_maxBytes - m_total) {
      Refuse(u"The upload is larger than one upload may be.");
    } else {
      m_total += length;
      for (DWORD i = 0; i < length && !m_bRefused; ++i) {
        // The low byte waits in m_oddByte for the high byte, even into the next packet: 0x5B, then
        // 0x00, makes 0x005B, a '['.
        if (!m_bOddByte) {
          m_oddByte = data[i];
          m_bOddByte = true;
          continue;
        }
        m_bOddByte = false;
        AddUnit(static_cast<char16_t>(m_oddByte | (data[i] << 8)));
      }
    }
    if (!m_bRefused && m_bFirstPacket) {
      // The mappings are read from the first packet alone: it must hold the
      // whole table, or end where a section line may begin.
      if (m_section == Section::kNone) {
        // The section changes only when its line ends, so an empty first packet is refused here
        // too.
        Refuse(u"The first packet does not hold the mappings table.");
      } else if (m_section == Section::kMappings && m_lineLength > 0 && m_lineHead[0] != u'[') {
        Refuse(u"The mappings table does not end within the first packet.");
      }
      m_bFirstPacket = false;
    }
  }
  if (m_bRefused && reason != nullptr) *reason = m_reason;
  return m_bRefused ? FALSE : TRUE;
}

BOOL CUploadCheck::AddUnit(char16_t unit) {
  if (!m_bStarted) {
    m_bStarted = true;
    if (unit == kByteOrderMark || unit == kSwappedByteOrderMark) return TRUE;
  }
  if (m_highSurrogate != 0) {
    if (!IsLowSurrogate(unit)) return Refuse(u"The upload is not UTF-16 text.");
    m_highSurrogate = 0;
  } else if (IsHighSurrogate(unit)) {
    m_highSurrogate = unit;
  } else if (IsLowSurrogate(unit) || unit == 0) {
    return Refuse(u"The upload is not UTF-16 text.");
  } else if (unit == u'\r' || unit == u'\n') {
    // CR LF ends the line at the CR; the LF then ends an empty line, which EndLine ignores.
    return EndLine();
  }
  // The dataset reader refuses a longer line; it is refused here, before it is stored.
  if (++m_lineLength > kMaxCsvLineLength) {
    return Refuse(u"A line of the upload is longer than a dataset line may be.");
  }
  if (m_lineHead.size() < kMaxLineHead) m_lineHead.push_back(unit);
  m_lastUnit = unit;
  return TRUE;
}

BOOL CUploadCheck::EndLine() {
  if (m_lineLength == 0) return TRUE;  // empty lines carry nothing
  std::u16string_view name;
  const bool sectionLine =
      m_lineLength <= kMaxLineHead && m_lastUnit == u']' && GetSectionName(m_lineHead, &name);
  // A bracketed line too long for m_lineHead must still count as a section line, or it would pass
  // as a table row.
  const bool longSectionLine = m_lineLength > kMaxLineHead && m_lineHead[0] == u'[' && m_lastUnit == u']';
  m_lineLength = 0;
  m_lineHead.clear();
  m_lastUnit = 0;
  switch (m_section) {
    case Section::kNone:
      if (!sectionLine || platform::CompareNoCase(name, u"mappings") != 0) return Refuse(u"The first section is not the mappings table.");
      m_section = Section::kMappings;
      return TRUE;
    case Section::kMappings:
    case Section::kDataset:
      if (sectionLine || longSectionLine) {
        if (!sectionLine || !IsDatasetSection(name)) return Refuse(u"The upload holds a section no dataset has.");
        m_section = Section::kDataset;
      } else if (m_section == Section::kMappings && !m_bFirstPacket) {
        // AddPacket clears m_bFirstPacket after the packet's last unit, so a mappings row that
        // ends in a later packet lands here.
        return Refuse(u"The mappings table does not end within the first packet.");
      }
      return TRUE;
  }
  return TRUE;
}

BOOL CUploadCheck::IsComplete(LPCTSTR* reason) const {
  LPCTSTR why = m_reason;
  if (!m_bRefused) {
    if (m_bOddByte || m_highSurrogate != 0 || m_lineLength > 0) {
      why = u"The upload ends inside a record.";
    } else if (m_section == Section::kNone) {
      why = u"The upload holds no mappings table.";
    }
  }
  if (why != nullptr && reason != nullptr) *reason = why;
  return why == nullptr ? TRUE : FALSE;
}
