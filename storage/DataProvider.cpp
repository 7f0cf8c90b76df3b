// The engine-independent part of CDataProvider: shared fields, typed
// properties, version stamps, backup name, resource and error texts, progress.
#include "storage/DataProvider.h"

#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/base/Printf.h"
#include "platform/base/Scanf.h"
#include "platform/base/VarConvert.h"
#include "platform/rc/Resources.h"
#include "platform/system/SpecialFolders.h"
#include "storage/MainLog.h"
#include "storage/ProgressMessages.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>

namespace {

// SysAllocString answers null for a null text, so null is turned into "" first; a null result here
// then means that the allocation failed.
BSTR NewText(LPCTSTR text) { return SysAllocString(text != nullptr ? text : u""); }

// Truncates toward zero; false when the value has no 64-bit form.
bool TruncateToInt64(double value, LONGLONG* result) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. The
  // upper bound is exclusive because 2^63 itself does not fit, while -2^63 does.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
  *result = static_cast<LONGLONG>(value);
  return true;
}

// The stored form of a date: the OLE date x 100000, truncated toward zero.
LONGLONG DateToProperty(DATE date) {
  LONGLONG value = 0;
  // Noon of day 45000, the date 45000.5, becomes 4500050000; one unit is 0.00001 day, a little
  // under a second. A date out of range, or NaN, is stored as 0.
  return TruncateToInt64(date * 100000.0, &value) ? value : 0;
}

}  // namespace

CDataProvider::CDataProvider() : m_lastErrorText(CBstr(NewText(u""))), m_bstrFilePath(NewText(u"")) {}

CDataProvider::~CDataProvider() = default;

CLastErrorText& CLastErrorText::operator=(CBstr&& text) {
  // This local carries the new text into the swap and the replaced one out of it, so the lock is
  // held for the exchange alone.
  CBstr old(std::move(text));
  {
    std::lock_guard<std::mutex> lock(m_lock);
    std::swap(old, m_text);
  }
  return *this;  // the text replaced is freed outside the lock
}

CBstr CLastErrorText::Copy() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return CBstr(NewText(m_text.Get()));
}

HRESULT CDataProvider::ReadAgainIfUnread() {
  // The file is read here only after an earlier read failed; otherwise the counter in memory is
  // used as it stands.
  if (!m_bVersionUnread) return S_OK;
  const HRESULT hr = ReloadVersionCounter();
  if (FAILED(hr)) {
    GetLog()->Error(u"The version counter still cannot be read, no stamp is handed out, hr = 0x%.8x",
                    static_cast<unsigned>(hr));
    SetLastErrorText(0, kCounterUnreadText);
  }
  return hr;
}

// With the counter at 7 the caller gets stamp 7, and 8 goes to memory and then to the file. Memory
// moves on before the write, so a failed write cannot make the next call hand out 7 again. The
// result may therefore be a failure although *version was filled.
HRESULT CDataProvider::GetNextVersion(LONGLONG* version) {
  std::lock_guard<std::mutex> lock(m_counterLock);
  const HRESULT read = ReadAgainIfUnread();
  if (FAILED(read)) return read;
  const LONGLONG stamp = m_nNextVersion;
  m_nNextVersion = stamp + 1;
  if (version != nullptr) *version = stamp;
  return SetPropertyInt64(u"NEXTVER", stamp + 1, TRUE);
}

LONGLONG CDataProvider::GetCurrentVersion() {
  // Read once into a local: this method takes no lock, and the test and the subtraction must see
  // the same value.
  const LONGLONG next = m_nNextVersion;
  return next > 0 ? next - 1 : next;
}

BSTR CDataProvider::GetPropertyString(LPCTSTR name, LPCTSTR defaultValue) {
  CBstr value;
  HRESULT hr = GetSysProperty(name, value.Out());
  // S_FALSE, a missing row, takes the default just as a failure does. A row that is there but
  // holds no value gives "" instead, whatever the default is.
  if (hr != S_OK) return NewText(defaultValue);
  if (value.IsNull()) return NewText(u"");
  return value.Detach();
}

