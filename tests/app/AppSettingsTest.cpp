/*
 * Checks how the settings object loads, saves, resets and restores its values through a profile
 * registry. A typical test writes raw entries with the Put helpers, builds an object that gets its
 * key and then loads, and compares members; what was stored is read back with the platform calls,
 * past the object under test. The key has to be set before loading, since an object without one
 * neither reads nor writes. The registry and the current log are shared state, so a test that
 * needs a second start ends the first object's scope before loading another.
 */
#include "app/AppSettings.h"

#include "platform/gui/gdi/Gdi.h"
#include "platform/system/Path.h"
#include "platform/system/Profile.h"
#include "storage/MainLog.h"
#include "storage/ScreenMetrics.h"
#include "tests/support/FixedScreen.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Built on the first call and kept, so the helpers and the objects under test address the same
// registry key.
const std::u16string& Key() {
  static const std::u16string key = platform::ProfileSettingsKey(u"VBQ", u"VBQ");
  return key;
}

// A failed ASSERT leaves just this helper, as it returns void; the test is marked failed but
// carries on with its next statement.
void PutInt(LPCTSTR section, LPCTSTR entry, int value) {
  ASSERT_TRUE(platform::WriteProfileInt(Key(), section, entry, value));
}

void PutString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  ASSERT_TRUE(platform::WriteProfileString(Key(), section, entry, value));
}

// The default -12345 stands for a missing entry. Tests compare against it to show that nothing was
// stored, so it must stay a number that no test stores.
int GetInt(LPCTSTR section, LPCTSTR entry) {
  return static_cast<int>(platform::GetProfileInt(Key(), section, entry, -12345));
}

// Settings of an application whose registry key is set, loaded.
std::unique_ptr<CAppSettings> Loaded() {
  auto settings = std::make_unique<CAppSettings>();
  // Must come before Load, because an object without a key loads nothing and would keep its
  // defaults.
  settings->SetProfileKey(Key());
  settings->Load();
  return settings;
}

// Gives a heap copy including the terminator, hence length + 1 characters: "ann" takes four. The
// tests pass it straight to setters such as SetUID and do not delete it afterwards.
LPTSTR NewText(const char16_t* text) {
  size_t length = std::char_traits<char16_t>::length(text);
  LPTSTR copy = new TCHAR[length + 1];
  std::memcpy(copy, text, (length + 1) * sizeof(TCHAR));
  return copy;
}

// Takes over a buffer made with new[] and frees it, so the pointer is dead after the call. Null
// and empty text both come out as an empty string, so a test using this cannot tell them apart.
std::u16string Take(LPTSTR text) {
  std::u16string result = text ? text : u"";
  delete[] text;
  return result;
}

using vorbel::test::FixedScreen;

// Reads the description and then deletes the font, so the handle must not be used again. GetObject
// answers the number of bytes it filled in, which has to be the whole LOGFONT.
LOGFONT FontOf(HFONT font) {
  LOGFONT description = {};
  EXPECT_NE(font, nullptr);
  EXPECT_EQ(GetObject(font, sizeof(description), &description), static_cast<int>(sizeof(description)));
  DeleteObject(font);
  return description;
}

