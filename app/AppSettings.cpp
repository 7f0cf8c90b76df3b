#include "app/AppSettings.h"

#include "platform/system/LocalMemory.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Profile.h"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr LPCTSTR kAppearance = u"Appearance";
constexpr LPCTSTR kMainForm = u"MainForm";
constexpr LPCTSTR kReminders = u"Reminders";
constexpr LPCTSTR kInetSync = u"InetSync";

constexpr COLORREF kOverdueUnderline = 0x000008DE;  // red
constexpr COLORREF kNeardueUnderline = 0x00007BE7;  // orange
constexpr COLORREF kDueUnderline = 0x00F77B39;      // blue

LPTSTR NewText(LPCTSTR text) {
  size_t length = text ? std::char_traits<char16_t>::length(text) : 0;
  LPTSTR copy = new TCHAR[length + 1];
  if (length) std::memcpy(copy, text, length * sizeof(TCHAR));
  copy[length] = 0;
  return copy;
}

// Takes a new[] text over into a CString and frees it.
CString AdoptText(LPTSTR text) {
  CString result(text);
  delete[] text;
  return result;
}

// The DWORD of a colour, stored and read as the profile's integer.
COLORREF AsColor(int value) { return static_cast<COLORREF>(value); }

// "Lsldt": the date in thousandths of a day, truncated; a date outside the
// 32-bit range (or not a number) is stored as 0 rather than overflowing.
int SyncStamp(DATE date) {
  double stamp = date * 1000;
  if (!(stamp > -2147483648.0 && stamp < 2147483648.0)) return 0;
  return static_cast<int>(stamp);
}

}  // namespace

CAppSettings::CAppSettings() {
  TCHAR path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
  CString logPath;
  if (length > 0 && length < MAX_PATH) logPath = CString(path, static_cast<int>(length)) + u".log";
  m_pLog = new CLog(logPath.IsEmpty() ? nullptr : logPath.GetString(), FALSE, nullptr);
  SetMainLog(m_pLog);

  m_strBaseFontName = u"Tahoma";
  m_nBaseFontSize = -11;
  m_nUndoLimit = kDefaultUndoLimit;

  m_customColors[0] = GetSysColor(COLOR_HIGHLIGHT);
  m_customColors[1] = GetSysColor(COLOR_GRAYTEXT);
  m_customColors[2] = kOverdueUnderline;
  m_customColors[3] = kNeardueUnderline;
  m_customColors[4] = kDueUnderline;
  m_customColors[5] = GetSysColor(COLOR_GRAYTEXT);

  ResetDefaults();
}

CAppSettings::~CAppSettings() { Release(); }

void CAppSettings::Release() {
  Save();
  m_knownDataFiles.clear();
  if (m_pLog) {
    if (GetLog() == m_pLog) SetMainLog(nullptr);
    delete m_pLog;
    m_pLog = nullptr;
  }
}

void CAppSettings::SetBaseFont(LPCTSTR name, int size) {
  m_strBaseFontName = name;
  m_nBaseFontSize = size;
}

void CAppSettings::ResetDefaults() {
  ResetOptions();
  ResetColors();
  m_bLogEnabled = 0;
  m_bInetSyncLogEnabled = 0;
  m_bShowTaskStamps = 0;
  m_bUseMargins = 1;
  m_bDisableSIP = 0;
  m_nEnableDragAndDrop = 1;
  m_nEnableDragImage = 0;
  m_nShowRecurSignEnabled = 0;
  m_nShowPlaceItemCounts = 1;
  m_bRememberExpandedState = 1;
  m_bTabIcons = 1;
  m_nDurationTextStyle = 1;
}