LONG CDataProvider::GetPropertyInt(LPCTSTR name, LONG defaultValue) {
  // Asking with "" as the default makes a missing row look like an empty one, so a single test
  // covers both. The value is set back after a failed conversion, so nothing the conversion may
  // have left there gets out.
  CBstr text(GetPropertyString(name, u""));
  LONG value = defaultValue;
  if (!text.IsEmpty() && FAILED(VarI4FromStr(text.Get(), LOCALE_USER_DEFAULT, 0, &value))) value = defaultValue;
  return value;
}

LONGLONG CDataProvider::GetPropertyInt64(LPCTSTR name, LONGLONG defaultValue) {
  LONGLONG value = defaultValue;
  ReadPropertyInt64(name, defaultValue, &value);
  return value;
}

HRESULT CDataProvider::ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value) {
  *value = defaultValue;
  CBstr text;
  const HRESULT hr = GetSysProperty(name, text.Out());
  if (hr != S_OK) return hr;
  double number = 0.0;
  // The text is converted as a double and then truncated, so a stored fraction is accepted and
  // loses its decimals. Text that is no number leaves the default in place and still answers S_OK,
  // because the row itself was read.
  if (!text.IsEmpty() && SUCCEEDED(VarR8FromStr(text.Get(), LOCALE_USER_DEFAULT, 0, &number)) &&
      !TruncateToInt64(number, value)) {
    *value = defaultValue;  // too large for 64 bits: unconvertible
  }
  return S_OK;
}

// Reads numbers separated by blanks and drops repeats: "3 5 3 8" gives 3, 5, 8. Whatever follows a
// number up to the next blank is ignored, so "12,7 9" gives 12 and 9. A word that does not start
// with a number ends the walk, so "4 x 9" gives only 4.
CIntList* CDataProvider::GetPropertyIntList(LPCTSTR name) {
  CIntList* list = new CIntList;
  CBstr text(GetPropertyString(name, u""));
  LPCTSTR p = text.Text();
  while (*p != 0) {
    LONG value = 0;
    int consumed = 0;
    // %n reports how many characters were used and is not counted in the result, so one converted
    // number answers 1.
    if (swscanf(p, u"%d%n", &value, &consumed) != 1) break;
    if (!list->Contains(value)) list->Add(value);
    p += consumed;
    while (*p != 0 && *p != u' ') ++p;  // to the next blank
    if (*p == 0) break;
    while (*p == u' ') ++p;
  }
  return list;
}

HRESULT CDataProvider::SetPropertyString(LPCTSTR name, BSTR value) {
  // Takes over the caller's BSTR, so it is freed on every way out. SetSysProperty frees what it is
  // given as well, which is why it gets a separate copy.
  CBstr given(value);
  BSTR copy = NewText(given.Get());
  if (copy == nullptr) return E_OUTOFMEMORY;
  return SetSysProperty(name, copy);
}

HRESULT CDataProvider::SetPropertyInt(LPCTSTR name, LONG value, BOOL bAllowNegative) {
  if (value < 0 && !bAllowNegative) return S_FALSE;
  std::u16string text;
  platform::FormatAppend(text, u"%i", value);
  return SetPropertyString(name, SysAllocString(text.c_str()));
}

HRESULT CDataProvider::SetPropertyInt64(LPCTSTR name, LONGLONG value, BOOL) {
  // -1 is the one negative number that is stored. The flag parameter has no name and no influence
  // here. The refusal is S_FALSE, which SUCCEEDED accepts, so a caller who must know has to
  // compare with S_OK.
  if (value < -1) return S_FALSE;
  std::u16string text;
  platform::FormatAppend(text, u"%I64i", value);
  return SetPropertyString(name, SysAllocString(text.c_str()));
}

