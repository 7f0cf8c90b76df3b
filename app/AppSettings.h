// CAppSettings: the settings that belong to the device and the user rather
// than to a data file, kept in the registry under the application's settings
// key in the sections "Appearance", "MainForm", "Reminders" and "InetSync".
//
// The object is filled with defaults when constructed, read once at start
// (Load), edited in place by the options dialogs (the values are public
// members) and written back by Save. Reading never fails: a missing value
// takes its default and an out-of-range one its stated replacement. The sync
// logins and passwords are stored sealed with the platform's data protection;
// a sealed value that cannot be opened reads as empty.
//
// Registry access goes through the application object's profile calls. Until
// the application gives its settings key (SetProfileKey) there is no
// application object: Load keeps the defaults and nothing is written.
//
// The object owns the main log (installed with SetMainLog while it lives) and
// makes the fonts of the task lists and the note views.
//
// Thread rules: the user-interface thread only.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/gui/gdi/Gdi.h"
#include "storage/Log.h"

#include <array>
#include <list>
#include <string>
#include <variant>
#include <vector>

class CAppSettings {
 public:
  static constexpr int kCustomColorCount = 16;
  static constexpr int kDefaultUndoLimit = 10;
  static constexpr int kDefaultDeletedItemsTTL = 90;

  CAppSettings();
  virtual ~CAppSettings();
  CAppSettings(const CAppSettings&) = delete;
  CAppSettings& operator=(const CAppSettings&) = delete;

  // The application's settings key ("Software\VBQ\VBQ"); empty: no
  // application object.
  void SetProfileKey(const std::u16string& key) { m_profileKey = key; }
  const std::u16string& GetProfileKey() const { return m_profileKey; }
  bool HasApp() const { return !m_profileKey.empty(); }

  void ResetDefaults();
  // The general options (everything but the colours and display switches).
  void ResetOptions();
  // The general options but the "InetSync" ones: the sync server, logins
  // and security stay as the sync settings have them.
  void ResetGeneralOptions();
  // The colours and drawing switches of the task lists.
  void ResetColors();

  void Load();
  // FALSE when a value could not be written (the others are written still).
  BOOL Save();

  // Every setting's value as it is now (not the log, the known data files,
  // the profile key or the colour dialog's custom colours), for a dialog
  // that puts the settings back when it is cancelled.
  struct Snapshot {
    std::vector<std::variant<int, COLORREF, CString>> values;  // in the settings table's order
    WORD port = 0;
    CString uid, pwd, proxyUid, proxyPwd;
    DATE lastSync = 0.0;
  };
  Snapshot TakeSnapshot() const;
  void RestoreSnapshot(const Snapshot& snapshot);

  // Keeps the path and writes "LastUsedDataFile" at once.
  void SetLastUsedDataFile(LPCTSTR path);
  // Keeps the date and writes "Lsldt" at once.
  void SetLastSyncTime(DATE date);
  DATE GetLastSyncTime() const { return m_dtLastInetSync; }

  // Take ownership of a new[] text (null: empty) and free it.
  void SetUID(LPTSTR text);
  void SetPWD(LPTSTR text);
  void SetSaveCredentials(BOOL save) { m_bSaveCredentials = save; }
  LPCTSTR GetUID() const { return m_strUID; }
  LPCTSTR GetPWD() const { return m_strPWD; }
  // Writes the save switches and the sealed logins and passwords.
  void SaveInetSyncCredentials();

  // A new[] text, "" when missing; the caller frees it with delete[].
  LPTSTR GetActiveSessionID();
  // Writes the text and frees it (delete[]).
  void SetActiveSessionID(LPTSTR text);