void CAppSettings::ResetOptions() {
  m_bShowAppTitle = 0;
  m_bShowMoreButtonText = 1;
  m_bCancelAlwaysEnabled = 1;
  m_bWM2005Menus = 0;
  m_bWM2005MenusPending = 0;
  m_nTodoNoteClickAction = 1;
  m_nTodoDueClickAction = 0;
  m_nTodoReminderClickAction = 0;
  m_nTodoRecurClickAction = 0;
  m_nPlaceNoteClickAction = 0;
  m_bShowDueTimeForToday = 1;
  m_bUseToday = 1;
  m_bUseTomorrow = 1;
  m_bUseYesterday = 1;
  m_bUseWeekdaysForCurrentWeek = 1;
  m_bUseInNDays = 1;
  m_strItemFontName = m_strBaseFontName;
  m_nItemFontSize = m_nBaseFontSize;
  m_strNoteFontName = m_strBaseFontName;
  m_nNoteFontSize = m_nBaseFontSize;
  m_strDefDataFile.Empty();
  m_bLeftHandPopupMenus = 0;
  m_strLastUsedDataFile.Empty();
  m_bOpenLastUsed = 0;
  m_bEnableCSVImportExport = 0;
  m_bEnableDumpData = 0;
  m_nDeletedItemsTTL = kDefaultDeletedItemsTTL;

  m_bNoRemindersIfCradled = 0;

  m_strServer.Empty();
  m_strURL.Empty();
  m_nPort = 0;
  m_bSaveCredentials = 1;
  m_strUID.Empty();
  m_strPWD.Empty();
  m_strDataFormat.Empty();
  m_bProxySaveCredentials = 0;
  m_strProxyUID.Empty();
  m_strProxyPWD.Empty();
  m_nUseInsecureInetSync = 0;  // HTTPS unless a person chooses plain HTTP
  m_dtLastInetSync = 0.0;
}

void CAppSettings::ResetColors() {
  m_crCompleteItemColor = GetSysColor(COLOR_GRAYTEXT);
  m_crProjectItemColor = GetSysColor(COLOR_HIGHLIGHT);
  m_crHideInTodoItemColor = GetSysColor(COLOR_GRAYTEXT);
  m_crOverdueItemColor = GetSysColor(COLOR_WINDOWTEXT);
  m_crNeardueItemColor = GetSysColor(COLOR_WINDOWTEXT);
  m_crDueItemColor = GetSysColor(COLOR_WINDOWTEXT);
  m_crFolderItemColor = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  m_crCompleteBackColor = window;
  m_crProjectBackColor = window;
  m_crHideInTodoBackColor = window;
  m_crOverdueBackColor = window;
  m_crNeardueBackColor = window;
  m_crDueBackColor = window;
  m_crFolderBackColor = window;
  m_crOverdueUnderlineColor = kOverdueUnderline;
  m_crNeardueUnderlineColor = kNeardueUnderline;
  m_crDueUnderlineColor = kDueUnderline;
  m_bUnderlineOverDueTasks = 1;
  m_bUnderlineNearDueTasks = 1;
  m_bUnderlineDueTasks = 1;
  m_bStrikeoutCompleteTasks = 1;
  m_bShowDisabledReminderSign = 0;
  m_bFolderBold = 1;
  m_bDrawOverDueText = 1;
  m_bDrawNearDueText = 1;
  m_bDrawDueText = 1;
  m_bDrawCompleteDueText = 1;
  m_bDrawStartText = 0;
}

int CAppSettings::ReadInt(LPCTSTR section, LPCTSTR entry, int current) {
  return static_cast<int>(platform::GetProfileInt(m_profileKey, section, entry, current));
}

BOOL CAppSettings::ReadBool(LPCTSTR section, LPCTSTR entry, BOOL current) {
  return ReadInt(section, entry, current) != 0 ? 1 : 0;
}

CString CAppSettings::ReadString(LPCTSTR section, LPCTSTR entry, const CString& current) {
  return CString(platform::GetProfileString(m_profileKey, section, entry, current));
}

void CAppSettings::WriteInt(LPCTSTR section, LPCTSTR entry, int value) {
  platform::WriteProfileInt(m_profileKey, section, entry, value);
}

void CAppSettings::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  platform::WriteProfileString(m_profileKey, section, entry, value ? value : u"");
}

