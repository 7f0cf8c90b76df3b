// What the document tests share: SQLite data files made in the test's
// folders, a store whose reads can be made to fail or wait, answers to the
// message boxes and file dialogs (the platform's answering hook), a record of
// what the context sent to the main window's descendants (with the lists the
// context held at that moment), and a fixture that runs the application
// context on the offscreen screen with a fresh document.
#pragma once

#include "app/AppContext.h"
#include "platform/base/String.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/MessageBox.h"
#include "storage/MessageBoxHost.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "vorbel/MainFrame.h"
#include "vorbel/VorbelDoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

// A string of the compiled resources.
inline CString Res(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// A store that calls itself by another engine's name.
class CNamedStore : public CSQLiteDataProvider {
 public:
  explicit CNamedStore(LPCTSTR name) : m_name(name) {}
  LPCTSTR GetProviderName() override { return m_name; }

 private:
  LPCTSTR m_name;
};

// The platform path of a host path.
std::u16string PlatformPath(const std::filesystem::path& host);

// A new SQLite data file with top-level tasks "Task 1".."Task n" (item index
// 100 apart), `contexts` contexts and the first `starred` tasks starred in
// view 1's manual order.
void MakeDataFile(const std::u16string& path, int tasks, int contexts = 0, int starred = 0);
// The same file of `tasks` tasks, at `host`, in a fraction of the time: the
// store writes the first task, SQLite copies it into the others, each with
// its own caption, item index, UID and version, as the store writes them.
void MakeLargeDataFile(const std::filesystem::path& host, int tasks);
// Adds a top-level task to the file through a store of its own; its ID.
LONG AddTaskToFile(const std::u16string& path, LPCTSTR caption);
// Marks the task deleted in the file (as a sync would).
void DeleteTaskInFile(const std::u16string& path, LONG id);
// The captions of the file's tasks that are not marked deleted, in order.
std::vector<std::u16string> FileTaskCaptions(const std::u16string& path);
// Writes bytes as the whole file.
void WriteBytes(const std::filesystem::path& host, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& host);
// HKEY_CURRENT_USER\Software\VBQ\VBQ switches of the engines.
void SetEngineSwitch(LPCTSTR name, DWORD value);

// The SQLite store with reads that fail or wait, and a copy that writes junk.
class CTestStore : public CSQLiteDataProvider {
 public:
  static constexpr HRESULT kInjected = static_cast<HRESULT>(0x80004005);

  std::atomic<bool> failPlaces{false};
  std::atomic<bool> failTodos{false};
  std::atomic<bool> junkCopy{false};
  std::atomic<bool> failCounter{false};  // the version counter cannot be read
  std::atomic<int> todoReads{0};
  // When set, GetTodoItemList waits (at most a minute) for this event.
  HANDLE todoGate = nullptr;

  HRESULT GetPlaceList(CPlaceItems* places) override;
  HRESULT GetTodoItemList(CTodoTree* tree) override;
  HRESULT CopyDatabase(LPCTSTR targetPath, LPCTSTR login, LPCTSTR password) override;
  HRESULT ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value) override {
    if (failCounter && std::u16string_view(name) == u"NEXTVER") {
      *value = defaultValue;
      return kInjected;
    }
    return CSQLiteDataProvider::ReadPropertyInt64(name, defaultValue, value);
  }
};

// Answers our modal windows: message boxes from a queue of buttons (IDOK
// when empty), file dialogs with a path (IDCANCEL when none is set).
class DialogAnswers : public IMessageBoxHost {
 public:
  DialogAnswers();
  ~DialogAnswers();
  std::vector<platform::DialogQuestion> asked;
  std::deque<int> buttons;
  std::u16string saveFile;

  // The storage core's boxes (CheckResult) as platform message boxes.
  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override;
  int CountBoxes() const;
  // The text of the last message box, "" when none.
  std::u16string LastBoxText() const;
  std::u16string LastBoxCaption() const;

 private:
  std::optional<platform::ScopedDialogAutoAnswer> m_autoAnswer;
  std::optional<CScopedMessageBoxHost> m_boxHost;
};

// Records what goes to the main window's descendants, with the lists the
// context holds at that moment.
class CDocUi : public IAppContextUi {
 public:
  struct Sent {
    UINT message;
    CTodoTree* tree;
    CPlaceItems* places;
  };
  std::vector<Sent> sent;
  int waitDepth = 0;

  void ShowInformation(LPCTSTR) override {}
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>&) override { return 2; }
  void BeginWaitCursor() override { ++waitDepth; }
  void EndWaitCursor() override { --waitDepth; }
  void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostToMainFrame(UINT, WPARAM, LPARAM) override {}
  // The messages in order.
  std::vector<UINT> Messages() const;
};

// The application context on the offscreen screen, with answers to every
// box, the support reports kept, and a document.
class DocTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::u16string DocPath(const char* name) const { return PlatformPath(DocumentsDir() / name); }
  // Opens the file through the document; expects success.
  void OpenFile(const std::u16string& path);
  // Replaces the context's store by a test store opened on the same file.
  CTestStore* UseTestStore();
  // TRUE when a quit message waits (and takes it out of the queue).
  static bool TakeQuitMessage();
  CAppContext& Context() { return GetAppContext(); }
  std::u16string OpenPath();

  // Stands for the program's main window: the active window that the
  // progress window becomes a child of.
  HWND m_main = nullptr;
  CVorbelDoc m_doc;
  CDocUi m_ui;
  DialogAnswers m_answers;
  std::vector<std::u16string> m_reports;
  std::optional<CScopedDocumentFlags> m_flags;
  CScopedMainWindowActivated m_activated{FALSE};  // the frames a test makes
  std::optional<CScopedLockTries> m_lockTries;
  std::optional<CScopedReportViewer> m_reportViewer;
};

}  // namespace vorbel::test