// Stores nothing beforehand, so each value seen is a default. It therefore needs a registry
// without entries under the key when it starts.
TEST(AppSettingsTest, EmptyRegistryGivesEveryDefault) {
  auto s = Loaded();
  // The expected colours are asked of the system at run time, because these defaults follow its
  // colour scheme and are not fixed numbers.
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF window = GetSysColor(COLOR_WINDOW);

  EXPECT_EQ(s->m_crCompleteItemColor, grey);
  EXPECT_EQ(s->m_crProjectItemColor, highlight);
  EXPECT_EQ(s->m_crHideInTodoItemColor, grey);
  EXPECT_EQ(s->m_crOverdueItemColor, text);
  EXPECT_EQ(s->m_crNeardueItemColor, text);
  EXPECT_EQ(s->m_crDueItemColor, text);
  EXPECT_EQ(s->m_crFolderItemColor, text);
  for (COLORREF back : {s->m_crCompleteBackColor, s->m_crProjectBackColor, s->m_crHideInTodoBackColor,
                        s->m_crOverdueBackColor, s->m_crNeardueBackColor, s->m_crDueBackColor,
                        s->m_crFolderBackColor})
    EXPECT_EQ(back, window);
  // A COLORREF is laid out as 0x00BBGGRR, so 0x000008DE is red 0xDE, green 0x08 and no blue.
  EXPECT_EQ(s->m_crOverdueUnderlineColor, 0x000008DEu);
  EXPECT_EQ(s->m_crNeardueUnderlineColor, 0x00007BE7u);
  // The decimal 16218937 is 0x00F77B39, the same colour the custom colour table below expects in
  // its fifth place.
  EXPECT_EQ(s->m_crDueUnderlineColor, 16218937u);

  // Switches that default to 1 and to 0.
  for (BOOL on : {s->m_bUnderlineOverDueTasks, s->m_bUnderlineNearDueTasks, s->m_bUnderlineDueTasks,
                  s->m_bStrikeoutCompleteTasks, s->m_bFolderBold, s->m_bDrawOverDueText, s->m_bDrawNearDueText,
                  s->m_bDrawDueText, s->m_bDrawCompleteDueText, s->m_bUseMargins, s->m_bShowMoreButtonText,
                  s->m_bCancelAlwaysEnabled, s->m_bShowDueTimeForToday, s->m_bUseToday, s->m_bUseTomorrow,
                  s->m_bUseYesterday, s->m_bUseWeekdaysForCurrentWeek, s->m_bUseInNDays, s->m_bSaveCredentials,
                  s->m_bRememberExpandedState, s->m_bTabIcons})
    EXPECT_EQ(on, 1);
  for (BOOL off : {s->m_bShowDisabledReminderSign, s->m_bDrawStartText, s->m_bShowTaskStamps, s->m_bLogEnabled,
                   s->m_bInetSyncLogEnabled, s->m_bShowAppTitle, s->m_bWM2005Menus, s->m_bWM2005MenusPending,
                   s->m_bLeftHandPopupMenus, s->m_bOpenLastUsed, s->m_bEnableCSVImportExport, s->m_bEnableDumpData,
                   s->m_bDisableSIP, s->m_bNoRemindersIfCradled, s->m_bProxySaveCredentials})
    EXPECT_EQ(off, 0);

  EXPECT_EQ(s->m_nTodoNoteClickAction, 1);
  EXPECT_EQ(s->m_nTodoDueClickAction, 0);
  EXPECT_EQ(s->m_nTodoReminderClickAction, 0);
  EXPECT_EQ(s->m_nTodoRecurClickAction, 0);
  EXPECT_EQ(s->m_nPlaceNoteClickAction, 0);
  EXPECT_EQ(s->m_strItemFontName, CString(u"Tahoma"));
  EXPECT_EQ(s->m_nItemFontSize, -11);
  EXPECT_EQ(s->m_strNoteFontName, CString(u"Tahoma"));
  EXPECT_EQ(s->m_nNoteFontSize, -11);
  EXPECT_TRUE(s->m_strDefDataFile.IsEmpty());
  EXPECT_TRUE(s->m_strLastUsedDataFile.IsEmpty());
  EXPECT_EQ(s->m_nEnableDragAndDrop, 1);
  EXPECT_EQ(s->m_nEnableDragImage, 0);
  EXPECT_EQ(s->m_nShowRecurSignEnabled, 0);
  EXPECT_EQ(s->m_nShowPlaceItemCounts, 1);
  EXPECT_EQ(s->m_nDeletedItemsTTL, 90);
  EXPECT_EQ(s->m_nUndoLimit, 10);

  EXPECT_TRUE(s->m_strServer.IsEmpty());
  EXPECT_TRUE(s->m_strURL.IsEmpty());
  EXPECT_EQ(s->m_nPort, 0);
  EXPECT_TRUE(s->m_strUID.IsEmpty());
  EXPECT_TRUE(s->m_strPWD.IsEmpty());
  EXPECT_TRUE(s->m_strDataFormat.IsEmpty());
  EXPECT_TRUE(s->m_strProxyUID.IsEmpty());
  EXPECT_TRUE(s->m_strProxyPWD.IsEmpty());
  EXPECT_EQ(s->m_nUseInsecureInetSync, 0);  // HTTPS by default
  EXPECT_EQ(s->GetLastSyncTime(), 0.0);
  EXPECT_EQ(s->m_nDurationTextStyle, 1);

  EXPECT_EQ(s->GetBaseFontName(), CString(u"Tahoma"));
  EXPECT_EQ(s->GetBaseFontSize(), -11);
  EXPECT_TRUE(s->GetKnownDataFiles().empty());
  ASSERT_NE(s->GetMainLog(), nullptr);
  EXPECT_FALSE(s->GetMainLog()->IsEnabled());
  // The global log has to be the very object the settings own, not a second one with the same
  // state.
  EXPECT_EQ(GetLog(), s->GetMainLog());

  // With an empty registry the custom colours repeat defaults checked above: the highlight and
  // grey system colours and the three underline colours, with grey appearing twice.
  const COLORREF custom[6] = {highlight, grey, 0x000008DE, 0x00007BE7, 0x00F77B39, grey};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->m_customColors[i], custom[i]) << i;
}

