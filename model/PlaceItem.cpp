/*
 * Keeps a context's open hours as a bitmap of quarter-hours, owns or merely refers to its relation
 * links, and turns the whole into a byte record and back. The queries about opening times treat a
 * missing bitmap as open before they look at anything else. ToByteArray, FromByteArray and
 * GetByteSize describe one layout and must change together. Reading gathers all values in locals
 * and changes the context only once the whole record has been read.
 */
#include "model/PlaceItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/LinkRecord.h"
#include "model/RecordLog.h"
#include "model/Uid.h"
#include "platform/base/Clock.h"
#include "platform/base/SystemTime.h"

#include <algorithm>
#include <new>

namespace {

// The highest bit of a byte is its earliest quarter. Slot 133 lies in byte 133 / 8 = 16 under the
// mask 0x80 >> 5 = 0x04.
bool BitSet(const BYTE* bitmap, int slot) { return (bitmap[slot / 8] & (0x80 >> (slot % 8))) != 0; }

}  // namespace

CPlaceItem::~CPlaceItem() { DeleteRelations(); }

// The list is emptied in both cases, but the links are deleted only while AutoDelete is set. Reset
// leaves that flag alone, so it must be right before Reset, the destructor or a read from a record
// comes here.
void CPlaceItem::DeleteRelations() {
  if (m_bAutoDelete)
    for (CPlaceRelationItem* relation : m_relations) delete relation;
  m_relations.clear();
}

void CPlaceItem::Reset() {
  CDataItem::Reset();
  m_strCaption.Empty();
  m_nNoteID = -1;
  m_bHideFromTodo = FALSE;
  m_bHideFromItemProps = FALSE;
  m_pOpenHours.reset();
  m_strUID.Empty();
  m_nVer = 0;
  m_dLatitude = NO_LOCATION;
  m_dLongitude = NO_LOCATION;
  m_nRadius = -1;
  DeleteRelations();
}

CDataItem* CPlaceItem::Clone() const {
  auto* copy = new (std::nothrow) CPlaceItem();
  if (copy) CopyTo(copy);
  return copy;
}

// The target gets its own bitmap and its own clones of the links, so neither object depends on the
// other's lifetime. AutoDelete is not copied. The clones are appended, and Clone passes a new
// object whose list is still empty.
void CPlaceItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CPlaceItem*>(target);
  other->m_strCaption = m_strCaption;
  other->m_nNoteID = m_nNoteID;
  other->m_bHideFromTodo = m_bHideFromTodo ? TRUE : FALSE;
  other->m_bHideFromItemProps = m_bHideFromItemProps ? TRUE : FALSE;
  other->SetOpenHours(GetOpenHours());
  other->m_strUID = m_strUID;
  other->m_nVer = m_nVer;
  other->m_dLatitude = m_dLatitude;
  other->m_dLongitude = m_dLongitude;
  other->m_nRadius = m_nRadius;
  for (CPlaceRelationItem* relation : m_relations)
    if (relation) other->m_relations.push_back(static_cast<CPlaceRelationItem*>(relation->Clone()));
}

HRESULT CPlaceItem::GenerateUID() { return CreateUIDText(&m_strUID); }

void CPlaceItem::SetOpenHours(const BYTE* bitmap) {
  if (bitmap == nullptr) {
    m_pOpenHours.reset();
    return;
  }
  // The copy is complete before the old bitmap is released, so the pointer from GetOpenHours of
  // this same object may be passed in.
  auto copy = std::make_unique<std::array<BYTE, OPEN_HOURS_BYTES>>();
  std::copy(bitmap, bitmap + OPEN_HOURS_BYTES, copy->begin());
  m_pOpenHours = std::move(copy);
}

void CPlaceItem::SetNoOpenHours() {
  m_pOpenHours = std::make_unique<std::array<BYTE, OPEN_HOURS_BYTES>>();
  m_pOpenHours->fill(0);
}

void CPlaceItem::SetAllOpenHours() {
  m_pOpenHours = std::make_unique<std::array<BYTE, OPEN_HOURS_BYTES>>();
  m_pOpenHours->fill(0xFF);
}

void CPlaceItem::GetOpenHoursArray(int values[OPEN_HOURS_SLOTS]) const {
  for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot)
    values[slot] = m_pOpenHours && !BitSet(m_pOpenHours->data(), slot) ? 1 : 0;
}

