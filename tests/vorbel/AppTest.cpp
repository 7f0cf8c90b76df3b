/*
 * Tests the application object: its start, the installation defaults, leftover and old data files,
 * the Enter key and the document list with its Tools menu. The tests put files into the documents
 * folder and values into the registry, then call the class's own functions or run InitInstance,
 * and check the windows, values and message boxes that result. A test that starts the program sets
 * the install script before InitInstance and, where the start succeeds, calls ExitInstance before
 * the object goes. Settings and the install script belong to the process and not to one
 * application object, so they have to be put back between tests.
 */
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/DocList.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/shell/InputPanel.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "storage/DataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DocListTapSupport.h"
#include "tests/vorbel/DocTestSupport.h"
#include "vorbel/VorbelApp.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vorbel::test;

namespace {

// Read as binary so the bytes reach the script's parser unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadInstallScript() {
  std::ifstream in(std::string(VORBEL_RESOURCES_DIR) + "/install.reg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The default content is for tests where only the file's name matters.
void WriteFile(const std::filesystem::path& path, const std::string& bytes = "x") {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives `missing` both when the key cannot be opened and when the value cannot be read. The
// default has all bits set, so it cannot pass for the small numbers the tests expect.
DWORD ReadDword(HKEY root, LPCTSTR path, LPCTSTR name, DWORD missing = 0xFFFFFFFF) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return missing;
  DWORD value = missing;
  DWORD size = sizeof(value);
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    // A failed query may have touched the buffer, so the result is set again.
    value = missing;
  }
  RegCloseKey(key);
  return value;
}

// Returns nothing because the ASSERT macros need a void function. A failure ends only this helper;
// the calling test goes on and is marked as failed.
void WriteValue(HKEY root, LPCTSTR path, LPCTSTR name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void WriteText(HKEY root, LPCTSTR path, LPCTSTR name, const std::u16string& text) {
  // The registry counts bytes and wants the closing null included: a text of 2 characters takes (2
  // + 1) * 2 = 6 bytes.
  WriteValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// Answers every message box with `button` and keeps what it was asked.
struct MessageBoxAnswers {
  // The handler keeps a pointer to this object, so the object must stay where it was made. Boxes
  // are answered only while it lives, which is why the tests give it a scope of its own or make it
  // before the start.
  explicit MessageBoxAnswers(int button)
      : answers([this, button](const platform::DialogQuestion& q) {
          questions.push_back(q);
          platform::DialogAnswer answer;
          answer.button = button;
          return std::optional<platform::DialogAnswer>(answer);
        }) {}
  std::vector<platform::DialogQuestion> questions;
  // Declared after `questions`, so it is destroyed first: the handler is gone before the list it
  // writes to.
  platform::ScopedDialogAutoAnswer answers;
};

std::vector<RecordedMessage> g_targetMessages;

LRESULT TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
    g_targetMessages.push_back({msg, wParam, lParam});
    // Neither 0 nor TRUE, so a caller that passes this result on can be told from one that only
    // reports success.
    return 7;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}


class AppTest : public ShellScreenTest {
 protected:
  // Runs even when a failed assertion has cut the test short, so the next test does not start with
  // this one's settings.
  void TearDown() override {
    ForgetProgramSettings();
    platform::shell::ResetInputPanel();
  }
};

// The list that shows: its bar carries Tools with About, whose About opens
// the About box in front of it; the list is in front again after.
void ExpectListWithAboutInFront(CDocList* list) {
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->IsWindowVisible());
  HWND bar = list->GetCommandBar();
  ASSERT_NE(bar, nullptr);
  ExpectToolsMenuWithAbout(bar);
  // A fatal failure inside the helper returns only from the helper, so it is looked for here
  // before going on with a menu that may be wrong.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(ExpectAboutOpensInFront(bar, [] { PumpMessages(); }));
  PumpMessages();
  EXPECT_TRUE(list->IsWindowVisible());
  EXPECT_EQ(GetForegroundWindow(), list->m_hWnd) << "the list in front again";
}

}  // namespace