TEST(AppSettingsTest, MainLogFileIsTheProgramPathWithLogAppended) {
  // Neither a key nor Load is needed here: the constructor alone gives the log its file name.
  CAppSettings s;
  LPCTSTR file = s.GetMainLog()->GetFileName();
  ASSERT_NE(file, nullptr);
  std::u16string name(file);
  // Asserted before the subtraction below, since size() - 4 on a shorter name would wrap round to
  // a huge position. It also demands some text in front of the ending.
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 4), u".log");
}

// The first object is gone before the second one loads, so what comes back must have been stored.
// Each value set differs from the default of its member; otherwise a value that was never written
// would pass unnoticed.
TEST(AppSettingsTest, SavedValuesComeBack) {
  {
    auto s = Loaded();
    s->m_crCompleteItemColor = 0x00123456;
    s->m_crFolderBackColor = 0x00ABCDEF;
    s->m_crDueUnderlineColor = 0x00010203;
    s->m_bUnderlineOverDueTasks = 0;
    s->m_bFolderBold = 0;
    s->m_bShowDisabledReminderSign = 1;
    s->m_bDrawCompleteDueText = 0;
    s->m_bShowAppTitle = 1;
    s->m_bShowMoreButtonText = 0;
    s->m_bNoRemindersIfCradled = 1;
    s->m_nTodoNoteClickAction = 2;
    s->m_nTodoDueClickAction = 1;
    s->m_nTodoReminderClickAction = 1;
    s->m_nTodoRecurClickAction = 2;
    s->m_nPlaceNoteClickAction = 2;
    s->m_bShowDueTimeForToday = 0;
    s->m_bUseYesterday = 0;
    s->m_bUseInNDays = 0;
    s->m_strItemFontName = u"DejaVu Sans";
    s->m_nItemFontSize = -14;
    s->m_strNoteFontName = u"Courier";
    s->m_nNoteFontSize = -9;
    s->m_strDefDataFile = u"\\My Documents\\Work.vbd";
    s->m_bLeftHandPopupMenus = 1;
    s->m_strLastUsedDataFile = u"\\My Documents\\Home.vbd";
    s->m_bOpenLastUsed = 1;
    s->Save();
  }
  auto s = Loaded();
  EXPECT_EQ(s->m_crCompleteItemColor, 0x00123456u);
  EXPECT_EQ(s->m_crFolderBackColor, 0x00ABCDEFu);
  EXPECT_EQ(s->m_crDueUnderlineColor, 0x00010203u);
  EXPECT_EQ(s->m_bUnderlineOverDueTasks, 0);
  EXPECT_EQ(s->m_bFolderBold, 0);
  EXPECT_EQ(s->m_bShowDisabledReminderSign, 1);
  EXPECT_EQ(s->m_bDrawCompleteDueText, 0);
  EXPECT_EQ(s->m_bShowAppTitle, 1);
  EXPECT_EQ(s->m_bShowMoreButtonText, 0);
  EXPECT_EQ(s->m_bNoRemindersIfCradled, 1);
  EXPECT_EQ(s->m_nTodoNoteClickAction, 2);
  EXPECT_EQ(s->m_nTodoDueClickAction, 1);
  EXPECT_EQ(s->m_nTodoReminderClickAction, 1);
  EXPECT_EQ(s->m_nTodoRecurClickAction, 2);
  EXPECT_EQ(s->m_nPlaceNoteClickAction, 2);
  EXPECT_EQ(s->m_bShowDueTimeForToday, 0);
  // Not touched by the first object, so it shows that saving changed values leaves a neighbouring
  // switch at its default of 1.
  EXPECT_EQ(s->m_bUseToday, 1);
  EXPECT_EQ(s->m_bUseYesterday, 0);
  EXPECT_EQ(s->m_bUseInNDays, 0);
  EXPECT_EQ(s->m_strItemFontName, CString(u"DejaVu Sans"));
  EXPECT_EQ(s->m_nItemFontSize, -14);
  EXPECT_EQ(s->m_strNoteFontName, CString(u"Courier"));
  EXPECT_EQ(s->m_nNoteFontSize, -9);
  EXPECT_EQ(s->m_strDefDataFile, CString(u"\\My Documents\\Work.vbd"));
  EXPECT_EQ(s->m_bLeftHandPopupMenus, 1);
  EXPECT_EQ(s->m_strLastUsedDataFile, CString(u"\\My Documents\\Home.vbd"));
  EXPECT_EQ(s->m_bOpenLastUsed, 1);
}

