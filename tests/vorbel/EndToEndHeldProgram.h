// What the end-to-end tests of second starts share: the program started on
// a file and waited for, asked about, closed; the slow-card gate that holds
// its writes; the program held in another process's request while a second
// start meets its end.
#pragma once

#include "app/AppMessages.h"
#include "model/RecurrencePattern.h"
#include "model/TodoItem.h"
#include "platform/base/OleDateTime.h"
#include "resources/include/framework_commands.rh"
#include "resources/include/outline_page.rh"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/SlowCard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorbel::test {

// Names the two cases of a test over a bool: `yes` for true, `no` for false.
inline auto TwoCaseNames(const char* yes, const char* no) {
  return [yes, no](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? yes : no); };
}

// A command that waits on the person in a window of its own, and the answer
// there that lets it go on (WM_COMMAND to the window: a box's button, a
// dialog's OK).
struct WaitingCommand {
  const char* name;
  UINT command;
  LPCTSTR windowClass;
  LPCTSTR title;
  WPARAM answer;
};

inline constexpr WaitingCommand kDeleteQuestion{"TheDeleteQuestion", ID_OUTLINE_DELETE_TASK, kBoxClass, u"Quendrix",
                                                MAKEWPARAM(IDYES, BN_CLICKED)};
inline constexpr WaitingCommand kAboutBox{"TheAboutBox", ID_APP_ABOUT, u"#32770", nullptr, IDOK};