// The result is a bitmap even when every value is 0, so a context without one that goes through
// GetOpenHoursArray and back here ends with all bits set and HasOpenHours true.
void CPlaceItem::SetOpenHoursArray(const int values[OPEN_HOURS_SLOTS]) {
  auto bitmap = std::make_unique<std::array<BYTE, OPEN_HOURS_BYTES>>();
  bitmap->fill(0);
  for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot)
    if (values[slot] == 0) (*bitmap)[slot / 8] |= static_cast<BYTE>(0x80 >> (slot % 8));
  m_pOpenHours = std::move(bitmap);
}

// A byte covers two hours, so comparing the 84 bytes with the first one finds a uniform week
// without testing 672 slots.
int CPlaceItem::GetOpenHoursState() const {
  if (!m_pOpenHours) return 1;
  const BYTE first = (*m_pOpenHours)[0];
  for (BYTE b : *m_pOpenHours)
    if (b != first) return 0;
  return first == 0xFF ? 1 : -1;
}

BOOL CPlaceItem::IsOpenAt(DATE date) const {
  if (!m_pOpenHours) return TRUE;
  platform::DateParts parts;
  if (!platform::OleDateToParts(date, &parts)) return FALSE;
  // dayOfWeek counts from 1 for Sunday, hence the minus one. Monday 9:20 gives 1 x 96 + 9 x 4 + 20
  // / 15 = 133.
  const int slot = (parts.dayOfWeek - 1) * 96 + parts.hour * 4 + parts.minute / 15;
  return BitSet(m_pOpenHours->data(), slot) ? TRUE : FALSE;
}

// Uses local time, as the open hours carry no time zone. With a bitmap, a time that cannot be
// converted counts as closed.
BOOL CPlaceItem::IsOpenNow() const {
  if (!m_pOpenHours) return TRUE;
  SYSTEMTIME now;
  GetLocalTime(&now);
  DATE date;
  if (!SystemTimeToVariantTime(&now, &date)) return FALSE;
  return IsOpenAt(date);
}

BOOL CPlaceItem::IsOpenOnDay(int day) const {
  if (!m_pOpenHours) return TRUE;
  if (day < 0 || day > 6) return FALSE;
  // A day's 96 quarters fill exactly 12 bytes, so whole bytes can be tested: Monday (1) is bytes
  // 12 to 23.
  for (int i = 0; i < 12; ++i)
    if ((*m_pOpenHours)[static_cast<size_t>(day * 12 + i)] != 0) return TRUE;
  return FALSE;
}

CPlaceRelationItem* CPlaceItem::GetRelationAt(int index) const {
  return index >= 0 && index < GetRelationCount() ? m_relations[static_cast<size_t>(index)] : nullptr;
}

void CPlaceItem::RemoveRelation(CPlaceRelationItem* relation) {
  auto it = std::find(m_relations.begin(), m_relations.end(), relation);
  if (it != m_relations.end()) m_relations.erase(it);
}

// Both IDs must match, whereas FindRelationIndex takes the first link with the context ID alone.
// Null entries are passed over in both.
CPlaceRelationItem* CPlaceItem::FindRelation(LONG placeId, LONG parentPlaceId) const {
  for (CPlaceRelationItem* relation : m_relations)
    if (relation && relation->GetPlaceID() == placeId && relation->GetParentPlaceID() == parentPlaceId)
      return relation;
  return nullptr;
}

int CPlaceItem::FindRelationIndex(LONG placeId) const {
  for (int i = 0; i < GetRelationCount(); ++i)
    if (m_relations[static_cast<size_t>(i)] && m_relations[static_cast<size_t>(i)]->GetPlaceID() == placeId)
      return i;
  return -1;
}

// Deletes the link whatever AutoDelete says, so links owned elsewhere must go through
// RemoveRelation. An index out of range does nothing.
void CPlaceItem::DeleteRelationAt(int index) {
  if (index < 0 || index >= GetRelationCount()) return;
  delete m_relations[static_cast<size_t>(index)];
  m_relations.erase(m_relations.begin() + index);
}