// Covers entries that are loaded but that Save leaves alone. Values are put into the registry
// directly, because saving them through the object would not store them.
TEST(AppSettingsTest, ReadOnlyValuesAreReadButNotWritten) {
  PutInt(u"MainForm", u"EnableDumpData", 7);
  PutInt(u"MainForm", u"EnableDragImage", 7);
  PutInt(u"Appearance", u"DrawStartText", 1);
  PutString(u"InetSync", u"Server", u"sync.example.org");
  PutInt(u"InetSync", u"UseInsecureInetSync", 1);
  {
    auto s = Loaded();
    EXPECT_EQ(s->m_bEnableDumpData, 1);   // normalised
    EXPECT_EQ(s->m_nEnableDragImage, 7);  // kept as stored
    EXPECT_EQ(s->m_bDrawStartText, 1);
    EXPECT_EQ(s->m_strServer, CString(u"sync.example.org"));
    EXPECT_EQ(s->m_nUseInsecureInetSync, 1);  // plain HTTP only when chosen
    // These three members are changed in memory to values other than their defaults. If Save wrote
    // them, the entries would exist and the checks below would find 1, 50 and 0 instead of -12345.
    s->m_bDisableSIP = 1;
    s->m_nUndoLimit = 50;
    s->m_bCancelAlwaysEnabled = 0;
    s->Save();
  }
  EXPECT_EQ(GetInt(u"MainForm", u"DisableSIP"), -12345);
  EXPECT_EQ(GetInt(u"MainForm", u"MaxUndoCount"), -12345);
  EXPECT_EQ(GetInt(u"MainForm", u"CancelAlwaysEnabled"), -12345);
  // Still the 7 stored at the start, so saving did not overwrite the entry either.
  EXPECT_EQ(GetInt(u"MainForm", u"EnableDragImage"), 7);
}

// Each row stores one number and names the member it should reach. The undo limit accepts 5 to
// 100: 5 and 100 are kept, while 4 and 101 turn into 10. An unusable value is replaced by the
// default and not moved to the nearest limit. Font sizes must be negative, so 12 and 0 both become
// -11.
TEST(AppSettingsTest, OutOfRangeValuesTakeTheirReplacement) {
  const struct {
    LPCTSTR entry;
    int stored;
    int expected;
    // A pointer to member lets one loop check different fields; it is applied to the loaded object
    // in the comparison below.
    int CAppSettings::*member;
  } cases[] = {
      {u"MaxUndoCount", 4, 10, &CAppSettings::m_nUndoLimit},
      {u"MaxUndoCount", 5, 5, &CAppSettings::m_nUndoLimit},
      {u"MaxUndoCount", 100, 100, &CAppSettings::m_nUndoLimit},
      {u"MaxUndoCount", 101, 10, &CAppSettings::m_nUndoLimit},
      {u"DeletedItemsTTL", 0, 90, &CAppSettings::m_nDeletedItemsTTL},
      {u"DeletedItemsTTL", -3, 90, &CAppSettings::m_nDeletedItemsTTL},
      {u"DeletedItemsTTL", 7, 7, &CAppSettings::m_nDeletedItemsTTL},
      {u"TodoNoteClickAction", 3, 1, &CAppSettings::m_nTodoNoteClickAction},
      {u"TodoNoteClickAction", -1, 1, &CAppSettings::m_nTodoNoteClickAction},
      {u"TodoNoteClickAction", 0, 0, &CAppSettings::m_nTodoNoteClickAction},
      {u"TodoDueClickAction", 2, 0, &CAppSettings::m_nTodoDueClickAction},
      {u"TodoReminderClickAction", 2, 0, &CAppSettings::m_nTodoReminderClickAction},
      {u"TodoRecurClickAction", -1, 0, &CAppSettings::m_nTodoRecurClickAction},
      {u"TodoRecurClickAction", 3, 0, &CAppSettings::m_nTodoRecurClickAction},
      {u"PlaceNoteClickAction", 3, 0, &CAppSettings::m_nPlaceNoteClickAction},
      {u"ItemFontSize", 12, -11, &CAppSettings::m_nItemFontSize},
      {u"ItemFontSize", 0, -11, &CAppSettings::m_nItemFontSize},
      {u"ItemFontSize", -14, -14, &CAppSettings::m_nItemFontSize},
      {u"NoteFontSize", 1, -11, &CAppSettings::m_nNoteFontSize},
      {u"EnableDragAndDrop", 0, 0, &CAppSettings::m_nEnableDragAndDrop},
  };
  for (const auto& c : cases) {
    PutInt(u"MainForm", c.entry, c.stored);
    auto s = std::make_unique<CAppSettings>();
    s->SetProfileKey(Key());
    s->Load();
    // The entry name is narrowed character by character for the failure message, which works
    // because the names in the table are plain ASCII.
    EXPECT_EQ((*s).*c.member, c.expected) << std::string(c.entry, c.entry + std::char_traits<char16_t>::length(c.entry))
                                           << " = " << c.stored;
    s->SetProfileKey(u"");  // keep the registry as the case left it
  }
}

