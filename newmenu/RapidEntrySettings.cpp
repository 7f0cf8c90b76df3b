/*
 * Keeps the quick entry's remembered values in one object per library and mirrors them in the
 * user's registry. The first GetRapidEntrySettings call creates and loads it; after that a setter
 * either changes memory only or also writes its value through, and the destructor saves. The three
 * texts of the unanswered task are written by SetUnansweredTask alone, so Save leaves them out.
 * Each write opens and closes the key itself, while Load reads the library's values through one
 * handle.
 */
#include "newmenu/RapidEntrySettings.h"

#include "exchange/CsvLine.h"
#include "platform/base/Locale.h"
#include "platform/base/Scanf.h"
#include "platform/base/VarConvert.h"
#include "platform/system/Registry.h"

#include <memory>
#include <string>

namespace {

constexpr const TCHAR* kSettingsKey = u"Software\\VBQ\\VBQNewMenu";
CRapidEntrySettings* g_pSettings = nullptr;

// The library's application key, opened for reading or created for writing.
HKEY OpenSettingsKey(bool write) {
  // Stays null when the key can't be opened, which the Read functions take as "use the default",
  // so a first run needs no special case.
  HKEY key = nullptr;
  LONG result = write ? RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                       nullptr)
                      : RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key);
  return result == ERROR_SUCCESS ? key : nullptr;
}

CString ReadString(HKEY key, LPCTSTR name, LPCTSTR defaultValue) {
  DWORD type = 0, size = 0;
  // Without a buffer this query yields only the type and the size in bytes; a missing value or one
  // of another type ends in the default.
  if (key == nullptr || RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return CString(defaultValue);
  }
  // The size is in bytes, and the extra unit keeps the text terminated even if the stored value
  // has no NUL: "ab" with its NUL is 6 bytes, giving 4 units.
  std::u16string buffer(size / sizeof(TCHAR) + 1, u'\0');
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return CString(defaultValue);
  }
  return CString(buffer.c_str());
}

LONG ReadInt(HKEY key, LPCTSTR name, LONG defaultValue) {
  DWORD value = 0, type = 0, size = sizeof(value);
  if (key == nullptr || RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                            ERROR_SUCCESS ||
      type != REG_DWORD) {
    return defaultValue;
  }
  return static_cast<LONG>(value);
}

void WriteString(LPCTSTR name, LPCTSTR text) {
  if (HKEY key = OpenSettingsKey(true)) {
    CString value(text != nullptr ? text : u"");
    // The byte count must include the NUL: "ab" is written as (2 + 1) * 2 = 6 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                  (value.GetLength() + 1) * sizeof(TCHAR));
    RegCloseKey(key);
  }
}

void WriteInt(LPCTSTR name, LONG number) {
  if (HKEY key = OpenSettingsKey(true)) {
    // Negative numbers survive the round trip: -1 is stored as 0xFFFFFFFF and ReadInt casts it
    // back to -1.
    DWORD value = static_cast<DWORD>(number);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
  }
}

CBstr CopyOf(const CString& text) { return CBstr::Copy(text.GetString()); }

}  // namespace

double StringToDouble(LPCTSTR text, double defaultValue) {
  // Fetched once for the life of the library.
  static const TCHAR separator = [] {
    TCHAR buffer[8] = {};
    return GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 0 && buffer[0] != 0 ? buffer[0] : u'.';
  }();
  if (text == nullptr || text[0] == 0) return defaultValue;
  CString copy(text);
  // With a comma as separator, "1.5" becomes "1,5" before the locale's own parser sees it.
  if (separator != u'.') {
    int dot = copy.Find(u'.');
    if (dot >= 0) copy.SetAt(dot, separator);
  }
  double value = 0;
  if (FAILED(VarR8FromStr(copy.GetString(), LOCALE_USER_DEFAULT, 0, &value))) return defaultValue;
  return value;
}

CRapidEntrySettings::CRapidEntrySettings() {
  // Set here because Reset doesn't touch the notes, and Load passes their text on as a default.
  Notes = CBstr::Copy(u"");
  Reset();
}

// Saves unconditionally, so an object destroyed without a Load replaces the stored values with the
// defaults.
CRapidEntrySettings::~CRapidEntrySettings() { Save(); }

// Changes memory only. Notes and DisableSIP keep their values.
void CRapidEntrySettings::Reset() {
  LastUsedDataFile = CBstr::Copy(u"");
  ParentTaskID = -1;
  TaskCaption = CBstr::Copy(u"");
  InheritPlaces = 0;
  Goal = 0;
  SelPlaceIDs.RemoveAll();
  Due = COleDateTime();
  Due.SetStatus(COleDateTime::null);
  Reminder = 0;
  UnansweredUID = CBstr::Copy(u"");
  UnansweredFile = CBstr::Copy(u"");
  UnansweredTyped = CBstr::Copy(u"");
}

