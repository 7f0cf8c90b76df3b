/*
 * Keeps the application's options in memory and moves them to and from the profile store, guided
 * by one table that gives each setting its entry, member, default and reading rule. Reset, Load,
 * Save and the snapshots walk that table, so an ordinary setting needs only a new row. The port,
 * the logins and the last sync time have no row and are handled by name beside the loops. Load
 * resets first, then uses the members as fallbacks for missing entries. Without a profile store
 * (HasApp false) the settings still work in memory and nothing is read or written. The fonts of
 * the lists and notes are built from the loaded values.
 */
#include "app/AppSettings.h"

#include "platform/system/LocalMemory.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Profile.h"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <variant>

namespace {

// Rows must name their section through these constants: ResetGroup compares section pointers, not
// the text behind them.
constexpr LPCTSTR kAppearance = u"Appearance";
constexpr LPCTSTR kMainForm = u"MainForm";
constexpr LPCTSTR kReminders = u"Reminders";
constexpr LPCTSTR kInetSync = u"InetSync";

// A COLORREF holds blue, green and red from the high byte down: 0x000008DE is red DE, green 08,
// blue 00.
constexpr COLORREF kOverdueUnderline = 0x000008DE;  // red
constexpr COLORREF kNeardueUnderline = 0x00007BE7;  // orange
constexpr COLORREF kDueUnderline = 0x00F77B39;      // blue

// Gives a new[] copy that the caller must release with delete[], as AdoptText does. Null counts as
// empty text, so the result is never null.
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

// "Lsldt": the date in thousandths of a day, truncated; a date outside the
// 32-bit range (or not a number) is stored as 0 rather than overflowing.
int SyncStamp(DATE date) {
  // A date of 45000.5 gives 45000500, which Load multiplies by 0.001 to get 45000.5 back. One unit
  // is 86.4 seconds, and anything finer is lost.
  double stamp = date * 1000;
  // Written as a negated "in range" test because comparisons with a NaN are false: the negation
  // sends NaN to the 0 branch too. Casting such a value to int would be undefined.
  if (!(stamp > -2147483648.0 && stamp < 2147483648.0)) return 0;
  return static_cast<int>(stamp);
}

}  // namespace

// Leaves a usable object with default values; stored values arrive only with Load. The base font
// has to be set before ResetDefaults, since the font rows copy it.
CAppSettings::CAppSettings() {
  TCHAR path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
  CString logPath;
  // A length of 0 means failure and one of MAX_PATH a cut path; in both cases the log path stays
  // empty. Otherwise the suffix is appended to the full name, so app.exe logs to app.exe.log.
  if (length > 0 && length < MAX_PATH) logPath = CString(path, static_cast<int>(length)) + u".log";
  // The log is created here but its switch is a stored setting, so Load sets the enabled state at
  // its end.
  m_pLog = new CLog(logPath.IsEmpty() ? nullptr : logPath.GetString(), FALSE, nullptr);
  SetMainLogIfNone(m_pLog);

  m_strBaseFontName = u"Tahoma";
  m_nBaseFontSize = -11;

  // These six colours are separate from the table: neither the resets nor Load, Save or the
  // snapshots touch them. Slots 2 to 4 start with the same values as the underline defaults.
  m_customColors[0] = GetSysColor(COLOR_HIGHLIGHT);
  m_customColors[1] = GetSysColor(COLOR_GRAYTEXT);
  m_customColors[2] = kOverdueUnderline;
  m_customColors[3] = kNeardueUnderline;
  m_customColors[4] = kDueUnderline;
  m_customColors[5] = GetSysColor(COLOR_GRAYTEXT);

  ResetDefaults();
}

CAppSettings::~CAppSettings() { Release(); }

// Saves first, while the members and the log still exist; the result of Save is dropped because
// nothing can be done with it here. The destructor calls this as well, so after an explicit
// Release the settings are saved again but the log is not deleted twice.
void CAppSettings::Release() {
  Save();
  m_knownDataFiles.clear();
  if (m_pLog) {
    // The main log may belong to someone else, so it is cleared only when it is ours, and before
    // the delete, so that no later GetLog returns a freed object.
    if (GetLog() == m_pLog) SetMainLog(nullptr);
    delete m_pLog;
    m_pLog = nullptr;
  }
}