// For the normalised entries any non-zero number means on: 5 and -2 both read as 1. FolderBold is
// passed through as stored, so code that compares it with 1 would miss a stored 5.
TEST(AppSettingsTest, NormalisedSwitchesReadAsZeroOrOne) {
  PutInt(u"MainForm", u"UseToday", 5);
  PutInt(u"Appearance", u"UseMargins", 0);
  PutInt(u"Appearance", u"ShowTaskStamps", -2);
  PutInt(u"Appearance", u"FolderBold", 5);  // not normalised
  auto s = Loaded();
  EXPECT_EQ(s->m_bUseToday, 1);
  EXPECT_EQ(s->m_bUseMargins, 0);
  EXPECT_EQ(s->m_bShowTaskStamps, 1);
  EXPECT_EQ(s->m_bFolderBold, 5);
}

// The stored number is wider than 16 bits: 0x12345 loses its top digit and leaves 0x2345, which is
// 9029.
TEST(AppSettingsTest, PortKeepsItsLowSixteenBits) {
  PutInt(u"InetSync", u"Port", 0x12345);
  EXPECT_EQ(Loaded()->m_nPort, 0x2345);
}

TEST(AppSettingsTest, LastSyncTimeIsStoredInThousandthsOfADay) {
  {
    auto s = Loaded();
    s->SetLastSyncTime(45678.12345678);
    // Read before any Save, so the setter itself writes. The time is multiplied by 1000 and kept
    // as a whole number: 45678.12345678 gives 45678123, and loading divides it back to 45678.123.
    // The digits after the third decimal are lost.
    EXPECT_EQ(GetInt(u"InetSync", u"Lsldt"), 45678123);
  }
  EXPECT_DOUBLE_EQ(Loaded()->GetLastSyncTime(), 45678.123);
  // A date too large for the stored form is kept in memory but stored as 0.
  auto s = Loaded();
  // Times 1000 this would be 1e15, far above 2147483647, the largest value a 32-bit int can hold.
  // The entry becomes 0, which a later load reads as no last sync time.
  s->SetLastSyncTime(1e12);
  EXPECT_EQ(s->GetLastSyncTime(), 1e12);
  EXPECT_EQ(GetInt(u"InetSync", u"Lsldt"), 0);
}

TEST(AppSettingsTest, LastUsedDataFileIsWrittenAtOnce) {
  auto s = Loaded();
  s->SetLastUsedDataFile(u"\\My Documents\\Work.vbd");
  // Checked while the object is alive and without a call to Save, so the setter must have written
  // the entry by itself.
  EXPECT_EQ(platform::GetProfileString(Key(), u"MainForm", u"LastUsedDataFile", u"-"), u"\\My Documents\\Work.vbd");
}

TEST(AppSettingsTest, WM2005MenusChangeWaitsForTheNextStart) {
  {
    auto s = Loaded();
    // The setting has two members: the pending one is what the user chose, the other is what the
    // running program uses. Save stores the choice without touching the value in use, and the next
    // load copies it into both.
    s->m_bWM2005MenusPending = 1;
    s->Save();
    EXPECT_EQ(s->m_bWM2005Menus, 0);
  }
  auto s = Loaded();
  EXPECT_EQ(s->m_bWM2005Menus, 1);
  EXPECT_EQ(s->m_bWM2005MenusPending, 1);
}

TEST(AppSettingsTest, WithoutApplicationNothingIsReadOrWritten) {
  // Stored so that there is something to find: had Load read the registry without a key, the title
  // switch would be 1 and not 0.
  PutInt(u"MainForm", u"ShowAppTitle", 1);
  CAppSettings s;
  s.Load();
  EXPECT_EQ(s.m_bShowAppTitle, 0);
  s.m_bOpenLastUsed = 1;
  s.Save();
  s.SetLastUsedDataFile(u"\\x.vbd");
  // The member takes the new path even without a key; just the write to the registry is left out.
  EXPECT_EQ(s.m_strLastUsedDataFile, CString(u"\\x.vbd"));
  EXPECT_EQ(GetInt(u"MainForm", u"OpenLastUsed"), -12345);
  EXPECT_EQ(platform::GetProfileString(Key(), u"MainForm", u"LastUsedDataFile", u"-"), u"-");
}

// Runs once with the log off and once with it on. A stored 3 has to read as 1, so the switch is
// normalised before it reaches the log.
TEST(AppSettingsTest, LogEnabledSwitchesTheMainLog) {
  for (int enabled : {0, 1}) {
    std::filesystem::path file = vorbel::test::TempDir() / (enabled ? "on.log" : "off.log");
    PutInt(u"Appearance", u"LogEnabled", enabled ? 3 : 0);
    CAppSettings s;
    std::u16string path = platform::PlatformPath(file);
    // Set before Load, so that the log is already pointing into the test's directory when loading
    // may switch it on, and not at the file beside the program.
    s.GetMainLog()->SetFileName(path.c_str());
    s.SetProfileKey(Key());
    s.Load();
    EXPECT_EQ(s.m_bLogEnabled, enabled);
    EXPECT_EQ(s.GetMainLog()->IsEnabled(), enabled);
    // Written through the global log to show that it is the one the settings switched. The file
    // comes into being just when the log is enabled, so its existence tells whether the line was
    // let through.
    GetLog()->Write(u"a line");
    EXPECT_EQ(std::filesystem::exists(file), enabled == 1) << enabled;
  }
}