std::array<CAppSettings::ColorEntry, 17> CAppSettings::ColorEntries() {
  return {{
      {u"CompleteItemColor", &m_crCompleteItemColor},
      {u"ProjectItemColor", &m_crProjectItemColor},
      {u"HideInTodoItemColor", &m_crHideInTodoItemColor},
      {u"OverdueItemColor", &m_crOverdueItemColor},
      {u"NeardueItemColor", &m_crNeardueItemColor},
      {u"DueItemColor", &m_crDueItemColor},
      {u"FolderItemColor", &m_crFolderItemColor},
      {u"CompleteBackColor", &m_crCompleteBackColor},
      {u"ProjectBackColor", &m_crProjectBackColor},
      {u"HideInTodoBackColor", &m_crHideInTodoBackColor},
      {u"OverdueBackColor", &m_crOverdueBackColor},
      {u"NeardueBackColor", &m_crNeardueBackColor},
      {u"DueBackColor", &m_crDueBackColor},
      {u"FolderBackColor", &m_crFolderBackColor},
      {u"OverdueUnderlineColor", &m_crOverdueUnderlineColor},
      {u"NeardueUnderlineColor", &m_crNeardueUnderlineColor},
      {u"DueUnderlineColor", &m_crDueUnderlineColor},
  }};
}