// Changes only the fallback. The item and note fonts pick it up at the next reset of the options,
// so call this before Load if it is to serve as the default for missing entries.
void CAppSettings::SetBaseFont(LPCTSTR name, int size) {
  m_strBaseFontName = name;
  m_nBaseFontSize = size;
}

// --- The stored settings, listed once ---

namespace {

using S = CAppSettings;
using Member = std::variant<int S::*, COLORREF S::*, CString S::*>;

// The reset that gives a setting its default: the general options, the
// colours and drawing switches of the task lists, the display and debugging
// switches, or none (the value from construction stays).
enum class Group : BYTE { None, Options, Colors, Switches };

// How Load takes the stored value: as it is, as 0 or 1, as text, within
// [low, high] (else the replacement), or as a font size (a negative pixel
// height; anything else gives the base font's).
enum class Read : BYTE { Raw, Flag, Text, Ranged, FontSize, NotRead };

// The source says how to read value: a plain number, or an index for GetSysColor. The base font
// sources ignore it and take the current base font when the reset runs.
struct Default {
  enum Source : BYTE { Value, SysColor, BaseFontName, BaseFontSize };
  Source source = Value;
  int value = 0;
};
constexpr Default Value(int value) { return {Default::Value, value}; }
// Holds the index, not the colour: GetSysColor runs at each reset, so a changed system scheme
// shows up at the next one.
constexpr Default SysColor(int index) { return {Default::SysColor, index}; }
constexpr Default kBaseFontName{Default::BaseFontName, 0};
constexpr Default kBaseFontSize{Default::BaseFontSize, 0};
// Same as Value(0). Text members turn it into empty text, and MaxUndoCount never uses it because
// its group is None.
constexpr Default kEmpty{};

constexpr bool kSaved = true;
constexpr bool kLoadOnly = false;

// One row of the table. The member's type selects the text or the number path at compile time, so
// Read::Text belongs with CString members and the other rules with numbers.
struct Setting {
  LPCTSTR section;
  // Load tests the reading rule and Save the saved flag, not this pointer. A row with a null entry
  // therefore needs both Read::NotRead and kLoadOnly, or a null name would reach the store.
  LPCTSTR entry;  // null: not stored
  Member member;
  Group group;
  Default byDefault;
  Read read;
  bool saved;  // written by Save
  int low = 0, high = 0, replacement = 0;  // Read::Ranged
};

// clang-format off
const Setting kSettings[] = {
    // "Appearance"
    {kAppearance, u"CompleteItemColor", &S::m_crCompleteItemColor, Group::Colors, SysColor(COLOR_GRAYTEXT), Read::Raw, kSaved},
    {kAppearance, u"ProjectItemColor", &S::m_crProjectItemColor, Group::Colors, SysColor(COLOR_HIGHLIGHT), Read::Raw, kSaved},
    {kAppearance, u"HideInTodoItemColor", &S::m_crHideInTodoItemColor, Group::Colors, SysColor(COLOR_GRAYTEXT), Read::Raw, kSaved},
    {kAppearance, u"OverdueItemColor", &S::m_crOverdueItemColor, Group::Colors, SysColor(COLOR_WINDOWTEXT), Read::Raw, kSaved},
    {kAppearance, u"NeardueItemColor", &S::m_crNeardueItemColor, Group::Colors, SysColor(COLOR_WINDOWTEXT), Read::Raw, kSaved},
    {kAppearance, u"DueItemColor", &S::m_crDueItemColor, Group::Colors, SysColor(COLOR_WINDOWTEXT), Read::Raw, kSaved},
    {kAppearance, u"FolderItemColor", &S::m_crFolderItemColor, Group::Colors, SysColor(COLOR_WINDOWTEXT), Read::Raw, kSaved},
    {kAppearance, u"CompleteBackColor", &S::m_crCompleteBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"ProjectBackColor", &S::m_crProjectBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"HideInTodoBackColor", &S::m_crHideInTodoBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"OverdueBackColor", &S::m_crOverdueBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"NeardueBackColor", &S::m_crNeardueBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"DueBackColor", &S::m_crDueBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"FolderBackColor", &S::m_crFolderBackColor, Group::Colors, SysColor(COLOR_WINDOW), Read::Raw, kSaved},
    {kAppearance, u"OverdueUnderlineColor", &S::m_crOverdueUnderlineColor, Group::Colors, Value(kOverdueUnderline), Read::Raw, kSaved},
    {kAppearance, u"NeardueUnderlineColor", &S::m_crNeardueUnderlineColor, Group::Colors, Value(kNeardueUnderline), Read::Raw, kSaved},
    {kAppearance, u"DueUnderlineColor", &S::m_crDueUnderlineColor, Group::Colors, Value(kDueUnderline), Read::Raw, kSaved},
    {kAppearance, u"UnderlineOverDueTasks", &S::m_bUnderlineOverDueTasks, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"UnderlineNearDueTasks", &S::m_bUnderlineNearDueTasks, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"UnderlineDueTasks", &S::m_bUnderlineDueTasks, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"StrikeoutCompleteTasks", &S::m_bStrikeoutCompleteTasks, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"ShowDisabledReminderSign", &S::m_bShowDisabledReminderSign, Group::Colors, Value(0), Read::Raw, kSaved},
    {kAppearance, u"FolderBold", &S::m_bFolderBold, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"DrawOverDueText", &S::m_bDrawOverDueText, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"DrawNearDueText", &S::m_bDrawNearDueText, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"DrawDueText", &S::m_bDrawDueText, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"DrawCompleteDueText", &S::m_bDrawCompleteDueText, Group::Colors, Value(1), Read::Raw, kSaved},
    {kAppearance, u"DrawStartText", &S::m_bDrawStartText, Group::Colors, Value(0), Read::Raw, kLoadOnly},
    {kAppearance, u"ShowTaskStamps", &S::m_bShowTaskStamps, Group::Switches, Value(0), Read::Flag, kLoadOnly},
    {kAppearance, u"UseMargins", &S::m_bUseMargins, Group::Switches, Value(1), Read::Flag, kLoadOnly},
    {kAppearance, u"LogEnabled", &S::m_bLogEnabled, Group::Switches, Value(0), Read::Flag, kLoadOnly},
    {kAppearance, u"InetSyncLogEnabled", &S::m_bInetSyncLogEnabled, Group::Switches, Value(0), Read::Flag, kLoadOnly},
    // "MainForm"
    {kMainForm, u"ShowAppTitle", &S::m_bShowAppTitle, Group::Options, Value(0), Read::Raw, kSaved},
    {kMainForm, u"ShowMoreButtonText", &S::m_bShowMoreButtonText, Group::Options, Value(1), Read::Raw, kSaved},
    {kMainForm, u"CancelAlwaysEnabled", &S::m_bCancelAlwaysEnabled, Group::Options, Value(1), Read::Raw, kLoadOnly},
    // The menus style read at start stays for the run; the options edit the pending one.
    {kMainForm, u"WM2005Menus", &S::m_bWM2005Menus, Group::Options, Value(0), Read::Raw, kLoadOnly},
    {kMainForm, u"WM2005Menus", &S::m_bWM2005MenusPending, Group::Options, Value(0), Read::Raw, kSaved},
    {kMainForm, u"TodoNoteClickAction", &S::m_nTodoNoteClickAction, Group::Options, Value(1), Read::Ranged, kSaved, 0, 2, 1},
    {kMainForm, u"TodoDueClickAction", &S::m_nTodoDueClickAction, Group::Options, Value(0), Read::Ranged, kSaved, 0, 1, 0},
    {kMainForm, u"TodoReminderClickAction", &S::m_nTodoReminderClickAction, Group::Options, Value(0), Read::Ranged, kSaved, 0, 1, 0},
    {kMainForm, u"TodoRecurClickAction", &S::m_nTodoRecurClickAction, Group::Options, Value(0), Read::Ranged, kSaved, 0, 2, 0},
    {kMainForm, u"PlaceNoteClickAction", &S::m_nPlaceNoteClickAction, Group::Options, Value(0), Read::Ranged, kSaved, 0, 2, 0},
    {kMainForm, u"ShowDueTimeForToday", &S::m_bShowDueTimeForToday, Group::Options, Value(1), Read::Flag, kSaved},
    {kMainForm, u"UseToday", &S::m_bUseToday, Group::Options, Value(1), Read::Flag, kSaved},
    {kMainForm, u"UseTomorrow", &S::m_bUseTomorrow, Group::Options, Value(1), Read::Flag, kSaved},
    {kMainForm, u"UseYesterday", &S::m_bUseYesterday, Group::Options, Value(1), Read::Flag, kSaved},
    {kMainForm, u"UseWeekdaysForCurrentWeek", &S::m_bUseWeekdaysForCurrentWeek, Group::Options, Value(1), Read::Flag, kSaved},
    {kMainForm, u"UseInNDays", &S::m_bUseInNDays, Group::Options, Value(1), Read::Flag, kSaved},
    {kMainForm, u"ItemFontName", &S::m_strItemFontName, Group::Options, kBaseFontName, Read::Text, kSaved},
    {kMainForm, u"ItemFontSize", &S::m_nItemFontSize, Group::Options, kBaseFontSize, Read::FontSize, kSaved},
    {kMainForm, u"NoteFontName", &S::m_strNoteFontName, Group::Options, kBaseFontName, Read::Text, kSaved},
    {kMainForm, u"NoteFontSize", &S::m_nNoteFontSize, Group::Options, kBaseFontSize, Read::FontSize, kSaved},
    {kMainForm, u"DefDataFile", &S::m_strDefDataFile, Group::Options, kEmpty, Read::Text, kSaved},
    {kMainForm, u"LeftHandPopupMenus", &S::m_bLeftHandPopupMenus, Group::Options, Value(0), Read::Flag, kSaved},
    {kMainForm, u"LastUsedDataFile", &S::m_strLastUsedDataFile, Group::Options, kEmpty, Read::Text, kSaved},
    {kMainForm, u"OpenLastUsed", &S::m_bOpenLastUsed, Group::Options, Value(0), Read::Flag, kSaved},
    {kMainForm, u"EnableCSVImportExport", &S::m_bEnableCSVImportExport, Group::Options, Value(0), Read::Flag, kLoadOnly},
    {kMainForm, u"EnableDumpData", &S::m_bEnableDumpData, Group::Options, Value(0), Read::Flag, kLoadOnly},
    {kMainForm, u"DisableSIP", &S::m_bDisableSIP, Group::Switches, Value(0), Read::Flag, kLoadOnly},
    {kMainForm, u"EnableDragAndDrop", &S::m_nEnableDragAndDrop, Group::Switches, Value(1), Read::Raw, kLoadOnly},
    {kMainForm, u"EnableDragImage", &S::m_nEnableDragImage, Group::Switches, Value(0), Read::Raw, kLoadOnly},
    {kMainForm, u"ShowRecurSignEnabled", &S::m_nShowRecurSignEnabled, Group::Switches, Value(0), Read::Raw, kLoadOnly},
    {kMainForm, u"ShowPlaceItemCounts", &S::m_nShowPlaceItemCounts, Group::Switches, Value(1), Read::Raw, kLoadOnly},
    {kMainForm, u"DeletedItemsTTL", &S::m_nDeletedItemsTTL, Group::Options, Value(S::kDefaultDeletedItemsTTL), Read::Ranged, kLoadOnly, 1, INT_MAX, S::kDefaultDeletedItemsTTL},
    {kMainForm, u"MaxUndoCount", &S::m_nUndoLimit, Group::None, kEmpty, Read::Ranged, kLoadOnly, 5, 100, S::kDefaultUndoLimit},
    // "Reminders"
    {kReminders, u"NoRemindersIfCradled", &S::m_bNoRemindersIfCradled, Group::Options, Value(0), Read::Raw, kSaved},
    // "InetSync" (the port, the logins and the last sync time have code of their own)
    {kInetSync, u"Server", &S::m_strServer, Group::Options, kEmpty, Read::Text, kLoadOnly},
    {kInetSync, u"URL", &S::m_strURL, Group::Options, kEmpty, Read::Text, kLoadOnly},
    {kInetSync, u"SaveCredentials", &S::m_bSaveCredentials, Group::Options, Value(1), Read::Raw, kLoadOnly},
    {kInetSync, u"DataFormat", &S::m_strDataFormat, Group::Options, kEmpty, Read::Text, kLoadOnly},
    {kInetSync, u"ProxySaveCredentials", &S::m_bProxySaveCredentials, Group::Options, Value(0), Read::Raw, kLoadOnly},
    // HTTPS unless a person chooses plain HTTP.
    {kInetSync, u"UseInsecureInetSync", &S::m_nUseInsecureInetSync, Group::Options, Value(0), Read::Raw, kLoadOnly},
    // Not stored
    {nullptr, nullptr, &S::m_bRememberExpandedState, Group::Switches, Value(1), Read::NotRead, kLoadOnly},
    {nullptr, nullptr, &S::m_bTabIcons, Group::Switches, Value(1), Read::NotRead, kLoadOnly},
    {nullptr, nullptr, &S::m_nDurationTextStyle, Group::Switches, Value(1), Read::NotRead, kLoadOnly},
};
// clang-format on

}  // namespace