// Release stores the values without a separate Save, then lets go of the log and the list of known
// files. The settings object itself still exists and can be asked afterwards.
TEST(AppSettingsTest, ReleaseSavesAndDropsTheMainLog) {
  auto s = Loaded();
  s->AddKnownDataFile(u"\\a.vbd");
  s->m_bShowAppTitle = 1;
  s->Release();
  EXPECT_EQ(s->GetMainLog(), nullptr);
  // After the main log is dropped the global one is a disabled log and not null, so code that logs
  // during shutdown needs no null check.
  EXPECT_NE(GetLog(), nullptr);
  EXPECT_FALSE(GetLog()->IsEnabled());
  EXPECT_TRUE(s->GetKnownDataFiles().empty());
  EXPECT_EQ(GetInt(u"MainForm", u"ShowAppTitle"), 1);
}

TEST(AppSettingsTest, CredentialsAreStoredSealedAndReadBack) {
  const std::u16string password = u"s3cret-Pässword";
  {
    auto s = Loaded();
    s->SetUID(NewText(u"ann"));
    s->SetPWD(NewText(password.c_str()));
    // Off by default, and the proxy name and password are not read back while it is off, so it
    // must be set for the last two checks to hold.
    s->m_bProxySaveCredentials = 1;
    s->m_strProxyUID = u"proxy-user";
    s->m_strProxyPWD = u"proxy-pass";
    s->SaveInetSyncCredentials();
  }
  // Stored as binary, and the clear text appears nowhere in it.
  BYTE* data = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(platform::GetProfileBinary(Key(), u"InetSync", u"PWD", &data, &bytes));
  std::string raw(reinterpret_cast<const char*>(data), bytes);
  // The buffer from the binary read belongs to the caller and was made with new[]; its content is
  // copied into a string first.
  delete[] data;
  // The password is viewed as raw UTF-16 bytes, two for each code unit, because that is how a
  // plain copy would lie in memory. The second search, with one byte per character, also catches a
  // narrowed copy.
  std::string clear(reinterpret_cast<const char*>(password.data()), password.size() * sizeof(char16_t));
  EXPECT_EQ(raw.find(clear), std::string::npos);
  EXPECT_EQ(raw.find("s3cret"), std::string::npos);
  // The entry is binary, so reading it as a string gives the default.
  EXPECT_EQ(platform::GetProfileString(Key(), u"InetSync", u"PWD", u"-"), u"-");

  auto s = Loaded();
  EXPECT_EQ(s->m_bSaveCredentials, 1);
  EXPECT_EQ(s->GetUID(), std::u16string(u"ann"));
  EXPECT_EQ(s->GetPWD(), password);
  EXPECT_EQ(s->m_bProxySaveCredentials, 1);
  EXPECT_EQ(s->m_strProxyUID, CString(u"proxy-user"));
  EXPECT_EQ(s->m_strProxyPWD, CString(u"proxy-pass"));
}

TEST(AppSettingsTest, CredentialsAreNotReadWhenNotToBeSaved) {
  {
    auto s = Loaded();
    s->SetUID(NewText(u"ann"));
    s->SetPWD(NewText(u"pw"));
    s->m_strProxyUID = u"p";
    s->m_strProxyPWD = u"q";
    s->SaveInetSyncCredentials();  // proxy switch off, so its values are not read back
    // Written straight to the registry after the credentials are saved. They remain stored, and
    // the next load must skip them because of the switch and not because they are missing.
    PutInt(u"InetSync", u"SaveCredentials", 0);
  }
  auto s = Loaded();
  EXPECT_EQ(s->m_bSaveCredentials, 0);
  EXPECT_TRUE(s->m_strUID.IsEmpty());
  EXPECT_TRUE(s->m_strPWD.IsEmpty());
  EXPECT_TRUE(s->m_strProxyUID.IsEmpty());
  EXPECT_TRUE(s->m_strProxyPWD.IsEmpty());
}