  // A new[] text: the opened REG_BINARY value, "" when missing or unopenable.
  LPTSTR GetProtectedProfileString(LPCTSTR section, LPCTSTR entry);
  // Seals the text and stores it as REG_BINARY (an empty one when sealing fails).
  void WriteProtectedProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR text);

  // New fonts the caller deletes; a height of 0 takes the stored size.
  HFONT CreateItemFont(int height);
  HFONT CreateSmallItemFont(int height);
  HFONT CreateNoteFont(int height);

  // Saves, forgets the known data files and deletes the main log.
  void Release();

  CLog* GetMainLog() const { return m_pLog; }
  // The face and size of the item and note fonts that the resets use.
  void SetBaseFont(LPCTSTR name, int size);
  LPCTSTR GetBaseFontName() const { return m_strBaseFontName; }
  int GetBaseFontSize() const { return m_nBaseFontSize; }
  void AddKnownDataFile(LPCTSTR path) { m_knownDataFiles.emplace_back(path); }
  const std::list<CString>& GetKnownDataFiles() const { return m_knownDataFiles; }

  // --- "Appearance" ---
  COLORREF m_crCompleteItemColor = 0;
  COLORREF m_crProjectItemColor = 0;
  COLORREF m_crHideInTodoItemColor = 0;
  COLORREF m_crOverdueItemColor = 0;
  COLORREF m_crNeardueItemColor = 0;
  COLORREF m_crDueItemColor = 0;
  COLORREF m_crFolderItemColor = 0;
  COLORREF m_crCompleteBackColor = 0;
  COLORREF m_crProjectBackColor = 0;
  COLORREF m_crHideInTodoBackColor = 0;
  COLORREF m_crOverdueBackColor = 0;
  COLORREF m_crNeardueBackColor = 0;
  COLORREF m_crDueBackColor = 0;
  COLORREF m_crFolderBackColor = 0;
  COLORREF m_crOverdueUnderlineColor = 0;
  COLORREF m_crNeardueUnderlineColor = 0;
  COLORREF m_crDueUnderlineColor = 0;
  BOOL m_bUnderlineOverDueTasks = 0;
  BOOL m_bUnderlineNearDueTasks = 0;
  BOOL m_bUnderlineDueTasks = 0;
  BOOL m_bStrikeoutCompleteTasks = 0;
  BOOL m_bShowDisabledReminderSign = 0;
  BOOL m_bFolderBold = 0;
  BOOL m_bDrawOverDueText = 0;
  BOOL m_bDrawNearDueText = 0;
  BOOL m_bDrawDueText = 0;
  BOOL m_bDrawCompleteDueText = 0;
  BOOL m_bDrawStartText = 0;       // read only
  BOOL m_bShowTaskStamps = 0;      // read only
  BOOL m_bUseMargins = 0;          // read only
  BOOL m_bLogEnabled = 0;          // read only
  BOOL m_bInetSyncLogEnabled = 0;  // read only

  // --- "MainForm" ---
  BOOL m_bShowAppTitle = 0;
  BOOL m_bShowMoreButtonText = 0;
  BOOL m_bCancelAlwaysEnabled = 0;  // read only
  BOOL m_bWM2005Menus = 0;          // in effect for this run
  BOOL m_bWM2005MenusPending = 0;   // edited by the options, saved
  int m_nTodoNoteClickAction = 0;     // 0..2
  int m_nTodoDueClickAction = 0;      // 0..1
  int m_nTodoReminderClickAction = 0; // 0..1
  int m_nTodoRecurClickAction = 0;    // 0..2
  int m_nPlaceNoteClickAction = 0;    // 0..2
  BOOL m_bShowDueTimeForToday = 0;
  BOOL m_bUseToday = 0;
  BOOL m_bUseTomorrow = 0;
  BOOL m_bUseYesterday = 0;
  BOOL m_bUseWeekdaysForCurrentWeek = 0;
  BOOL m_bUseInNDays = 0;
  CString m_strItemFontName;
  int m_nItemFontSize = 0;  // negative pixel height
  CString m_strNoteFontName;
  int m_nNoteFontSize = 0;
  CString m_strDefDataFile;
  BOOL m_bLeftHandPopupMenus = 0;
  CString m_strLastUsedDataFile;
  BOOL m_bOpenLastUsed = 0;
  BOOL m_bEnableCSVImportExport = 0;  // read only
  BOOL m_bEnableDumpData = 0;         // read only
  BOOL m_bDisableSIP = 0;             // read only
  int m_nEnableDragAndDrop = 0;       // read only
  int m_nEnableDragImage = 0;         // read only
  int m_nShowRecurSignEnabled = 0;    // read only
  int m_nShowPlaceItemCounts = 0;     // read only
  int m_nDeletedItemsTTL = 0;         // days; read only
  int m_nUndoLimit = kDefaultUndoLimit;  // "MaxUndoCount"; read only

  // --- "Reminders" ---
  BOOL m_bNoRemindersIfCradled = 0;

  // --- "InetSync" (read only unless said otherwise) ---
  CString m_strServer;
  CString m_strURL;
  WORD m_nPort = 0;
  BOOL m_bSaveCredentials = 0;  // with the logins, by SaveInetSyncCredentials
  CString m_strUID;
  CString m_strPWD;
  CString m_strDataFormat;
  BOOL m_bProxySaveCredentials = 0;
  CString m_strProxyUID;
  CString m_strProxyPWD;
  int m_nUseInsecureInetSync = 0;
  DATE m_dtLastInetSync = 0.0;  // "Lsldt", by SetLastSyncTime

  // --- Not stored ---
  BOOL m_bRememberExpandedState = 1;
  BOOL m_bTabIcons = 1;            // property dialogs show tab images instead of texts
  int m_nDurationTextStyle = 1;    // passed to FormatDuration
  COLORREF m_customColors[kCustomColorCount] = {};  // of the colour dialog

 private:
  // Gives the settings of one reset group (see kSettings) their defaults;
  // with bKeepInetSync those of the "InetSync" section keep their values.
  void ResetGroup(int group, bool bKeepInetSync = false);

  HFONT CreateFont(BOOL bItemFont, BOOL bSmaller, int height);

  int ReadInt(LPCTSTR section, LPCTSTR entry, int current);
  BOOL ReadBool(LPCTSTR section, LPCTSTR entry, BOOL current);  // normalised to 0/1
  CString ReadString(LPCTSTR section, LPCTSTR entry, const CString& current);
  BOOL WriteInt(LPCTSTR section, LPCTSTR entry, int value);
  BOOL WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);

  std::u16string m_profileKey;
  CLog* m_pLog = nullptr;
  CString m_strBaseFontName;
  int m_nBaseFontSize = -11;
  std::list<CString> m_knownDataFiles;
};