// Takes the group as an int because Group is local to this source and the class declaration cannot
// name it. Group::None is passed by none of the resets, which is how MaxUndoCount keeps its value.
void CAppSettings::ResetGroup(int group, bool bKeepInetSync) {
  for (const Setting& setting : kSettings) {
    if (static_cast<int>(setting.group) != group) continue;
    // Pointer comparison, which works because the rows use the kInetSync constant itself.
    if (bKeepInetSync && setting.section == kInetSync) continue;
    const Default& d = setting.byDefault;
    std::visit(
        [&](auto member) {
          using Type = std::remove_reference_t<decltype(this->*member)>;
          // Resolved at compile time for each member type, so the number casts below are never
          // compiled for CString.
          if constexpr (std::is_same_v<Type, CString>) {
            // A text default is either the base font name or empty; no other source has a meaning
            // for text.
            this->*member = d.source == Default::BaseFontName ? m_strBaseFontName : CString();
          } else if (d.source == Default::SysColor) {
            this->*member = static_cast<Type>(GetSysColor(d.value));
          } else {
            this->*member = static_cast<Type>(d.source == Default::BaseFontSize ? m_nBaseFontSize : d.value);
          }
        },
        setting.member);
  }
}

// Covers the three groups, and through ResetOptions also the members without a row. The undo limit
// is left as it is.
void CAppSettings::ResetDefaults() {
  ResetOptions();
  ResetColors();
  ResetGroup(static_cast<int>(Group::Switches));
}