void CAppSettings::Load() {
  ResetDefaults();
  if (!HasApp()) return;

  auto color = [this](LPCTSTR entry, COLORREF& member) {
    member = AsColor(ReadInt(kAppearance, entry, static_cast<int>(member)));
  };
  auto raw = [this](LPCTSTR section, LPCTSTR entry, int& member) { member = ReadInt(section, entry, member); };
  auto flag = [this](LPCTSTR section, LPCTSTR entry, BOOL& member) { member = ReadBool(section, entry, member); };
  auto text = [this](LPCTSTR section, LPCTSTR entry, CString& member) {
    member = ReadString(section, entry, member);
  };
  auto ranged = [this](LPCTSTR entry, int& member, int high, int replacement) {
    int value = ReadInt(kMainForm, entry, member);
    member = (value < 0 || value > high) ? replacement : value;
  };

  // "Appearance"
  for (const ColorEntry& entry : ColorEntries()) color(entry.name, *entry.value);
  raw(kAppearance, u"UnderlineOverDueTasks", m_bUnderlineOverDueTasks);
  raw(kAppearance, u"UnderlineNearDueTasks", m_bUnderlineNearDueTasks);
  raw(kAppearance, u"UnderlineDueTasks", m_bUnderlineDueTasks);
  raw(kAppearance, u"StrikeoutCompleteTasks", m_bStrikeoutCompleteTasks);
  raw(kAppearance, u"ShowDisabledReminderSign", m_bShowDisabledReminderSign);
  raw(kAppearance, u"FolderBold", m_bFolderBold);
  raw(kAppearance, u"DrawOverDueText", m_bDrawOverDueText);
  raw(kAppearance, u"DrawNearDueText", m_bDrawNearDueText);
  raw(kAppearance, u"DrawDueText", m_bDrawDueText);
  raw(kAppearance, u"DrawCompleteDueText", m_bDrawCompleteDueText);
  raw(kAppearance, u"DrawStartText", m_bDrawStartText);
  flag(kAppearance, u"ShowTaskStamps", m_bShowTaskStamps);
  flag(kAppearance, u"UseMargins", m_bUseMargins);
  flag(kAppearance, u"LogEnabled", m_bLogEnabled);
  flag(kAppearance, u"InetSyncLogEnabled", m_bInetSyncLogEnabled);

  // "MainForm"
  raw(kMainForm, u"ShowAppTitle", m_bShowAppTitle);
  raw(kMainForm, u"ShowMoreButtonText", m_bShowMoreButtonText);
  raw(kMainForm, u"CancelAlwaysEnabled", m_bCancelAlwaysEnabled);
  raw(kMainForm, u"WM2005Menus", m_bWM2005Menus);
  m_bWM2005MenusPending = m_bWM2005Menus;
  ranged(u"TodoNoteClickAction", m_nTodoNoteClickAction, 2, 1);
  ranged(u"TodoDueClickAction", m_nTodoDueClickAction, 1, 0);
  ranged(u"TodoReminderClickAction", m_nTodoReminderClickAction, 1, 0);
  ranged(u"TodoRecurClickAction", m_nTodoRecurClickAction, 2, 0);
  ranged(u"PlaceNoteClickAction", m_nPlaceNoteClickAction, 2, 0);
  flag(kMainForm, u"ShowDueTimeForToday", m_bShowDueTimeForToday);
  flag(kMainForm, u"UseToday", m_bUseToday);
  flag(kMainForm, u"UseTomorrow", m_bUseTomorrow);
  flag(kMainForm, u"UseYesterday", m_bUseYesterday);
  flag(kMainForm, u"UseWeekdaysForCurrentWeek", m_bUseWeekdaysForCurrentWeek);
  flag(kMainForm, u"UseInNDays", m_bUseInNDays);
  text(kMainForm, u"ItemFontName", m_strItemFontName);
  raw(kMainForm, u"ItemFontSize", m_nItemFontSize);
  if (m_nItemFontSize >= 0) m_nItemFontSize = m_nBaseFontSize;
  text(kMainForm, u"NoteFontName", m_strNoteFontName);
  raw(kMainForm, u"NoteFontSize", m_nNoteFontSize);
  if (m_nNoteFontSize >= 0) m_nNoteFontSize = m_nBaseFontSize;
  text(kMainForm, u"DefDataFile", m_strDefDataFile);
  flag(kMainForm, u"LeftHandPopupMenus", m_bLeftHandPopupMenus);
  text(kMainForm, u"LastUsedDataFile", m_strLastUsedDataFile);
  flag(kMainForm, u"OpenLastUsed", m_bOpenLastUsed);
  flag(kMainForm, u"EnableCSVImportExport", m_bEnableCSVImportExport);
  flag(kMainForm, u"EnableDumpData", m_bEnableDumpData);
  flag(kMainForm, u"DisableSIP", m_bDisableSIP);
  raw(kMainForm, u"EnableDragAndDrop", m_nEnableDragAndDrop);
  raw(kMainForm, u"EnableDragImage", m_nEnableDragImage);
  raw(kMainForm, u"ShowRecurSignEnabled", m_nShowRecurSignEnabled);
  raw(kMainForm, u"ShowPlaceItemCounts", m_nShowPlaceItemCounts);
  raw(kMainForm, u"DeletedItemsTTL", m_nDeletedItemsTTL);
  if (m_nDeletedItemsTTL <= 0) m_nDeletedItemsTTL = kDefaultDeletedItemsTTL;
  raw(kMainForm, u"MaxUndoCount", m_nUndoLimit);
  if (m_nUndoLimit < 5 || m_nUndoLimit > 100) m_nUndoLimit = kDefaultUndoLimit;

  // "Reminders"
  raw(kReminders, u"NoRemindersIfCradled", m_bNoRemindersIfCradled);

  // "InetSync"
  text(kInetSync, u"Server", m_strServer);
  text(kInetSync, u"URL", m_strURL);
  m_nPort = static_cast<WORD>(ReadInt(kInetSync, u"Port", m_nPort) & 0xFFFF);
  raw(kInetSync, u"SaveCredentials", m_bSaveCredentials);
  if (m_bSaveCredentials) {
    m_strUID = AdoptText(GetProtectedProfileString(kInetSync, u"UID"));
    m_strPWD = AdoptText(GetProtectedProfileString(kInetSync, u"PWD"));
  } else {
    m_strUID.Empty();
    m_strPWD.Empty();
  }
  text(kInetSync, u"DataFormat", m_strDataFormat);
  raw(kInetSync, u"ProxySaveCredentials", m_bProxySaveCredentials);
  if (m_bProxySaveCredentials) {
    m_strProxyUID = AdoptText(GetProtectedProfileString(kInetSync, u"ProxyUID"));
    m_strProxyPWD = AdoptText(GetProtectedProfileString(kInetSync, u"ProxyPWD"));
  } else {
    m_strProxyUID.Empty();
    m_strProxyPWD.Empty();
  }
  raw(kInetSync, u"UseInsecureInetSync", m_nUseInsecureInetSync);
  int stamp = ReadInt(kInetSync, u"Lsldt", SyncStamp(m_dtLastInetSync));
  m_dtLastInetSync = stamp * 0.001;

  if (m_pLog) m_pLog->SetEnabled(m_bLogEnabled);
}