// What the program's notify window answers to MSG_FILE_IN_USE for `file`.
inline LRESULT FileInUse(HWND notify, const std::u16string& file) {
  std::vector<BYTE> block(FILE_MESSAGE_DATA_SIZE);
  const DWORD version = 1;
  std::memcpy(block.data(), &version, sizeof(version));
  std::memcpy(block.data() + 8, file.c_str(), (file.size() + 1) * sizeof(char16_t));
  COPYDATASTRUCT cds{MSG_FILE_IN_USE, static_cast<DWORD>(block.size()), block.data()};
  return SendMessage(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

// Whether the program has loaded its file (and still runs).
inline bool HasLoaded(CVorbelProcess& program, HWND notify) {
  DWORD_PTR loading = 1;
  return (SendMessageTimeout(notify, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading) && loading == 0) ||
         !program.IsRunning();
}

// Starts `program` on `file` (with the settings of the slow-card shim when
// given) and waits until it has loaded it; *notify is its notify window.
inline void StartOnFile(CVorbelProcess& program, const std::u16string& file, HWND* notify,
                 const std::vector<std::pair<const char*, std::string>>& slowCard = {}) {
  {
    std::optional<ScopedSlowCard> shim;
    if (!slowCard.empty()) shim.emplace(slowCard);
    ASSERT_TRUE(program.Start(Quoted(file)));
  }
  *notify = program.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(*notify, nullptr) << program.EndReport();
  ASSERT_TRUE(WaitUntil("the program to load its file", [&] { return HasLoaded(program, *notify); }, kProgramPace));
  ASSERT_TRUE(program.IsRunning()) << program.EndReport();
}

// Closes the program's main window and waits for its end: 0.
inline void CloseAndWait(CVorbelProcess& program) {
  HWND frame = program.MainWindow();
  ASSERT_NE(frame, nullptr) << program.EndReport();
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(kStartTimeoutMs), 0u) << program.EndReport();
}

// Whether a window of the program is in front.
inline bool InFront(const CVorbelProcess& program) {
  DWORD owner = 0;
  HWND front = GetForegroundWindow();
  if (front != nullptr) GetWindowThreadProcessId(front, &owner);
  return owner == program.Id();
}

// Adds a task due today that recurs daily (completing it leaves a complete
// copy and moves it on a day); its ID.
inline LONG AddDailyTask(const std::u16string& path, LPCTSTR caption = u"Daily") {
  const LONG id = AddTaskToFile(path, caption);
  CSQLiteDataProvider store;
  EXPECT_EQ(store.Open(path.c_str(), u"", u"", -1, FALSE), S_OK);
  CTodoItem item;
  EXPECT_EQ(store.GetTodoItem(id, &item, TRUE, TRUE, TRUE, TRUE), S_OK);
  const DATE due = static_cast<DATE>(static_cast<long long>(COleDateTime::GetCurrentTime().m_dt)) + 0.5;
  item.SetDueDateTime(COleDateTime(due));
  CRecurrencePattern pattern;
  pattern.Reset(due);
  pattern.SetRecurrenceType(RecurrenceDaily);
  pattern.SetInterval(1);
  pattern.SetPatternStartDate(due);
  pattern.SaveToTodoItem(&item);
  EXPECT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
  return id;
}

// Whether a second start said that its line waits for its turn in the
// running program's queue.
inline bool SaysItsLineWaits(const CVorbelProcess& start) {
  return start.ErrorOutput().find("waits for its turn") != std::string::npos;
}

// Takes the UID of every context of the file: the next load writes one for
// each, on its worker, before it reads the tasks.
inline void DropContextUids(const std::u16string& file) {
  const std::filesystem::path host(platform::HostPath(file));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  const int rc = sqlite3_exec(db, "update Places set UID = null", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK);
}

// Has the program's start say that its default file is missing: a box that
// waits on the person before the start has chosen a file.
inline void MissingDefaultFile() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", 0, nullptr, 0, KEY_WRITE, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string missing = platform::PlatformPath(DocumentsDir() / "Gone.vbd");
  RegSetValueEx(key, u"DefDataFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                static_cast<DWORD>((missing.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

// The slow-card shim's gate on a program's writes: closed, the program's next
// write waits there and says so; it is open again on every way out of a test.
class CWriteGate {
 public:
  CWriteGate() : m_gate(TempDir() / "write-gate"), m_atGate(TempDir() / "write-held") {}
  ~CWriteGate() { Open(); }
  // The settings a program is started with so that its writes pass the gate.
  std::vector<std::pair<const char*, std::string>> Shim() const {
    return {{"VORBEL_SLOW_CARD_GATE", m_gate.string()}, {"VORBEL_SLOW_CARD_AT_GATE", m_atGate.string()}};
  }
  void Close() { std::ofstream(m_gate).put('1'); }
  void Open() { std::filesystem::remove(m_gate); }
  // Whether a write waits at the gate.
  bool Holds() const { return std::filesystem::exists(m_atGate); }

 private:
  std::filesystem::path m_gate;
  std::filesystem::path m_atGate;
};

// The program `first` runs on a file, held by the slow-card gate in the
// write of another process's add-task request; ending it then, a second
// start's line is taken back, and the second waits for its end.
class CHeldFirst {
 public:
  ~CHeldFirst() { Release(); }

  std::vector<std::pair<const char*, std::string>> Shim() const { return m_gate.Shim(); }
  // Holds the first (started with Shim()) in a request's write.
  void Hold(HWND notify) {
    m_gate.Close();
    CTodoItem held;
    held.SetCaption(u"Held");
    m_block = notify_test::AddTaskBlock(-1, 0, held, nullptr, nullptr);
    m_sender = std::thread([this, notify] {
      COPYDATASTRUCT cds{MSG_ADD_TASK, static_cast<DWORD>(m_block.size()), m_block.data()};
      m_sent = SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 60000,
                                  &m_answer) != FALSE;
    });
    ASSERT_TRUE(
        WaitUntil("the request held in its write", [&] { return m_gate.Holds(); }, kProgramPace));
  }
  // Starts `second` with `line` once the first is held, asks the first to
  // end once the second has found it, and waits until the second waits for
  // that end.
  void StartSecondAndEndFirst(CVorbelProcess& first, CVorbelProcess& second, const std::u16string& line) {
    const std::unique_ptr<HWND__, BOOL (*)(HWND)> ours(MakeTopLevel(u"SecondStartWatch", &DefWindowProc, WS_VISIBLE),
                                                      &DestroyWindow);
    ASSERT_TRUE(SetForegroundWindow(ours.get()));
    ASSERT_FALSE(InFront(first));
    second.KeepErrors();
    ASSERT_TRUE(second.Start(line));
    ASSERT_TRUE(WaitUntil("the second start to bring the first forward",
                          [&] { return InFront(first) || !second.IsRunning(); }, kProgramPace));
    ASSERT_EQ(kill(static_cast<pid_t>(first.Id()), SIGTERM), 0);
    ASSERT_TRUE(WaitUntil(
        "the second start's line to wait for the first's end",
        [&] { return second.ErrorOutput().find("waits for its turn") != std::string::npos || !second.IsRunning(); },
        kProgramPace));
    ASSERT_TRUE(second.IsRunning()) << "the second start ended as though it had handed its line over: "
                                    << second.EndReport();
  }
  // Opens the gate: the first finishes the request.
  void Release() {
    m_gate.Open();
    if (m_sender.joinable()) m_sender.join();
  }
  // After Release: whether the held request was answered as stored.
  bool Stored() const { return m_sent && m_answer == static_cast<DWORD_PTR>(S_OK); }

 private:
  CWriteGate m_gate;
  notify_test::Bytes m_block;
  bool m_sent = false;
  DWORD_PTR m_answer = 1;
  std::thread m_sender;
};

}  // namespace vorbel::test