// The members cleared by name have no row in the table. A new setting kept outside it must be
// added here, in TakeSnapshot and in RestoreSnapshot.
void CAppSettings::ResetOptions() {
  ResetGroup(static_cast<int>(Group::Options));
  m_nPort = 0;
  m_strUID.Empty();
  m_strPWD.Empty();
  m_strProxyUID.Empty();
  m_strProxyPWD.Empty();
  m_dtLastInetSync = 0.0;
}

// Keeps the sync setup: the InetSync rows are skipped, and the port, logins and last sync time are
// not touched. The Reminders row is in the same group and is reset.
void CAppSettings::ResetGeneralOptions() { ResetGroup(static_cast<int>(Group::Options), true); }

// The group decides, not the section: ShowTaskStamps is stored under Appearance but belongs to
// Switches, so it survives this reset.
void CAppSettings::ResetColors() { ResetGroup(static_cast<int>(Group::Colors)); }

// Copies the values in table order without their names, so a snapshot fits only the table it was
// taken from. The base font, custom colours and known data files are not part of it.
CAppSettings::Snapshot CAppSettings::TakeSnapshot() const {
  Snapshot snapshot;
  snapshot.values.reserve(std::size(kSettings));
  for (const Setting& setting : kSettings)
    std::visit([&](auto member) { snapshot.values.emplace_back(this->*member); }, setting.member);
  snapshot.port = m_nPort;
  snapshot.uid = m_strUID;
  snapshot.pwd = m_strPWD;
  snapshot.proxyUid = m_strProxyUID;
  snapshot.proxyPwd = m_strProxyPWD;
  snapshot.lastSync = m_dtLastInetSync;
  return snapshot;
}