DWORD CPlaceItem::GetByteSize() const {
  DWORD relations = 0;
  for (CPlaceRelationItem* relation : m_relations)
    if (relation) ++relations;
  // The 28 stands for 56 fixed bytes: eight 4-byte words, the version, and the two string lengths
  // among them, plus three 8-byte values. A caption of 4 units and a UID of 36, without hours or
  // relations, take 2 x 68 = 136 bytes.
  return 2 * (DWORD)(m_strCaption.GetLength() + m_strUID.GetLength() + 28) +
         (m_pOpenHours ? OPEN_HOURS_BYTES : 0) + kLinkRecordSize * relations;
}

// The writer is given no end, so the buffer must hold GetByteSize() bytes.
BYTE* CPlaceItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CPlaceItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer), (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(2);
  writer.WriteString(m_strCaption);
  writer.WriteU32(static_cast<DWORD>(m_bHideFromTodo));
  writer.WriteU32(static_cast<DWORD>(m_bHideFromItemProps));
  writer.WriteU32(m_pOpenHours ? 1 : 0);
  if (m_pOpenHours) writer.WriteBytes(m_pOpenHours->data(), OPEN_HOURS_BYTES);
  writer.WriteString(m_strUID);
  writer.WriteI64(m_nVer);
  // The count stands before the records, so null entries must be left out here just as the loop
  // below skips them, or a reader would expect records that never come.
  DWORD relations = 0;
  for (CPlaceRelationItem* relation : m_relations)
    if (relation) ++relations;
  writer.WriteU32(relations);
  for (int i = 0; i < GetRelationCount(); ++i) {
    const CPlaceRelationItem* relation = m_relations[static_cast<size_t>(i)];
    if (relation == nullptr) continue;
    RECORD_LOG_WRITE(_T("Writing place %i. pResult: 0x%.8x, len: %i"), i, RECORD_PTR(writer.GetPos()),
                     (int)(writer.GetPos() - buffer));
    writer.SetPos(relation->ToByteArray(writer.GetPos()));
  }
  writer.WriteDouble(m_dLatitude);
  writer.WriteDouble(m_dLongitude);
  writer.WriteI32(m_nRadius);
  RECORD_LOG_LEAVE(_T("CPlaceItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  return writer.GetPos();
}

const BYTE* CPlaceItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CPlaceItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  if (reader.ReadVersion(&version, 2) && version != 0) {
    CString caption, uid;
    DWORD hideTodo, hideProps, hasHours, count;
    std::vector<BYTE> hours;
    LONGLONG ver;
    reader.ReadString(&caption);
    reader.ReadU32(&hideTodo);
    reader.ReadU32(&hideProps);
    reader.ReadU32(&hasHours);
    // The bitmap is present only with the flag. Reading it regardless would take the UID's bytes
    // for hours.
    if (hasHours) reader.ReadBytes(&hours, OPEN_HOURS_BYTES);
    reader.ReadString(&uid);
    reader.ReadI64(&ver);
    reader.ReadCount(&count, 4);  // a relation record takes at least its version word
    std::vector<std::unique_ptr<CPlaceRelationItem>> relations;
    for (DWORD i = 0; i < count && !reader.IsFailed(); ++i) {
      auto relation = std::make_unique<CPlaceRelationItem>();
      if (reader.SkipTo(relation->FromByteArray(reader.GetPos(), reader.GetEnd())))
        relations.push_back(std::move(relation));
    }
    // Version 1 ends after the relations, so these start from the present values, which then stay
    // as they are.
    double latitude = m_dLatitude, longitude = m_dLongitude;
    LONG radius = m_nRadius;
    if (version > 1) {
      reader.ReadDouble(&latitude);
      reader.ReadDouble(&longitude);
      reader.ReadI32(&radius);
    }
    if (!reader.IsFailed()) {
      m_strCaption = caption;
      // Flags read as 0 or 1, as a copy makes them.
      m_bHideFromTodo = hideTodo != 0 ? TRUE : FALSE;
      m_bHideFromItemProps = hideProps != 0 ? TRUE : FALSE;
      SetOpenHours(hasHours ? hours.data() : nullptr);
      m_strUID = uid;
      if (m_strUID.IsEmpty()) GenerateUID();
      m_nVer = ver;
      // The old links go only now that the new ones are complete. Until release, the unique
      // pointers free the links already read if a later part fails.
      DeleteRelations();
      for (auto& relation : relations) m_relations.push_back(relation.release());
      m_dLatitude = latitude;
      m_dLongitude = longitude;
      m_nRadius = radius;
    }
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CPlaceItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