// A value that cannot be unsealed must load as empty text, not as garbage and not as a failure of
// the whole load. The password gets arbitrary bytes, the user name a string where binary is
// expected, and a missing entry gives the same empty result.
TEST(AppSettingsTest, UnopenableProtectedValueReadsEmpty) {
  const BYTE junk[] = {'V', 'B', 'P', '1', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                       21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
  ASSERT_TRUE(platform::WriteProfileBinary(Key(), u"InetSync", u"PWD", junk, sizeof(junk)));
  PutString(u"InetSync", u"UID", u"clear text of the wrong type");
  auto s = Loaded();
  EXPECT_TRUE(s->m_strPWD.IsEmpty());
  EXPECT_TRUE(s->m_strUID.IsEmpty());
  EXPECT_EQ(Take(s->GetProtectedProfileString(u"InetSync", u"Missing")), u"");
}

TEST(AppSettingsTest, ProtectedProfileStringRoundTrip) {
  auto s = Loaded();
  s->WriteProtectedProfileString(u"InetSync", u"X", u"value");
  EXPECT_EQ(Take(s->GetProtectedProfileString(u"InetSync", u"X")), u"value");
  // Writing empty text over an earlier value must hide it: the next read gives an empty string and
  // not "value" again.
  s->WriteProtectedProfileString(u"InetSync", u"X", u"");
  EXPECT_EQ(Take(s->GetProtectedProfileString(u"InetSync", u"X")), u"");
}

// The session id passes through the registry without Save. Each read hands out a buffer of its
// own, which Take frees.
TEST(AppSettingsTest, ActiveSessionIdIsReadAndWrittenDirectly) {
  auto s = Loaded();
  EXPECT_EQ(Take(s->GetActiveSessionID()), u"");
  s->SetActiveSessionID(NewText(u"abc-123"));
  EXPECT_EQ(Take(s->GetActiveSessionID()), u"abc-123");
}

// The two resets divide the members between them, and FolderBold goes with the colours although it
// is a switch. ResetOptions clears the server too.
TEST(AppSettingsTest, ResetOptionsLeavesColoursAndResetColorsLeavesOptions) {
  auto s = Loaded();
  s->m_crFolderItemColor = 0x00112233;
  s->m_bFolderBold = 0;
  s->m_bShowAppTitle = 1;
  s->m_nItemFontSize = -20;
  s->m_strServer = u"host";
  s->ResetOptions();
  EXPECT_EQ(s->m_crFolderItemColor, 0x00112233u);
  EXPECT_EQ(s->m_bFolderBold, 0);
  EXPECT_EQ(s->m_bShowAppTitle, 0);
  EXPECT_EQ(s->m_nItemFontSize, -11);
  EXPECT_TRUE(s->m_strServer.IsEmpty());
  // Switched on again because ResetOptions has just cleared it; otherwise the last check could not
  // tell whether ResetColors left it alone.
  s->m_bShowAppTitle = 1;
  s->ResetColors();
  EXPECT_EQ(s->m_crFolderItemColor, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(s->m_bFolderBold, 1);
  EXPECT_EQ(s->m_bShowAppTitle, 1);
}

// Unlike ResetOptions, which empties the server name, this narrower reset keeps the connection
// settings and credentials. The values set here differ from the defaults, so a reset of any of
// them would show.
TEST(AppSettingsTest, TheGeneralResetLeavesTheInetSyncSettingsAlone) {
  auto s = Loaded();
  s->m_bShowAppTitle = 1;
  s->m_nDeletedItemsTTL = 3;
  s->m_strServer = u"host";
  s->m_nUseInsecureInetSync = 1;
  s->m_bSaveCredentials = 0;
  s->m_strUID = u"ann";
  s->ResetGeneralOptions();
  EXPECT_EQ(s->m_bShowAppTitle, 0);
  EXPECT_EQ(s->m_nDeletedItemsTTL, CAppSettings::kDefaultDeletedItemsTTL);
  EXPECT_EQ(std::u16string(s->m_strServer), u"host");
  EXPECT_EQ(s->m_nUseInsecureInetSync, 1);
  EXPECT_EQ(s->m_bSaveCredentials, 0);
  EXPECT_EQ(std::u16string(s->m_strUID), u"ann");
}

TEST(AppSettingsTest, ASnapshotPutsEveryValueBack) {
  auto s = Loaded();
  s->m_strUID = u"ann";
  s->m_nPort = 8080;
  const CAppSettings::Snapshot before = s->TakeSnapshot();
  // Several changes are piled up, by a reset and by hand, so that restoring has differences to
  // undo in colours, fonts, switches, text and numbers.
  s->ResetDefaults();
  s->m_crDueBackColor = 0x00010203;
  s->m_strItemFontName = u"Other";
  s->m_bWM2005Menus = 1;
  s->m_strUID.Empty();
  s->m_nPort = 1;
  s->RestoreSnapshot(before);
  EXPECT_TRUE(s->TakeSnapshot().values == before.values);
  EXPECT_EQ(std::u16string(s->m_strUID), u"ann");
  EXPECT_EQ(s->m_nPort, 8080);
  // A snapshot of something else is refused rather than misread.
  s->m_bShowAppTitle = 1;
  // An empty snapshot does not have the expected content. It must leave the object as it is; the
  // switch was set just before so that a partial restore would show.
  s->RestoreSnapshot(CAppSettings::Snapshot{});
  EXPECT_EQ(s->m_bShowAppTitle, 1);
}

// Makes the registry refuse every write of the value of that name.
void RefuseRegistryValue(const std::string& name) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((vorbel::test::HomeDir() / "registry.db").c_str(), &db), SQLITE_OK);
  // A write may insert a new row or update an existing one, so both need a trigger. Triggers are
  // kept in the database file and go on working after this connection closes. The name is pasted
  // into the SQL text, so it must not contain a quote.
  const std::string sql = "create trigger refuse_insert before insert on vals when new.name = '" + name +
                          "' begin select raise(abort, 'refused'); end;"
                          "create trigger refuse_update before update on vals when new.name = '" + name +
                          "' begin select raise(abort, 'refused'); end;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(AppSettingsTest, SaveAnswersWhetherEveryValueWasWritten) {
  auto s = Loaded();
  EXPECT_TRUE(s->Save());
  CAppSettings withoutApp;
  EXPECT_TRUE(withoutApp.Save());  // nothing to write is no failure

  // The registry refuses the first value: the save says so, and still
  // writes the values after it.
  const int before = GetInt(u"Appearance", u"CompleteItemColor");
  RefuseRegistryValue("CompleteItemColor");
  s->m_crCompleteItemColor = RGB(1, 2, 3);
  s->m_bNoRemindersIfCradled = TRUE;
  EXPECT_FALSE(s->Save());
  EXPECT_EQ(GetInt(u"Appearance", u"CompleteItemColor"), before);
  // This entry is written after the refused one. Its new value shows that Save goes on past a
  // failure and still answers FALSE at the end.
  EXPECT_EQ(GetInt(u"Reminders", u"NoRemindersIfCradled"), 1);
}