// Changes the members only; the store keeps its old values until something is saved. A snapshot of
// the wrong length is ignored as a whole, including the port and logins.
void CAppSettings::RestoreSnapshot(const Snapshot& snapshot) {
  if (snapshot.values.size() != std::size(kSettings)) return;  // not taken from these settings
  for (size_t i = 0; i < snapshot.values.size(); ++i) {
    std::visit(
        [&](auto member) {
          using Type = std::remove_reference_t<decltype(this->*member)>;
          // Position i was filled from row i, so the held type matches the member. std::get would
          // throw if it did not.
          this->*member = std::get<Type>(snapshot.values[i]);
        },
        kSettings[i].member);
  }
  m_nPort = snapshot.port;
  m_strUID = snapshot.uid;
  m_strPWD = snapshot.pwd;
  m_strProxyUID = snapshot.proxyUid;
  m_strProxyPWD = snapshot.proxyPwd;
  m_dtLastInetSync = snapshot.lastSync;
}

// The current value is handed on as the default, which lets a missing entry keep what the reset
// put there.
int CAppSettings::ReadInt(LPCTSTR section, LPCTSTR entry, int current) {
  return static_cast<int>(platform::GetProfileInt(m_profileKey, section, entry, current));
}

BOOL CAppSettings::ReadBool(LPCTSTR section, LPCTSTR entry, BOOL current) {
  // Normalises to 0 or 1, so a stored 5 is returned as 1.
  return ReadInt(section, entry, current) != 0 ? 1 : 0;
}