TEST_F(AppTest, DocumentListShowsBothKindsOfTheProgramsDataFiles) {
  WriteFile(DocumentsDir() / "Work.vbd");
  WriteFile(DocumentsDir() / "Home.vbdx");
  WriteFile(DocumentsDir() / "Notes.txt");
  std::filesystem::create_directories(DocumentsDir() / "Archive");
  WriteFile(DocumentsDir() / "Archive" / "2025.vbd");
  CDocList list;
  ASSERT_TRUE(list.Create(nullptr, kDataFileFilter, kDataFileFolder));
  // Work.vbd, Home.vbdx and 2025.vbd in the subfolder make three; Notes.txt does not match the
  // filter.
  EXPECT_EQ(list.GetItemCount(), 3);
  for (const char* name : {"Work.vbd", "Home.vbdx"}) {
    const std::u16string path = platform::PlatformPath(DocumentsDir() / name);
    EXPECT_EQ(list.SelectItem(path.c_str()), S_OK) << name;
  }
  list.DestroyWindow();
}

TEST_F(AppTest, InstallationDefaultsAreAppliedOnlyWhenTheirKeysAreMissing) {
  CVorbelApp::SetInstallScript(ReadInstallScript());
  EXPECT_FALSE(CDataProvider::IsSQLiteEnabled());
  EXPECT_EQ(CVorbelApp::ApplyInstallDefaults(), S_OK);
  EXPECT_TRUE(CDataProvider::IsSQLiteEnabled());
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Order"), 9u);

  // The user's own choice stays once the program is installed.
  const DWORD off = 0;
  WriteValue(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", u"EnableSQLite", REG_DWORD, &off, sizeof(off));
  // S_FALSE means that nothing was missing and nothing was written. It is a success code too, so
  // the exact value is compared.
  EXPECT_EQ(CVorbelApp::ApplyInstallDefaults(), S_FALSE);
  EXPECT_FALSE(CDataProvider::IsSQLiteEnabled());

  // A missing service key counts as not installed; filling it in keeps
  // the values that are there.
  RegDeleteKey(HKEY_LOCAL_MACHINE, u"Services\\VBQRem");
  // One missing key is enough for the script to be applied again. EnableSQLite is still 0 from
  // above, and must stay so although the first run of the same script turned it on.
  EXPECT_EQ(CVorbelApp::ApplyInstallDefaults(), S_OK);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Keep"), 1u);
  EXPECT_FALSE(CDataProvider::IsSQLiteEnabled());
}

TEST_F(AppTest, BrokenInstallationScriptIsReportedAndChangesNothing) {
  // The EnableSQLite line is well formed and stands before the broken one, so this shows that a
  // script is not carried out up to its error.
  CVorbelApp::SetInstallScript("[HKEY_CURRENT_USER\\Software\\VBQ\\VBQ]\n\"EnableSQLite\"=dword:1\n\"Broken\n");
  EXPECT_TRUE(FAILED(CVorbelApp::ApplyInstallDefaults()));
  EXPECT_FALSE(CDataProvider::IsSQLiteEnabled());
  // The script is set on the class and outlives this test, so the broken one is replaced.
  CVorbelApp::SetInstallScript("");
}

TEST_F(AppTest, LeftoverFilesBesideTheProgramAreDeleted) {
  TCHAR module[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileName(nullptr, module, MAX_PATH), 0u);
  const std::filesystem::path folder = platform::HostPath(module).parent_path();
  const std::filesystem::path leftover = folder / "shell_app_test.delme";
  // Has the same ending inside its name but not at the end, so it must survive.
  const std::filesystem::path kept = folder / "shell_app_test.delme.keep";
  WriteFile(leftover);
  WriteFile(kept);
  CVorbelApp::DeleteLeftoverFiles();
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(kept));
  // This is the folder of the test program itself, not a temporary one, so the file has to be
  // removed by hand.
  std::filesystem::remove(kept);
}

TEST_F(AppTest, OldDataFilesAreRenamedWhenTheUserAgrees) {
  WriteFile(DocumentsDir() / "Old.vb");
  // Recognised by its first bytes, not its name: it is neither asked about nor renamed.
  WriteFile(DocumentsDir() / "Desk.vb", "VorbelDataFile and the rest of a desktop file");
  WriteFile(DocumentsDir() / "Kept.vb");
  CDocList list;
  // Takes in both endings, so a file is listed before its renaming and after it.
  ASSERT_TRUE(list.Create(nullptr, u"Data|*.vb;*.vbd", kDataFileFolder));
  ASSERT_EQ(list.GetItemCount(), 3);
  {
    MessageBoxAnswers answers(IDYES);
    // The result counts the files renamed: Old.vb and Kept.vb, one question each.
    EXPECT_EQ(CVorbelApp::RenameOldDataFiles(&list), 2);
    ASSERT_EQ(answers.questions.size(), 2u);  // not for the desktop file
    EXPECT_EQ(answers.questions[0].caption, u"Old data file found");
    EXPECT_NE(answers.questions[0].text.find(u"\".vbd\""), std::u16string::npos);
    EXPECT_EQ(answers.questions[0].type & MB_YESNO, MB_YESNO);
  }
  EXPECT_TRUE(std::filesystem::exists(DocumentsDir() / "Old.vbd"));
  EXPECT_TRUE(std::filesystem::exists(DocumentsDir() / "Kept.vbd"));
  EXPECT_TRUE(std::filesystem::exists(DocumentsDir() / "Desk.vb"));
  EXPECT_EQ(list.GetItemCount(), 3);  // refreshed: the new names
  {
    WriteFile(DocumentsDir() / "Other.vb");
    // The files to rename are taken from the list, so it must first learn of Other.vb.
    list.Refresh();
    MessageBoxAnswers answers(IDNO);
    EXPECT_EQ(CVorbelApp::RenameOldDataFiles(&list), 0);
    EXPECT_TRUE(std::filesystem::exists(DocumentsDir() / "Other.vb"));
  }
  list.DestroyWindow();
}