HRESULT CDataProvider::SetPropertyIntList(LPCTSTR name, const CIntList* list) {
  std::u16string text;
  if (list != nullptr) {
    // The numbers 3 and 5 become "3 5 "; GetPropertyIntList skips the blank at the end when it
    // reads the text back.
    for (int i = 0; i < list->GetCount(); ++i) platform::FormatAppend(text, u"%i ", list->GetAt(i));
  }
  return SetPropertyString(name, SysAllocString(text.c_str()));
}

BSTR CDataProvider::GetBackupFileName() {
  TCHAR folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_PERSONAL, FALSE)) return nullptr;
  std::u16string name = m_bstrFilePath.Text();
  // The folder is cut off before the extension is looked for; otherwise a dot in a folder name
  // would be taken for the extension's when the file has none. Only the last extension goes:
  // "C:\Data\Tasks.v1.vbdx" ends up as "Tasks.v1.vbbackup" in the documents folder.
  size_t slash = name.rfind(u'\\');
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  std::u16string path = folder;
  path += u'\\';
  path += name;
  path += u".vbbackup";
  return SysAllocString(path.c_str());
}

HRESULT CDataProvider::DecrementNextVersion() {
  std::lock_guard<std::mutex> lock(m_counterLock);
  // Given back against what the file holds now: another connection may have
  // moved the counter on, and one not read could be lowered below it.
  LONGLONG stored = 0;
  const HRESULT read = ReadStoredVersionCounter(&stored);
  if (FAILED(read)) return RefuseUnreadCounter(read);
  m_bVersionUnread = false;
  const LONGLONG next = m_nNextVersion;
  // With 8 in memory, a stored 9 means that another connection has taken a stamp, so memory
  // becomes 9. A stored 8, or a lower number left by a failed write, lets the counter go back to
  // 7.
  if (stored > next) {
    // Stamps were handed out elsewhere since ours: it is not the latest, and
    // nothing is given back.
    m_nNextVersion = stored;
    return S_OK;
  }
  // Keeps the counter from being lowered below 1: ReadStoredVersionCounter takes a stored 0 for
  // "no counter" and would search the rows instead.
  if (next <= 1) return S_OK;
  m_nNextVersion = next - 1;
  return SetPropertyInt64(u"NEXTVER", next - 1, TRUE);
}

HRESULT CDataProvider::RaiseNextVersion(LONGLONG next) {
  std::lock_guard<std::mutex> lock(m_counterLock);
  // Raised from what the file holds now: another connection may have moved
  // the counter past memory, and one not read could be lowered there.
  LONGLONG stored = 0;
  const HRESULT read = ReadStoredVersionCounter(&stored);
  if (FAILED(read)) return RefuseUnreadCounter(read);
  m_bVersionUnread = false;
  // With 10 in memory, 12 in the file and 11 asked for, the counter becomes 12. It is written even
  // when it did not change, which also stores a value that an earlier failed write left only in
  // memory.
  const LONGLONG raised = std::max({m_nNextVersion.load(), stored, next});
  m_nNextVersion = raised;
  return SetPropertyInt64(u"NEXTVER", raised, TRUE);
}

LONGLONG CDataProvider::LoadNextVersion() {
  LONGLONG next = 0;
  ReloadNextVersion(&next);
  return next;
}

HRESULT CDataProvider::ReloadNextVersion(LONGLONG* next) {
  std::lock_guard<std::mutex> lock(m_counterLock);
  const HRESULT hr = ReloadVersionCounter();
  if (FAILED(hr)) GetLog()->Error(u"Unable to read the version counter again, hr = 0x%.8x", static_cast<unsigned>(hr));
  // Filled under the same lock as the reload, so no stamp can be handed out between the two.
  if (next != nullptr) *next = m_nNextVersion;
  return hr;
}

HRESULT CDataProvider::ReloadCounters(const std::function<HRESULT()>& reloadIDs) {
  // Held from the first read to the last assignment: a stamp handed out
  // meanwhile would come from a counter not yet (or no longer) the file's.
  std::lock_guard<std::mutex> lock(m_counterLock);
  // The counter lock is already held and is not recursive: reloadIDs must not call GetNextVersion
  // or another method that takes it, or the thread would block on itself.
  if (reloadIDs) {
    const HRESULT hr = reloadIDs();
    if (FAILED(hr)) {
      m_bVersionUnread = true;  // not read either: read before the next stamp
      return hr;
    }
  }
  return ReloadVersionCounter();
}