CString CAppSettings::ReadString(LPCTSTR section, LPCTSTR entry, const CString& current) {
  return CString(platform::GetProfileString(m_profileKey, section, entry, current));
}

BOOL CAppSettings::WriteInt(LPCTSTR section, LPCTSTR entry, int value) {
  return platform::WriteProfileInt(m_profileKey, section, entry, value);
}

BOOL CAppSettings::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  // Null is written as empty text, so the platform call never receives a null value.
  return platform::WriteProfileString(m_profileKey, section, entry, value ? value : u"");
}

// Can be repeated: each run starts from the defaults, so no value of an earlier run survives for
// an entry that has since gone, apart from the undo limit.
void CAppSettings::Load() {
  ResetDefaults();
  // Without a store the defaults stand and the log's enabled state is left alone.
  if (!HasApp()) return;

  for (const Setting& setting : kSettings) {
    if (setting.read == Read::NotRead) continue;
    std::visit(
        [&](auto member) {
          auto& value = this->*member;
          using Type = std::remove_reference_t<decltype(value)>;
          if constexpr (std::is_same_v<Type, CString>) {
            value = ReadString(setting.section, setting.entry, value);
          } else {
            // Colours go through int and back; the casts keep all 32 bits.
            int stored = ReadInt(setting.section, setting.entry, static_cast<int>(value));
            switch (setting.read) {
              case Read::Flag:
                stored = stored != 0 ? 1 : 0;
                break;
              case Read::Ranged:
                if (stored < setting.low || stored > setting.high) stored = setting.replacement;
                break;
              case Read::FontSize:
                // Font sizes are negative heights. A stored -14 is kept, while 0 or 12 gives the
                // base size, -11 unless SetBaseFont changed it.
                if (stored >= 0) stored = m_nBaseFontSize;
                break;
              default:
                break;
            }
            value = static_cast<Type>(stored);
          }
        },
        setting.member);
  }

  // Keeps the low 16 bits, so a stored 70000 becomes 4464.
  m_nPort = static_cast<WORD>(ReadInt(kInetSync, u"Port", m_nPort) & 0xFFFF);
  // The loop above must have run: it loads the two flags that decide whether stored logins are
  // read. With a flag off, the members stay empty whatever the store holds.
  if (m_bSaveCredentials) {
    m_strUID = AdoptText(GetProtectedProfileString(kInetSync, u"UID"));
    m_strPWD = AdoptText(GetProtectedProfileString(kInetSync, u"PWD"));
  } else {
    m_strUID.Empty();
    m_strPWD.Empty();
  }
  if (m_bProxySaveCredentials) {
    m_strProxyUID = AdoptText(GetProtectedProfileString(kInetSync, u"ProxyUID"));
    m_strProxyPWD = AdoptText(GetProtectedProfileString(kInetSync, u"ProxyPWD"));
  } else {
    m_strProxyUID.Empty();
    m_strProxyPWD.Empty();
  }
  // ResetDefaults has set the time to 0.0, so a missing entry gives stamp 0 and the time stays
  // 0.0.
  int stamp = ReadInt(kInetSync, u"Lsldt", SyncStamp(m_dtLastInetSync));
  m_dtLastInetSync = stamp * 0.001;

  // Comes last because m_bLogEnabled is known only after the loop.
  if (m_pLog) m_pLog->SetEnabled(m_bLogEnabled);
}