// The base font replaces Tahoma and -11 as the source for a reset, for the item font and the note
// font alike.
TEST(AppSettingsTest, ResetsUseTheBaseFont) {
  auto s = Loaded();
  s->SetBaseFont(u"DejaVu Sans", -13);
  s->ResetOptions();
  EXPECT_EQ(s->m_strItemFontName, CString(u"DejaVu Sans"));
  EXPECT_EQ(s->m_nNoteFontSize, -13);
}

// A non-zero asked height replaces the stored one, and the result doubles on the 480 by 640
// screen: -7 asked for a note gives -14. The smaller item font goes one step down first, so -11
// becomes -10, or -20 on the large screen. It stops at -8: -9 gives -8, and -8 stays.
TEST(AppSettingsTest, FontHeights) {
  FixedScreen small(240, 320);
  FixedScreen vga(480, 640);
  const struct {
    IScreenMetrics* screen;
    int stored;
    int asked;
    bool smaller;
    bool item;
    int height;
  } cases[] = {
      {&small, -11, 0, true, true, -10},   {&small, -8, 0, true, true, -8},     {&small, -9, 0, true, true, -8},
      {&vga, -11, 0, true, true, -20},     {&small, -11, 0, false, true, -11},  {&vga, -11, 0, false, true, -22},
      {&small, -11, -15, false, true, -15}, {&small, -11, 0, false, false, -13}, {&vga, -11, -7, false, false, -14},
  };
  for (const auto& c : cases) {
    // Puts the row's screen in place until the end of this pass, so that each row is measured on
    // its own screen.
    CScopedScreenMetrics screen(c.screen);
    auto s = Loaded();
    s->m_nItemFontSize = c.stored;
    s->m_nNoteFontSize = -13;
    HFONT font = !c.item ? s->CreateNoteFont(c.asked)
                         : (c.smaller ? s->CreateSmallItemFont(c.asked) : s->CreateItemFont(c.asked));
    LOGFONT description = FontOf(font);
    EXPECT_EQ(description.lfHeight, c.height) << c.stored << " " << c.asked;
    EXPECT_EQ(description.lfWeight, FW_NORMAL);
    EXPECT_EQ(description.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(std::u16string(description.lfFaceName), u"Tahoma");
  }
}

TEST(AppSettingsTest, FontFaceIsCutToTheFaceSize) {
  auto s = Loaded();
  // The name has 40 characters but lfFaceName holds LF_FACESIZE, which is 32 including the
  // terminator, so 31 remain. An uncut copy would run past the end of the array.
  s->m_strNoteFontName = CString(u'x', 40);
  LOGFONT description = FontOf(s->CreateNoteFont(-10));
  EXPECT_EQ(std::u16string(description.lfFaceName).size(), static_cast<size_t>(LF_FACESIZE - 1));
}

}  // namespace