TEST_F(AppTest, SecondInstanceInTheSameProcessEndsAtOnceWhenANotifyWindowExists) {
  // Plays the running instance: a window of this class is what makes the start give up.
  HWND notify = MakeNotifyClassWindow(&DefWindowProc);
  ASSERT_NE(notify, nullptr);
  {
    CVorbelApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetFirstDocTemplatePosition(), nullptr);  // nothing else was done
    EXPECT_EQ(FindWindow(u"MS_SIPBUTTON", nullptr), nullptr);
  }
  // Left alive, it would make the InitInstance of later tests return FALSE as well.
  DestroyWindow(notify);
}

TEST_F(AppTest, MissingPreferredDataFileIsReportedWithItsText) {
  struct Case {
    DWORD openLastUsed;
    const char16_t* text;
  } cases[] = {
      {0, u"The default data file does not exist.\nPlease use the Tools / Options menu to select a new default data "
          u"file."},
      {1, u"The last used data file does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openLastUsed);
    const std::u16string missing = platform::PlatformPath(DocumentsDir() / "Gone.vbd");
    // Both values name the same missing file in both cases, so OpenLastUsed alone decides which
    // text appears: 0 for the default file, 1 for the last used one.
    WriteText(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", u"DefDataFile", missing);
    WriteText(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", u"LastUsedDataFile", missing);
    WriteValue(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", u"OpenLastUsed", REG_DWORD, &c.openLastUsed,
               sizeof(DWORD));
    // Made before the start, because the box comes up inside InitInstance, and outside the
    // application's block, so the questions can still be read after it.
    MessageBoxAnswers answers(IDOK);
    {
      CVorbelApp app;
      app.SetInstallScript(ReadInstallScript());
      // A missing data file is reported but does not stop the start.
      EXPECT_TRUE(app.InitInstance());
      EXPECT_NE(app.GetFirstDocTemplatePosition(), nullptr);
      app.ExitInstance();
    }
    ASSERT_FALSE(answers.questions.empty());
    EXPECT_EQ(answers.questions[0].text, c.text);
    EXPECT_EQ(answers.questions[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    // The product's name, as on every box; the settings still came from the
    // key named after the application ("Software\VBQ\VBQ").
    EXPECT_EQ(answers.questions[0].caption, u"Quendrix");
  }
}

TEST_F(AppTest, EnterKeyReachesTheActiveWindow) {
  HWND target = MakeTopLevel(u"AppTestTarget", &TargetProc, WS_VISIBLE);
  HWND other = MakeTopLevel(u"AppTestOther", &DefWindowProc, WS_VISIBLE);
  SetActiveWindow(target);
  ASSERT_EQ(GetActiveWindow(), target);
  g_targetMessages.clear();
  CVorbelApp app;
  // Addressed to `other` while `target` is active, which is the case where the key is passed on.
  MSG enter{other, WM_KEYDOWN, VK_RETURN, 0x1C0001, 0, {0, 0}};
  // The 7 comes from TargetProc, so the key was sent and its result returned. Being nonzero, it
  // also keeps a message loop from dispatching the key again.
  EXPECT_EQ(app.PreTranslateMessage(&enter), 7);
  ASSERT_EQ(g_targetMessages.size(), 1u);
  EXPECT_EQ(g_targetMessages[0].lParam, 0x1C0001);
  // Already addressed to the active window. Passing it on would deliver it twice, once here and
  // once by the loop's dispatch; the count below stays at 1.
  MSG own{target, WM_KEYUP, VK_RETURN, 0, 0, {0, 0}};
  app.PreTranslateMessage(&own);  // its own message: handled as usual
  MSG key{other, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  app.PreTranslateMessage(&key);
  EXPECT_EQ(g_targetMessages.size(), 1u);
  DestroyWindow(other);
  DestroyWindow(target);
}

TEST_F(AppTest, MainViewIsFoundThroughTheTemplateAndTheToDoPageHearsOfAReload) {
  CVorbelApp app;
  EXPECT_EQ(app.FindMainView(), nullptr);
  app.NotifyTodoPageReloaded();  // nothing to tell
  auto* pTemplate = new CDocListDocTemplate(128, RUNTIME_CLASS(CVorbelDoc), RUNTIME_CLASS(CMainFrame),
                                            RUNTIME_CLASS(CVorbelView), kDataFileFilter, kDataFileFolder);
  app.AddDocTemplate(pTemplate);
  // A template alone is not enough: the view is reached through an open document.
  EXPECT_EQ(app.FindMainView(), nullptr);
  CDocument* doc = pTemplate->CreateNewDocument();
  ASSERT_NE(doc, nullptr);
  CFrameWnd* frame = pTemplate->CreateNewFrame(doc, nullptr);
  ASSERT_NE(frame, nullptr);
  CVorbelView* view = app.FindMainView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, frame->GetActiveView());
  CRecorderWnd* pages[3];
  AttachRecorderPages(view, pages);
  // InitInstance is not run here, so the test names the main window itself.
  app.m_pMainWnd = frame;
  app.NotifyTodoPageReloaded();
  PumpMessages();
  // Page 1 hears of the reload exactly once, and page 0 not at all.
  EXPECT_EQ(pages[1]->Taken(WM_DATA_RELOADED).size(), 1u);
  EXPECT_TRUE(pages[0]->Taken(WM_DATA_RELOADED).empty());

  // File Exit closes the main window, the document first.
  const HWND hFrame = frame->m_hWnd;
  app.OnCmdMsg(57665, CN_COMMAND, nullptr, nullptr);
  PumpMessages();
  EXPECT_FALSE(IsWindow(hFrame));
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(pTemplate->GetFirstDocPosition(), nullptr);
}

// Two data files and no default: the list a person meets at start, before
// any main window exists, has the Tools menu, and its About opens in front.
TEST_F(AppTest, TheListShownAtStartHasTheToolsMenuWhoseAboutOpensInFrontOfIt) {
  WriteFile(DocumentsDir() / "Work.vbd");
  WriteFile(DocumentsDir() / "Home.vbd");
  CVorbelApp app;
  app.SetInstallScript(ReadInstallScript());
  ASSERT_TRUE(app.InitInstance());
  // With two files and no default there is no single file to open, so the start leaves the choice
  // to the list.
  EXPECT_EQ(app.m_pMainWnd, nullptr) << "the list stands alone";
  POSITION pos = app.GetFirstDocTemplatePosition();
  auto* pTemplate = dynamic_cast<CDocListDocTemplate*>(app.GetNextDocTemplate(pos));
  ASSERT_NE(pTemplate, nullptr);
  ExpectListWithAboutInFront(pTemplate->GetDocList());
  app.ExitInstance();
}

// The only data file opens at start, the list shown and closed again before
// any main window: File > Open shows it with the Tools menu all the same.
TEST_F(AppTest, TheFirstFileOpenShowsTheListWithTheToolsMenu) {
  const std::u16string only = PlatformPath(DocumentsDir() / "Only.vbd");
  // A real data file, unlike those of WriteFile, because the start has to open it.
  MakeDataFile(only, 2);
  CVorbelApp app;
  app.SetInstallScript(ReadInstallScript());
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(app.m_pMainWnd, nullptr) << "the file did not open";
  PumpMessages();
  // Sent, not posted, so the command has been handled when the call returns and the list can be
  // looked up at once.
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
  POSITION pos = app.GetFirstDocTemplatePosition();
  auto* pTemplate = dynamic_cast<CDocListDocTemplate*>(app.GetNextDocTemplate(pos));
  ASSERT_NE(pTemplate, nullptr);
  ExpectListWithAboutInFront(pTemplate->GetDocList());
  pTemplate->CloseDocList();
  app.ExitInstance();
  // The main window's end asked the loop to end: nothing of it stays queued.
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage hands out WM_QUIT like any other message. It is taken off the queue and dropped
    // here; left there, it would end the message loop of a later test.
    if (msg.message != WM_QUIT) DispatchMessage(&msg);
  }
}