void CAppSettings::Save() {
  if (!HasApp()) return;

  auto color = [this](LPCTSTR entry, COLORREF value) { WriteInt(kAppearance, entry, static_cast<int>(value)); };
  for (const ColorEntry& entry : ColorEntries()) color(entry.name, *entry.value);
  WriteInt(kAppearance, u"UnderlineOverDueTasks", m_bUnderlineOverDueTasks);
  WriteInt(kAppearance, u"UnderlineNearDueTasks", m_bUnderlineNearDueTasks);
  WriteInt(kAppearance, u"UnderlineDueTasks", m_bUnderlineDueTasks);
  WriteInt(kAppearance, u"StrikeoutCompleteTasks", m_bStrikeoutCompleteTasks);
  WriteInt(kAppearance, u"ShowDisabledReminderSign", m_bShowDisabledReminderSign);
  WriteInt(kAppearance, u"FolderBold", m_bFolderBold);
  WriteInt(kAppearance, u"DrawOverDueText", m_bDrawOverDueText);
  WriteInt(kAppearance, u"DrawNearDueText", m_bDrawNearDueText);
  WriteInt(kAppearance, u"DrawDueText", m_bDrawDueText);
  WriteInt(kAppearance, u"DrawCompleteDueText", m_bDrawCompleteDueText);

  WriteInt(kMainForm, u"ShowAppTitle", m_bShowAppTitle);
  WriteInt(kMainForm, u"ShowMoreButtonText", m_bShowMoreButtonText);
  WriteInt(kMainForm, u"WM2005Menus", m_bWM2005MenusPending);

  WriteInt(kReminders, u"NoRemindersIfCradled", m_bNoRemindersIfCradled);

  WriteInt(kMainForm, u"TodoNoteClickAction", m_nTodoNoteClickAction);
  WriteInt(kMainForm, u"TodoDueClickAction", m_nTodoDueClickAction);
  WriteInt(kMainForm, u"TodoReminderClickAction", m_nTodoReminderClickAction);
  WriteInt(kMainForm, u"TodoRecurClickAction", m_nTodoRecurClickAction);
  WriteInt(kMainForm, u"PlaceNoteClickAction", m_nPlaceNoteClickAction);
  WriteInt(kMainForm, u"ShowDueTimeForToday", m_bShowDueTimeForToday);
  WriteInt(kMainForm, u"UseToday", m_bUseToday);
  WriteInt(kMainForm, u"UseTomorrow", m_bUseTomorrow);
  WriteInt(kMainForm, u"UseYesterday", m_bUseYesterday);
  WriteInt(kMainForm, u"UseWeekdaysForCurrentWeek", m_bUseWeekdaysForCurrentWeek);
  WriteInt(kMainForm, u"UseInNDays", m_bUseInNDays);
  WriteString(kMainForm, u"ItemFontName", m_strItemFontName);
  WriteInt(kMainForm, u"ItemFontSize", m_nItemFontSize);
  WriteString(kMainForm, u"NoteFontName", m_strNoteFontName);
  WriteInt(kMainForm, u"NoteFontSize", m_nNoteFontSize);
  WriteString(kMainForm, u"DefDataFile", m_strDefDataFile);
  WriteInt(kMainForm, u"LeftHandPopupMenus", m_bLeftHandPopupMenus);
  WriteString(kMainForm, u"LastUsedDataFile", m_strLastUsedDataFile);
  WriteInt(kMainForm, u"OpenLastUsed", m_bOpenLastUsed);
}