// Writes the rows marked kSaved and nothing else; logins, session and sync time have their own
// writers. One failed write does not stop the others, but makes the result FALSE. Having no store
// counts as success.
BOOL CAppSettings::Save() {
  if (!HasApp()) return TRUE;
  BOOL written = TRUE;
  for (const Setting& setting : kSettings) {
    // WM2005Menus has two rows for one entry. Only the pending one is saved, so the style in use
    // for this run cannot overwrite the choice for the next.
    if (!setting.saved) continue;
    std::visit(
        [&](auto member) {
          const auto& value = this->*member;
          BOOL ok = FALSE;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, CString>) {
            ok = WriteString(setting.section, setting.entry, value);
          } else {
            ok = WriteInt(setting.section, setting.entry, static_cast<int>(value));
          }
          if (!ok) written = FALSE;
        },
        setting.member);
  }
  return written;
}

// Stores the path at once, without waiting for the next Save.
void CAppSettings::SetLastUsedDataFile(LPCTSTR path) {
  m_strLastUsedDataFile = path;
  if (HasApp()) WriteString(kMainForm, u"LastUsedDataFile", m_strLastUsedDataFile);
}

// The member keeps the exact date while the store gets the truncated stamp, so after a Load a
// positive date may be up to 86.4 seconds earlier.
void CAppSettings::SetLastSyncTime(DATE date) {
  m_dtLastInetSync = date;
  if (HasApp()) WriteInt(kInetSync, u"Lsldt", SyncStamp(date));
}

// Takes ownership of a new[] text, which the caller must not use or free afterwards. Only the
// member changes; SaveInetSyncCredentials does the storing.
void CAppSettings::SetUID(LPTSTR text) { m_strUID = AdoptText(text); }

void CAppSettings::SetPWD(LPTSTR text) { m_strPWD = AdoptText(text); }