HRESULT CDataProvider::ReloadVersionCounter() {
  LONGLONG next = 0;
  // Read into a local first, so that a failure leaves the counter in memory untouched and only
  // marks it as unread.
  const HRESULT hr = ReadStoredVersionCounter(&next);
  if (FAILED(hr)) {
    m_bVersionUnread = true;
    return hr;
  }
  OnVersionCounterRead(next);
  m_nNextVersion = next;
  m_bVersionUnread = false;
  return S_OK;
}

HRESULT CDataProvider::ReadStoredVersionCounter(LONGLONG* next) {
  // A counter that cannot be read is not a missing one: falling back on the
  // rows would hand out stamps below those already handed out.
  *next = 0;
  HRESULT hr = ReadPropertyInt64(u"NEXTVER", 0, next);
  // A missing row answers S_FALSE, which passes this test and goes on to the search below; only a
  // real read failure stops here. For example, without a counter, with 41 as the newest row stamp
  // and 44 in "CFGVER", the result is 45. A file with no stamps at all starts at 1.
  if (FAILED(hr)) return hr;
  if (*next > 0) return S_OK;
  // No counter of its own: above every stamp the file carries. Not written
  // back; the next stamp handed out stores it.
  LONGLONG newest = 0;
  hr = FindNewestStamp(&newest);
  if (FAILED(hr)) return hr;
  LONGLONG settings = 0;
  hr = ReadPropertyInt64(u"CFGVER", 0, &settings);
  if (FAILED(hr)) return hr;
  *next = std::max(newest, settings) + 1;
  return S_OK;
}

HRESULT CDataProvider::RefuseUnreadCounter(HRESULT hr) {
  // Makes the next GetNextVersion read the file before it hands out a stamp.
  m_bVersionUnread = true;
  GetLog()->Error(u"The version counter cannot be read, it is left as the file holds it, hr = 0x%.8x",
                  static_cast<unsigned>(hr));
  SetLastErrorText(0, kCounterUnreadText);
  return hr;
}

bool CDataProvider::IsVersionCounterUnread() {
  std::lock_guard<std::mutex> lock(m_counterLock);
  return m_bVersionUnread;
}

BSTR CDataProvider::LoadResourceString(UINT id) {
  // Zeroed first, so that an ID without a string leaves "" to be copied.
  TCHAR text[512] = {};
  LoadString(AfxGetResourceHandle(), id, text, 512);
  return SysAllocString(text);
}

void CDataProvider::ClearLastErrorText() { m_lastErrorText = CBstr(NewText(u"")); }

void CDataProvider::SetLastErrorText(UINT id, LPCTSTR fallback) {
  CBstr text(LoadResourceString(id));
  // The resource wins over the fallback. Callers with a fixed text of their own pass ID 0 and put
  // the text in the fallback.
  if (text.IsEmpty() && fallback != nullptr) text.Reset(NewText(fallback));
  m_lastErrorText = text.IsNull() ? CBstr(NewText(u"")) : std::move(text);
}

CBstr CDataProvider::GetLastErrorText() const { return m_lastErrorText.Copy(); }

HRESULT CDataProvider::RefuseInTransaction(LPCTSTR operation) {
  GetLog()->Error(u"%s: a transaction is still open, the data file stays as it is", operation);
  SetLastErrorText(0, u"Changes are still being saved to the data file; try again when they are done.");
  return E_STORE_IN_TRANSACTION;
}

HRESULT CDataProvider::GetViewIndexes(LONG viewID, CTodoViewIndexItems* items) {
  const HRESULT purged = PurgeViewIndexes();
  if (FAILED(purged)) {
    GetLog()->Error(u"Unable to delete the places of tasks that are gone, hr = 0x%.8x", static_cast<unsigned>(purged));
    ClearLastErrorText();  // the load that asked for it does not fail
  }
  return ReadViewIndexes(viewID, items);
}