void CAppSettings::SetLastUsedDataFile(LPCTSTR path) {
  m_strLastUsedDataFile = path;
  if (HasApp()) WriteString(kMainForm, u"LastUsedDataFile", m_strLastUsedDataFile);
}

void CAppSettings::SetLastSyncTime(DATE date) {
  m_dtLastInetSync = date;
  if (HasApp()) WriteInt(kInetSync, u"Lsldt", SyncStamp(date));
}

void CAppSettings::SetUID(LPTSTR text) { m_strUID = AdoptText(text); }

void CAppSettings::SetPWD(LPTSTR text) { m_strPWD = AdoptText(text); }

void CAppSettings::SaveInetSyncCredentials() {
  if (!HasApp()) return;
  WriteInt(kInetSync, u"SaveCredentials", m_bSaveCredentials);
  WriteProtectedProfileString(kInetSync, u"UID", m_strUID);
  WriteProtectedProfileString(kInetSync, u"PWD", m_strPWD);
  WriteInt(kInetSync, u"ProxySaveCredentials", m_bProxySaveCredentials);
  WriteProtectedProfileString(kInetSync, u"ProxyUID", m_strProxyUID);
  WriteProtectedProfileString(kInetSync, u"ProxyPWD", m_strProxyPWD);
}

LPTSTR CAppSettings::GetActiveSessionID() {
  if (!HasApp()) return NewText(u"");
  return NewText(platform::GetProfileString(m_profileKey, kInetSync, u"ActiveSessionID", u"").c_str());
}

void CAppSettings::SetActiveSessionID(LPTSTR text) {
  if (HasApp()) WriteString(kInetSync, u"ActiveSessionID", text);
  delete[] text;
}

LPTSTR CAppSettings::GetProtectedProfileString(LPCTSTR section, LPCTSTR entry) {
  if (!HasApp()) return NewText(u"");
  BYTE* data = nullptr;
  UINT bytes = 0;
  if (!platform::GetProfileBinary(m_profileKey, section, entry, &data, &bytes) || !data) return NewText(u"");
  LPTSTR opened = bytes ? UnprotectString(data, bytes) : nullptr;
  delete[] data;
  LPTSTR result = NewText(opened);
  if (opened) {
    // Leave no copy of the secret in freed memory.
    std::memset(opened, 0, std::char_traits<char16_t>::length(opened) * sizeof(TCHAR));
    LocalFree(opened);
  }
  return result;
}

void CAppSettings::WriteProtectedProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR text) {
  if (!HasApp()) return;
  BYTE* sealed = nullptr;
  DWORD count = ProtectString(text ? text : u"", &sealed);
  static const BYTE kNothing = 0;
  // A failed seal stores an empty value, never the clear text.
  platform::WriteProfileBinary(m_profileKey, section, entry, sealed && count ? sealed : &kNothing,
                               sealed ? count : 0);
  if (sealed) LocalFree(sealed);
}

HFONT CAppSettings::CreateItemFont(int height) { return CreateFont(TRUE, FALSE, height); }

HFONT CAppSettings::CreateSmallItemFont(int height) { return CreateFont(TRUE, TRUE, height); }

HFONT CAppSettings::CreateNoteFont(int height) { return CreateFont(FALSE, FALSE, height); }

HFONT CAppSettings::CreateFont(BOOL bItemFont, BOOL bSmaller, int height) {
  if (height == 0) height = bItemFont ? m_nItemFontSize : m_nNoteFontSize;
  if (bItemFont && bSmaller && height <= -9) height += 1;
  if (IsVGAScreen()) height *= 2;

  LOGFONT font = {};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const CString& face = bItemFont ? m_strItemFontName : m_strNoteFontName;
  int length = std::min(face.GetLength(), LF_FACESIZE - 1);
  std::copy(face.GetString(), face.GetString() + length, font.lfFaceName);
  font.lfFaceName[length] = 0;
  return ::CreateFontIndirect(&font);
}