void CRapidEntrySettings::Load() {
  Reset();
  HKEY mainForm = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", 0, KEY_READ, &mainForm) == ERROR_SUCCESS) {
    DWORD value = 0, type = 0, size = sizeof(value);
    // Any nonzero DWORD counts as 1; a missing or differently typed value leaves the field as it
    // was.
    if (RegQueryValueEx(mainForm, u"DisableSIP", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD) {
      DisableSIP = value != 0 ? 1 : 0;
    }
    RegCloseKey(mainForm);
  }
  HKEY key = OpenSettingsKey(false);
  // The current member serves as the default, so a missing value keeps what Reset set, or for
  // Notes what was there before.
  LastUsedDataFile = CopyOf(ReadString(key, u"LastUsedDataFile", LastUsedDataFile.Text()));
  ParentTaskID = ReadInt(key, u"ParentTaskID", ParentTaskID);
  TaskCaption = CopyOf(ReadString(key, u"TaskCaption", TaskCaption.Text()));
  Notes = CopyOf(ReadString(key, u"Notes", Notes.Text()));
  InheritPlaces = ReadInt(key, u"InheritPlaces", InheritPlaces);
  Goal = ReadInt(key, u"Goal", Goal);

  SelPlaceIDs.RemoveAll();
  CString ids = ReadString(key, u"SelPlaceIDs", u"");
  if (!ids.IsEmpty()) {
    if (LPTSTR* fields = SplitCsvLine(ids.GetString())) {
      for (LPTSTR* field = fields; *field != nullptr; ++field) {
        int id = 0;
        // A field that doesn't start with a number is skipped: the fields "12", "x" and "7" give
        // the IDs 12 and 7.
        if (_stscanf(*field, u"%i", &id) == 1) SelPlaceIDs.Add(id);
      }
      FreeCsvLine(fields);
    }
  }
  Due.SetStatus(COleDateTime::null);
  CString due = ReadString(key, u"Due", u"");
  if (!due.IsEmpty()) {
    double value = StringToDouble(due.GetString(), 0.0);
    // Text that is no number comes back as 0.0 and, like everything up to 100, leaves the moment
    // null. 45000.5 is accepted and means noon of day 45000.
    if (value > 100.0) Due = COleDateTime(value);
  }
  Reminder = ReadInt(key, u"Reminder", 0) != 0 ? 1 : 0;
  UnansweredUID = CopyOf(ReadString(key, u"UnansweredUID", u""));
  UnansweredFile = CopyOf(ReadString(key, u"UnansweredFile", u""));
  UnansweredTyped = CopyOf(ReadString(key, u"UnansweredTyped", u""));
  if (key != nullptr) RegCloseKey(key);
}

void CRapidEntrySettings::Save() {
  WriteString(u"LastUsedDataFile", LastUsedDataFile.Text());
  WriteInt(u"ParentTaskID", ParentTaskID);
  WriteString(u"TaskCaption", TaskCaption.Text());
  WriteString(u"Notes", Notes.Text());
  WriteInt(u"InheritPlaces", InheritPlaces);
  WriteInt(u"Goal", Goal);
  WriteInt(u"Reminder", Reminder);
  // The IDs 3, 5 and 9 become "3,5,9", the form Load splits again. An empty list writes an empty
  // text, so the old IDs don't come back.
  CString ids;
  for (int i = 0; i < SelPlaceIDs.GetCount(); ++i) {
    if (i > 0) ids += u",";
    CString number;
    number.Format(u"%i", static_cast<int>(SelPlaceIDs.GetAt(i)));
    ids += number;
  }
  WriteString(u"SelPlaceIDs", ids.GetString());
  CString due;
  // Nine decimals of a day resolve less than a tenth of a millisecond. A moment that isn't valid
  // is written as empty text, which Load reads as null.
  if (Due.GetStatus() == COleDateTime::valid) due.Format(u"%.9f", static_cast<double>(Due));
  WriteString(u"Due", due.GetString());
}

void CRapidEntrySettings::SetLastUsedDataFile(LPCTSTR path) {
  LastUsedDataFile = CBstr::Copy(path != nullptr ? path : u"");
  WriteString(u"LastUsedDataFile", LastUsedDataFile.Text());
}

void CRapidEntrySettings::SetUnansweredTask(LPCTSTR uid, LPCTSTR file, LPCTSTR typed) {
  UnansweredUID = CBstr::Copy(uid != nullptr ? uid : u"");
  UnansweredFile = CBstr::Copy(file != nullptr ? file : u"");
  UnansweredTyped = CBstr::Copy(typed != nullptr ? typed : u"");
  WriteString(u"UnansweredUID", UnansweredUID.Text());
  WriteString(u"UnansweredFile", UnansweredFile.Text());
  WriteString(u"UnansweredTyped", UnansweredTyped.Text());
}

void CRapidEntrySettings::SetParentTaskID(LONG id) {
  ParentTaskID = id;
  WriteInt(u"ParentTaskID", id);
}

void CRapidEntrySettings::SetTaskCaption(BSTR caption) {
  // The local takes over the caller's string and the member gets a separate copy, so the caller
  // must not free the BSTR.
  CBstr given(caption);
  TaskCaption = CBstr::Copy(given.Text());
}

void CRapidEntrySettings::SetNotes(BSTR notes) {
  CBstr given(notes);
  Notes = CBstr::Copy(given.Text());
}

void CRapidEntrySettings::GetSelPlaceIDs(CIntList* list) const {
  if (list != nullptr) *list = SelPlaceIDs;
}

void CRapidEntrySettings::SetSelPlaceIDs(const CIntList* list) {
  // Cleared first, so a null list means no contexts; the list given must not be the member itself.
  SelPlaceIDs.RemoveAll();
  if (list != nullptr) SelPlaceIDs = *list;
}

CRapidEntrySettings* GetRapidEntrySettings() {
  if (g_pSettings == nullptr) {
    g_pSettings = new CRapidEntrySettings;
    g_pSettings->Load();
  }
  return g_pSettings;
}

void ReleaseRapidEntrySettings() {
  // The destructor saves. With the pointer reset, a second call does nothing and a later
  // GetRapidEntrySettings loads afresh.
  delete g_pSettings;
  g_pSettings = nullptr;
}
