/*
 * Holds the state of one reminder and moves it between memory, a flat byte record and the device's
 * notification settings. ToByteArray and FromByteArray mirror each other field by field, and
 * GetByteSize gives the length they work with, so a change to the record has to be made in all
 * three. Loading fills a temporary item and hands it over through CopyTo, which Clone also uses; a
 * field left out of CopyTo would therefore be lost both on cloning and on loading.
 * LoadSystemAlertDefaults stands apart and touches only the sound and vibration bits and the PPC
 * audio path.
 */
#include "model/ReminderItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/RecordLog.h"
#include "platform/system/Registry.h"

#include <algorithm>
#include <new>

// The constructor runs this too, so a new item and a reset one start alike. The alert action
// restarts at 1, not 0.
void CReminderItem::Reset() {
  CDataItem::Reset();
  m_nTodoItemID = 0;
  m_dReminderDateTime = 0.0;
  m_dNextAlertDateTime = 0.0;
  m_bIsAutoAlertEnabled = FALSE;
  m_dAutoAlertDelta = 0.0;
  m_bLimitAutoAlertCount = FALSE;
  m_nMaxAutoAlertCount = 0;
  m_nAutoAlertIndex = 0;
  m_eReminderState = REMINDER_STATE_OFF;
  m_dwAlertAction = 1;
  m_strEmail.Empty();
  m_strAppPath.Empty();
  m_strAudioFile.Empty();
  m_strPPCAudioFile.Empty();
}

// Returns null when the item cannot be allocated; otherwise the caller owns the copy.
CDataItem* CReminderItem::Clone() const {
  auto* copy = new (std::nothrow) CReminderItem();
  if (copy) CopyTo(copy);
  return copy;
}

// The target must really be a CReminderItem, since the cast is not checked.
void CReminderItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CReminderItem*>(target);
  other->m_nTodoItemID = m_nTodoItemID;
  other->m_dReminderDateTime = m_dReminderDateTime;
  other->m_dNextAlertDateTime = m_dNextAlertDateTime;
  other->m_bIsAutoAlertEnabled = m_bIsAutoAlertEnabled;
  other->m_dAutoAlertDelta = m_dAutoAlertDelta;
  other->m_bLimitAutoAlertCount = m_bLimitAutoAlertCount;
  other->m_nMaxAutoAlertCount = m_nMaxAutoAlertCount;
  other->m_nAutoAlertIndex = m_nAutoAlertIndex;
  other->m_eReminderState = m_eReminderState;
  other->m_dwAlertAction = m_dwAlertAction;
  other->m_strEmail = m_strEmail;
  other->m_strAppPath = m_strAppPath;
  other->m_strAudioFile = m_strAudioFile;
  other->m_strPPCAudioFile = m_strPPCAudioFile;
}

// 56 bytes of fixed fields plus a 4-byte prefix for each of the four texts make 72; each text unit
// adds 2. An e-mail of 3 units with the other texts empty gives 78.
DWORD CReminderItem::GetByteSize() const {
  return 72 + 2 * (DWORD)(m_strEmail.GetLength() + m_strAppPath.GetLength() + m_strAudioFile.GetLength() +
                          m_strPPCAudioFile.GetLength());
}