HRESULT CDataProvider::EndTransaction(HRESULT hr) {
  if (SUCCEEDED(hr)) {
    const HRESULT committed = CommitTransaction();
    // Answers hr rather than S_OK, so that an S_FALSE from the work still reaches the caller after
    // a good commit.
    return FAILED(committed) ? committed : hr;
  }
  // Copied before the rollback, because the store may set a text of its own there; it is put back
  // afterwards.
  const CBstr error = GetLastErrorText();
  const HRESULT rolledBack = RollbackTransaction();
  if (FAILED(rolledBack))
    GetLog()->Error(u"The transaction was not rolled back, hr = 0x%.8x", static_cast<unsigned>(rolledBack));
  SetLastErrorText(0, error.Get());
  return hr;
}

void CDataProvider::StoreOpenArguments(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions) {
  // Copies first: the arguments may be the texts held now.
  CBstr newPath(NewText(path));
  CBstr newLogin = CBstr::Copy(login);
  CBstr newPassword = CBstr::Copy(password);
  m_bstrFilePath = std::move(newPath);
  m_bstrLogin = std::move(newLogin);
  m_bstrPassword = std::move(newPassword);
  m_nOpenOptions = openOptions;
}

void CDataProvider::PostProgressText(UINT stringID) { PostProgressTextById(m_hProgressWnd, stringID); }

void CDataProvider::PostProgressRange(LONG low, LONG high) {
  if (m_hProgressWnd == nullptr) return;
  // The throttle learns the new range before any position is posted, since it judges positions
  // against that range.
  m_progressThrottle.SetRange(low, high);
  PostProgressMessage(m_hProgressWnd, WM_PROGRESS_SETRANGE, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

void CDataProvider::PostProgressPos(LONG position) {
  if (m_hProgressWnd == nullptr || !m_progressThrottle.ShouldPost(position)) return;
  PostProgressMessage(m_hProgressWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(position), 0);
}

HRESULT CDataProvider::SetLastSyncReadDate(DATE date) {
  return SetPropertyInt64(u"LASTSYNCR", DateToProperty(date), TRUE);
}

HRESULT CDataProvider::SetLastSyncWriteDate(DATE date) {
  return SetPropertyInt64(u"LASTSYNCW", DateToProperty(date), TRUE);
}

HRESULT CDataProvider::SetLastPurgeDate(DATE date) {
  return SetPropertyInt64(u"LASTPURGE", DateToProperty(date), TRUE);
}

COleDateTime CDataProvider::GetLastPurgeDate() {
  // Reverses DateToProperty: 4500050000 gives 45000.5 again. Without a stored date the value is 0,
  // which is 30 December 1899 as an OLE date, and it is marked valid as well; callers cannot tell
  // "never purged" by the status.
  COleDateTime date(static_cast<DATE>(GetPropertyInt64(u"LASTPURGE", 0)) * 0.00001);
  date.SetStatus(COleDateTime::valid);
  return date;
}

CBstr CDataProvider::FormatDouble(double value, int decimals) {
  // Out-of-range counts are clamped, not refused: -1 gives no decimals and 20 gives 16. The value
  // 2.5 with 3 decimals becomes "2.500".
  if (decimals < 0) decimals = 0;
  if (decimals > 16) decimals = 16;
  std::u16string text;
  platform::FormatAppend(text, u"%.*f", decimals, value);
  return CBstr(SysAllocString(text.c_str()));
}

CBstr CDataProvider::BytesToHex(const BYTE* bytes, int count) {
  std::u16string text;
  // Two digits per byte keep the leading zero, so 0x0A and 0xFF give "0AFF". A null pointer gives
  // "" whatever the count says.
  for (int i = 0; bytes != nullptr && i < count; ++i) platform::FormatAppend(text, u"%.2X", bytes[i]);
  return CBstr(SysAllocString(text.c_str()));
}