// The only writer of the logins and their two flags, since those rows are kLoadOnly and Save
// passes over them. Load checks the flags before it reads the logins back.
void CAppSettings::SaveInetSyncCredentials() {
  if (!HasApp()) return;
  WriteInt(kInetSync, u"SaveCredentials", m_bSaveCredentials);
  WriteProtectedProfileString(kInetSync, u"UID", m_strUID);
  WriteProtectedProfileString(kInetSync, u"PWD", m_strPWD);
  WriteInt(kInetSync, u"ProxySaveCredentials", m_bProxySaveCredentials);
  WriteProtectedProfileString(kInetSync, u"ProxyUID", m_strProxyUID);
  WriteProtectedProfileString(kInetSync, u"ProxyPWD", m_strProxyPWD);
}

// The caller owns the result and frees it with delete[]. It is read from the store on each call,
// as no member holds it, and is empty text when there is none.
LPTSTR CAppSettings::GetActiveSessionID() {
  if (!HasApp()) return NewText(u"");
  return NewText(platform::GetProfileString(m_profileKey, kInetSync, u"ActiveSessionID", u"").c_str());
}

void CAppSettings::SetActiveSessionID(LPTSTR text) {
  if (HasApp()) WriteString(kInetSync, u"ActiveSessionID", text);
  // Freed after the write, and also when there is no store, because the caller has given the text
  // away in either case.
  delete[] text;
}

// Reads the sealed bytes, opens them and returns a new[] copy for the caller. A missing entry, an
// empty value or a failed opening all give empty text, never null, so callers cannot tell them
// apart.
LPTSTR CAppSettings::GetProtectedProfileString(LPCTSTR section, LPCTSTR entry) {
  if (!HasApp()) return NewText(u"");
  BYTE* data = nullptr;
  UINT bytes = 0;
  if (!platform::GetProfileBinary(m_profileKey, section, entry, &data, &bytes) || !data) return NewText(u"");
  // An empty value, such as the one written after a failed seal, is not passed to UnprotectString;
  // the null becomes empty text in NewText.
  LPTSTR opened = bytes ? UnprotectString(data, bytes) : nullptr;
  delete[] data;
  // Copied because the opened text must go back through LocalFree, while callers such as AdoptText
  // use delete[].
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
  // Gives the zero-length write a valid address; the byte itself is not stored, as the count is 0.
  static const BYTE kNothing = 0;
  // A failed seal stores an empty value, never the clear text.
  platform::WriteProfileBinary(m_profileKey, section, entry, sealed && count ? sealed : &kNothing,
                               sealed ? count : 0);
  if (sealed) LocalFree(sealed);
}

// A height of 0 means the size from the settings, here and in the two methods below. The caller
// owns the font and releases it with DeleteObject.
HFONT CAppSettings::CreateItemFont(int height) { return CreateFont(TRUE, FALSE, height); }

// Uses the item face, one unit smaller where the height allows it.
HFONT CAppSettings::CreateSmallItemFont(int height) { return CreateFont(TRUE, TRUE, height); }

HFONT CAppSettings::CreateNoteFont(int height) { return CreateFont(FALSE, FALSE, height); }

// Has the name of a Windows function, so the system call at the end is qualified with :: to reach
// the global one.
HFONT CAppSettings::CreateFont(BOOL bItemFont, BOOL bSmaller, int height) {
  if (height == 0) height = bItemFont ? m_nItemFontSize : m_nNoteFontSize;
  // Heights are negative, so adding 1 shrinks: -11 becomes -10 and -9 becomes -8, while -8 stays
  // so that small text does not get smaller still.
  if (bItemFont && bSmaller && height <= -9) height += 1;
  // Doubling comes after the shrink, so the step scales with the screen: -11 becomes -10 and then
  // -20. A height passed by the caller is doubled too, so callers give unscaled values.
  if (IsVGAScreen()) height *= 2;

  LOGFONT font = {};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const CString& face = bItemFont ? m_strItemFontName : m_strNoteFontName;
  // lfFaceName holds LF_FACESIZE (32) characters with the terminator, so a longer name is cut to
  // 31.
  int length = std::min(face.GetLength(), LF_FACESIZE - 1);
  std::copy(face.GetString(), face.GetString() + length, font.lfFaceName);
  font.lfFaceName[length] = 0;
  return ::CreateFontIndirect(&font);
}