// Returns the position just past the record, or null for a null buffer. The writer is given no
// end, so the buffer must have room for GetByteSize() bytes.
BYTE* CReminderItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CReminderItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer),
                   (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  // Logs the offset at which the next field starts.
  auto at = [&](LPCTSTR name) { RECORD_LOG_WRITE(_T("%s: %i"), name, (int)(writer.GetPos() - buffer)); };
  writer.WriteU32(1);
  at(_T("m_nTodoItemID"));
  writer.WriteI32(m_nTodoItemID);
  at(_T("m_dReminderDateTime"));
  writer.WriteDouble(m_dReminderDateTime);
  at(_T("m_dNextAlertDateTime"));
  writer.WriteDouble(m_dNextAlertDateTime);
  at(_T("m_bIsAutoAlertEnabled"));
  writer.WriteU32(static_cast<DWORD>(m_bIsAutoAlertEnabled));
  at(_T("m_dAutoAlertDelta"));
  writer.WriteDouble(m_dAutoAlertDelta);
  at(_T("m_bLimitAutoAlertCount"));
  writer.WriteU32(static_cast<DWORD>(m_bLimitAutoAlertCount));
  at(_T("m_nMaxAutoAlertCount"));
  writer.WriteI32(m_nMaxAutoAlertCount);
  at(_T("m_nAutoAlertIndex"));
  writer.WriteI32(m_nAutoAlertIndex);
  at(_T("m_eReminderState"));
  writer.WriteI32(m_eReminderState);
  at(_T("m_dwAlertAction"));
  writer.WriteU32(m_dwAlertAction);
  at(_T("Email"));
  writer.WriteString(m_strEmail);
  at(_T("AppPath"));
  writer.WriteString(m_strAppPath);
  at(_T("AudioFile"));
  writer.WriteString(m_strAudioFile);
  at(_T("PPCAudioFile"));
  writer.WriteString(m_strPPCAudioFile);
  RECORD_LOG_LEAVE(_T("CReminderItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  return writer.GetPos();
}

// Returns the position after the record, or null when reading failed. A version of 0 skips the
// fields and leaves the item as it was.
const BYTE* CReminderItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CReminderItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  if (reader.ReadVersion(&version, 1) && version != 0) {
    // Reading into a separate item keeps this one unchanged when the record breaks off halfway.
    CReminderItem read;
    DWORD autoAlert, limit;
    reader.ReadI32(&read.m_nTodoItemID);
    reader.ReadDouble(&read.m_dReminderDateTime);
    reader.ReadDouble(&read.m_dNextAlertDateTime);
    reader.ReadU32(&autoAlert);
    reader.ReadDouble(&read.m_dAutoAlertDelta);
    reader.ReadU32(&limit);
    reader.ReadI32(&read.m_nMaxAutoAlertCount);
    reader.ReadI32(&read.m_nAutoAlertIndex);
    reader.ReadI32(&read.m_eReminderState);
    reader.ReadU32(&read.m_dwAlertAction);
    reader.ReadString(&read.m_strEmail);
    reader.ReadString(&read.m_strAppPath);
    reader.ReadString(&read.m_strAudioFile);
    reader.ReadString(&read.m_strPPCAudioFile);
    // The reads above are not checked one by one; this single test covers them all, and the two
    // flags are used only after it.
    if (!reader.IsFailed()) {
      read.m_bIsAutoAlertEnabled = static_cast<BOOL>(autoAlert);
      read.m_bLimitAutoAlertCount = static_cast<BOOL>(limit);
      // Only the record's fields change: the ID and state flags stay.
      const LONG id = GetID();
      const BOOL deleted = IsDeleted();
      const BOOL dirty = IsDirty();
      read.CopyTo(this);
      SetID(id);
      SetDeleted(deleted);
      SetDirty(dirty);
    }
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CReminderItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}

namespace {

constexpr LPCTSTR kNotificationKey = u"ControlPanel\\Notifications\\{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}";
constexpr LPCTSTR kRemindersKey = u"ControlPanel\\Notifications\\Reminders";
constexpr DWORD kOptionVibrate = 0x2;
constexpr DWORD kOptionSound = 0x1;
constexpr DWORD kMaxWaveBytes = 520;

}  // namespace

void CReminderItem::LoadSystemAlertDefaults() {
  // Other action bits survive: 0x30001 becomes 0x1.
  m_dwAlertAction &= ~(ALERT_ACTION_SOUND | ALERT_ACTION_VIBRATE);
  HKEY key = nullptr;
  // The second key is tried only when the first does not open. With neither, the reminder vibrates
  // and the audio path stays as it was.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kNotificationKey, 0, KEY_READ, &key) != ERROR_SUCCESS &&
      RegOpenKeyEx(HKEY_CURRENT_USER, kRemindersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    m_dwAlertAction |= ALERT_ACTION_VIBRATE;
    return;
  }
  DWORD options = 0;
  DWORD size = sizeof options;
  // A value that is missing or not exactly four bytes long counts as no options, leaving both bits
  // off.
  if (RegQueryValueEx(key, u"Options", nullptr, nullptr, reinterpret_cast<BYTE*>(&options), &size) ==
          ERROR_SUCCESS &&
      size == sizeof options) {
    if (options & kOptionVibrate) m_dwAlertAction |= ALERT_ACTION_VIBRATE;
    if (options & kOptionSound) {
      // At most 520 bytes, and terminated here whatever the value holds.
      TCHAR wave[kMaxWaveBytes / sizeof(TCHAR) + 1] = {};
      // The size is in bytes, not characters. A longer value makes the query fail, so sound stays
      // off.
      DWORD waveSize = kMaxWaveBytes;
      if (RegQueryValueEx(key, u"Wave", nullptr, nullptr, reinterpret_cast<BYTE*>(wave), &waveSize) ==
              ERROR_SUCCESS &&
          waveSize != 0) {
        // The array has one element more than 520 bytes fill, so even a full value ends inside it
        // at index 260; 10 bytes end at index 5.
        wave[std::min<DWORD>(waveSize, kMaxWaveBytes) / sizeof(TCHAR)] = 0;
        // Sound is turned on only together with a wave value that was read, never by the option
        // bit alone.
        m_dwAlertAction |= ALERT_ACTION_SOUND;
        m_strPPCAudioFile = wave;
      }
    }
  }
  RegCloseKey(key);
}
