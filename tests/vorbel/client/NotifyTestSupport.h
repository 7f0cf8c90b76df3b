// What the notify window's tests share: request blocks built byte by byte, a
// client in another real process (the test binary run again with a filter)
// that sends a script of requests to the notify window and writes down the
// replies, and a fixture in which this process has a real SQLite data file
// loaded into the application context, a plain window as its main window
// (recording what reaches it) and the notify window.
#pragma once

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "app/ReminderSvcController.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Utf.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/IpcWire.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/Home.h"
#include "platform/system/Mutex.h"
#include "platform/system/Path.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/vorbel/CommandLinesSupport.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/MainFrame.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelView.h"
#include "vorbel/VorbelViewSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace notify_test {

using Bytes = std::vector<BYTE>;

// --- blocks ---

inline void PutU32(Bytes& b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); }
inline void PutI64(Bytes& b, size_t at, LONGLONG v) { std::memcpy(b.data() + at, &v, 8); }
inline void PutPath(Bytes& b, size_t at, const std::u16string& path) {
  std::memcpy(b.data() + at, path.c_str(), std::min<size_t>(path.size() + 1, 260) * 2);
}

inline Bytes FileBlock(const std::u16string& file, DWORD parameter = 0) {
  Bytes b(FILE_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutU32(b, 4, parameter);
  PutPath(b, 8, file);
  return b;
}
inline Bytes StampBlock(const std::u16string& file, LONGLONG stamp) {
  Bytes b(FILE_STAMP_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutPath(b, 4, file);
  PutI64(b, 528, stamp);
  return b;
}
inline Bytes PlacesBlock(const std::u16string& file, const std::u16string& answer, DWORD withHidden) {
  Bytes b(GETPLACES_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutPath(b, 4, file);
  PutPath(b, 524, answer);
  PutU32(b, 1044, withHidden);
  return b;
}
inline Bytes RootItemsBlock(const std::u16string& file, const std::u16string& answer) {
  Bytes b(GETROOTITEMS_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutPath(b, 4, file);
  PutPath(b, 524, answer);
  return b;
}
inline Bytes DismissBlock(const std::u16string& file, LONG reminderId, LONG todoId) {
  Bytes b(REM_DISMISS_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutU32(b, 4, (DWORD)reminderId);
  PutU32(b, 8, (DWORD)todoId);
  PutPath(b, 12, file);
  return b;
}
inline Bytes UpdateBlock(const std::u16string& file, const CReminderItem* reminder) {
  Bytes record;
  if (reminder != nullptr) {
    record.resize(reminder->GetByteSize());
    reminder->ToByteArray(record.data());
  }
  Bytes b(REM_UPDATE_MESSAGE_DATA_HEADER + record.size());
  PutU32(b, 0, 1);
  PutPath(b, 4, file);
  PutU32(b, 524, (DWORD)record.size());
  if (!record.empty()) std::memcpy(b.data() + 528, record.data(), record.size());
  return b;
}
// The service's snooze of a task's reminder to `when`, as the person takes it.
inline Bytes SnoozeBlock(const std::u16string& file, LONG todoId, DATE when) {
  CReminderItem snooze;
  snooze.SetTodoItemID(todoId);
  snooze.SetReminderDateTime(when);
  snooze.SetNextAlertDateTime(when);
  snooze.SetReminderState(1);
  return UpdateBlock(file, &snooze);
}
inline Bytes ReminderListBlock(const std::u16string& file, const std::u16string& answer, LONGLONG stamp) {
  Bytes b(REM_GETLIST_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutPath(b, 4, file);
  PutPath(b, 524, answer);
  PutI64(b, 1048, stamp);
  return b;
}
inline Bytes TodoBlock(const std::u16string& file, LONG todoId, const std::u16string& answer) {
  Bytes b(REM_TODO_MESSAGE_DATA_SIZE);
  PutU32(b, 0, 1);
  PutPath(b, 4, file);
  PutU32(b, 524, (DWORD)todoId);
  PutPath(b, 528, answer);
  return b;
}
inline Bytes TextBlock(const std::u16string& text) {
  Bytes b((text.size() + 1) * 2);
  std::memcpy(b.data(), text.c_str(), b.size());
  return b;
}
// Version 3: the task record, the note record or -1, the reminder record or -1.
inline Bytes AddTaskBlock(LONG parentId, DWORD inheritPlaces, const CTodoItem& item, const CDataItem* note,
                          const CDataItem* reminder) {
  Bytes b(12);
  PutU32(b, 0, 3);
  PutU32(b, 4, (DWORD)parentId);
  PutU32(b, 8, inheritPlaces);
  for (const CDataItem* record : {static_cast<const CDataItem*>(&item), note, reminder}) {
    size_t at = b.size();
    if (record == nullptr) {
      b.resize(at + 4);
      PutU32(b, at, 0xFFFFFFFFu);
    } else {
      b.resize(at + record->GetByteSize());
      record->ToByteArray(b.data() + at);
    }
  }
  return b;
}

// --- the client process ---

// One step of a client's script: a WM_COPYDATA request, a sent or posted
// plain message, holding the device sync library's mutex, or the client's
// death by SIGKILL (as a crashing sync host dies: what it holds goes with it);
// a sync's start as the library sends it (MarkedSyncStart: the client takes
// the mark of its sync number wParam and names it after the block's file
// layout); a pause of wParam milliseconds.
struct Step {
  enum Kind { CopyData, Send, Post, HoldSyncMutex, Die, MarkedSyncStart, Pause } kind;
  ULONG_PTR code = 0;  // request code or message
  Bytes block;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool ownWindow = false;  // wParam: a window of the client process
};

inline Step Request(ULONG_PTR code, Bytes block) { return {Step::CopyData, code, std::move(block)}; }
inline Step Sent(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return {Step::Send, message, {}, wParam, lParam};
}
inline Step Posted(UINT message) { return {Step::Post, message, {}}; }
inline Step MarkedStart(const std::u16string& file, DWORD mode, DWORD number) {
  return {Step::MarkedSyncStart, MSG_SYNC_START, FileBlock(file, mode), number};
}
inline Step Pause(DWORD milliseconds) { return {Step::Pause, 0, {}, milliseconds}; }

// The device sync's requests on `file`, while it holds its library's mutex:
// a start, the stamp checks (a stamp above the file's, which has the
// counters read again), an end, a new stamp, and which file is open and of
// what kind.
inline std::vector<Step> DeviceSyncRequests(const std::u16string& file) {
  const LONGLONG above = LONGLONG(1) << 40;
  return {{Step::HoldSyncMutex, 0, {}},
          Request(MSG_SYNC_START, FileBlock(file, SYNC_GET)),
          Request(MSG_FILE_HAS_MODS, StampBlock(file, 0)),
          Request(MSG_GET_TIMESTAMP, StampBlock(file, above)),
          Request(MSG_GET_TIMESTAMP_HI, StampBlock(file, above)),
          Request(MSG_SYNC_END, FileBlock(file, SYNC_GET)),
          Request(MSG_SET_TIMESTAMP, StampBlock(file, above)),
          Request(MSG_FILE_IN_USE, FileBlock(file)),
          Request(MSG_GET_OPENFILETYPE, FileBlock(file))};
}

// The device sync library stays loaded (its mutex held in this process)
// while the clients that play its requests come and go: the end of such a
// client is not the library's end, which would end the sync's wait.
class SyncLibraryLoaded {
 public:
  SyncLibraryLoaded() : m_mutex(CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX")) {}
  ~SyncLibraryLoaded() {
    if (m_mutex != nullptr) CloseHandle(m_mutex);
  }
  SyncLibraryLoaded(const SyncLibraryLoaded&) = delete;
  SyncLibraryLoaded& operator=(const SyncLibraryLoaded&) = delete;

 private:
  HANDLE m_mutex;
};

inline std::string Hex(const Bytes& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (BYTE v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s.empty() ? "-" : s;
}

inline Bytes Unhex(const std::string& s) {
  Bytes b;
  if (s == "-") return b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back((BYTE)std::stoi(s.substr(i, 2), nullptr, 16));
  return b;
}

constexpr const char* kClientHomeVariable = "VORBEL_NOTIFY_CLIENT_HOME";
constexpr const char* kClientSocketVariable = "VORBEL_NOTIFY_CLIENT_SOCKET";

// A send or post written straight to the window socket at `socket`, as a
// process of another user could (its own platform layer would refuse to talk
// to a peer of another user, so only this way reaches the other side's check).
inline BOOL SendOverSocket(const std::string& socketPath, HWND target, UINT message, WPARAM wParam, LPARAM lParam,
                           const Bytes* copyData, ULONG_PTR dwData, bool post, DWORD_PTR* result) {
  namespace ipc = platform::gui::ipc;
  ipc::Writer w;
  w.U64((std::uint64_t)(std::uintptr_t)target);
  w.U32(message);
  w.U64(wParam);
  w.U64((std::uint64_t)lParam);
  if (!post) {
    w.U32(30000);
    w.U8(copyData != nullptr ? 1 : 0);
    if (copyData != nullptr) {
      w.U64(dwData);
      w.U32((std::uint32_t)copyData->size());
      w.Raw(copyData->data(), copyData->size());
    }
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::uint32_t status = 0;
  std::vector<std::uint8_t> reply;
  bool ok = fd >= 0 && connect(fd, (sockaddr*)&addr, sizeof addr) == 0 &&
            ipc::WriteFrame(fd, post ? ipc::kPost : ipc::kSend, w.bytes, deadline) &&
            ipc::ReadFrame(fd, &status, &reply, deadline);
  if (fd >= 0) close(fd);
  if (!ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (status != 0) {
    SetLastError(status);
    return FALSE;
  }
  ipc::Reader r(reply.data(), reply.size());
  std::uint64_t value = 0;
  if (!post && r.U64(&value)) *result = (DWORD_PTR)value;
  return TRUE;
}

// The client's side (runs in the other process): every step in order; one
// line of result per step: the reply as a signed 32-bit number, or "E <error>".
// With `socketPath`, requests go straight to that window socket.
inline void RunClientScript(const std::filesystem::path& dir, HWND target, const char* socketPath = nullptr) {
  std::ifstream script(dir / "script.txt");
  std::ofstream out(dir / "replies.txt");
  HANDLE mutex = nullptr;
  HANDLE mark = nullptr;
  HWND own = nullptr;
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream in(line);
    int kind = 0, ownWindow = 0;
    unsigned long long code = 0, wParam = 0, lParam = 0;
    std::string hex;
    in >> kind >> code >> hex >> wParam >> lParam >> ownWindow;
    if (kind == Step::HoldSyncMutex) {
      mutex = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
      out << "0\n";
      continue;
    }
    if (kind == Step::Pause) {
      Sleep((DWORD)wParam);
      out << "0\n";
      out.flush();
      continue;
    }
    if (kind == Step::MarkedSyncStart) {
      const DWORD number = (DWORD)wParam;
      if (mark != nullptr) CloseHandle(mark);
      mark = CreateMutex(nullptr, FALSE, SyncMarkName(GetCurrentProcessId(), number));
      Bytes block = Unhex(hex);
      block.resize(SYNC_START_MESSAGE_DATA_SIZE);
      PutU32(block, SYNC_START_PROCESS_OFFSET, GetCurrentProcessId());
      PutU32(block, SYNC_START_NUMBER_OFFSET, number);
      hex = Hex(block);
      kind = Step::CopyData;
      wParam = 0;
    }
    if (kind == Step::Die) {
      out << "0\n";
      out.flush();
      kill(getpid(), SIGKILL);
    }
    if (ownWindow && own == nullptr) {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = u"NotifyClientWindow";
      RegisterClass(&wc);
      own = CreateWindow(u"NotifyClientWindow", u"Client", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr);
    }
    if (ownWindow) wParam = (unsigned long long)(UINT_PTR)own;
    DWORD_PTR result = 0;
    BOOL ok = FALSE;
    if (socketPath != nullptr) {
      Bytes block = Unhex(hex);
      const bool copyData = kind == Step::CopyData;
      ok = SendOverSocket(socketPath, target, copyData ? WM_COPYDATA : (UINT)code, (WPARAM)wParam, (LPARAM)lParam,
                          copyData ? &block : nullptr, (ULONG_PTR)code, kind == Step::Post, &result);
    } else if (kind == Step::CopyData) {
      Bytes block = Unhex(hex);
      COPYDATASTRUCT cds{(ULONG_PTR)code, (DWORD)block.size(), block.empty() ? nullptr : block.data()};
      ok = SendMessageTimeout(target, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_NORMAL, 30000, &result);
    } else if (kind == Step::Send) {
      ok = SendMessageTimeout(target, (UINT)code, (WPARAM)wParam, (LPARAM)lParam, SMTO_NORMAL, 30000, &result);
    } else {
      ok = PostMessage(target, (UINT)code, (WPARAM)wParam, (LPARAM)lParam);
    }
    if (ok)
      out << (long long)(LONG)(DWORD)result << "\n";
    else
      out << "E " << GetLastError() << "\n";
    out.flush();
  }
  if (own != nullptr) DestroyWindow(own);
  if (mark != nullptr) CloseHandle(mark);
  if (mutex != nullptr) CloseHandle(mutex);
}

// What a client run gave: the replies in order ("E <error>" for a failed
// send), and when the client never got to run its script, why.
struct ClientRun {
  std::vector<std::string> replies;
  std::string notRun;
};

// The window socket of this process, where other processes reach the notify window.
inline std::filesystem::path ServerSocket() {
  return platform::RunDir() / platform::gui::ipc::SocketName(GetCurrentProcessId());
}

// A client process started on a script, not yet finished.
struct StartedClient {
  pid_t pid = -1;
  std::filesystem::path dir;
  bool otherUser = false;
  size_t steps = 0;
};

// Starts a client process on the steps. `asUser`: the client runs as that
// user (needs root), from a folder of its own beside the test folders, and
// writes its requests straight to `socket` (ServerSocket(), taken while the
// run folder was still private). `name` tells the folders of clients that run
// at once apart.
inline StartedClient StartClient(const std::vector<Step>& steps, uid_t asUser = vorbel::test::kSameUser,
                                 const std::filesystem::path& socket = {}, const std::string& name = "client") {
  StartedClient client;
  client.otherUser = asUser != vorbel::test::kSameUser;
  client.steps = steps.size();
  client.dir = vorbel::test::TempDir() / name;
  if (client.otherUser) {
    std::string pattern = (vorbel::test::TestRoot().parent_path() / "notify-client-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    client.dir = pattern;
    chmod(client.dir.c_str(), 0777);
  }
  std::filesystem::create_directories(client.dir);
  {
    std::ofstream script(client.dir / "script.txt");
    for (const Step& s : steps)
      script << (int)s.kind << " " << s.code << " " << Hex(s.block) << " " << s.wParam << " " << s.lParam << " "
             << (s.ownWindow ? 1 : 0) << "\n";
  }
  vorbel::test::ProcessSpec spec;
  spec.argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=NotifyClientProcess.Run"};
  spec.env = {std::string(kClientHomeVariable) + "=" + vorbel::test::HomeDir().string(),
              "VORBEL_NOTIFY_CLIENT_DIR=" + client.dir.string(),
              "VORBEL_NOTIFY_CLIENT_TARGET=" +
                  std::to_string((unsigned long long)(UINT_PTR)CNotifyWIndow::Get()->GetWindowHandle())};
  if (client.otherUser) {
    spec.env.push_back(std::string(kClientSocketVariable) + "=" + socket.string());
    spec.env.push_back("TMPDIR=" + client.dir.string());
    spec.user = asUser;
    spec.userFolder = client.dir;
  }
  client.pid = vorbel::test::StartProcess(spec);
  EXPECT_GT(client.pid, 0);
  return client;
}

// Whether the client has ended; `status` gets how. Reaps it.
inline bool ClientEnded(StartedClient& client, int* status) {
  if (client.pid <= 0) return true;
  if (waitpid(client.pid, status, WNOHANG) != client.pid) return false;
  client.pid = -1;
  return true;
}

// Stops the reminder service and ends the services host it ran in (a real
// process), waiting up to ten seconds for the host's window to go.
inline void EndReminderService() {
  CReminderSvcController::Stop();
  HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host != nullptr) PostMessage(host, WM_CLOSE, 0, 0);
  for (int i = 0; i < 1000 && FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr) != nullptr; ++i) Sleep(10);
}

// The person dismisses or snoozes in the reminder service's stand-in, which
// sends the request on to the notify window (at once, or later when it is
// refused or goes unanswered): the stand-in's answer, -1 when it is not there.
inline LRESULT PersonActs(ULONG_PTR code, const Bytes& block) {
  Bytes message(REM_ACTS_BLOCK_OFFSET + block.size());
  PutU32(message, 0, (DWORD)code);
  std::memcpy(message.data() + REM_ACTS_BLOCK_OFFSET, block.data(), block.size());
  COPYDATASTRUCT data{REM_STANDIN_PERSON_ACTS, (DWORD)message.size(), message.data()};
  DWORD_PTR answer = 0;
  HWND service = FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  if (service == nullptr || !SendMessageTimeout(service, WM_COPYDATA, 0, (LPARAM)&data, SMTO_NORMAL, 10000, &answer))
    return -1;
  return (LRESULT)answer;
}

// What a client heard, in order.
inline std::vector<std::string> ReadReplies(const std::filesystem::path& dir) {
  std::vector<std::string> replies;
  std::ifstream in(dir / "replies.txt");
  for (std::string line; std::getline(in, line);) replies.push_back(line);
  return replies;
}

// Runs a client from a thread other than the notify window's (a job's held
// worker) while that window's thread serves it: returns once the client has
// ended, or after two minutes with `client` still running for the tear-down
// to end.
inline void RunClientBeside(StartedClient& client, const std::vector<Step>& steps,
                            const std::string& name = "held-client") {
  client = StartClient(steps, vorbel::test::kSameUser, {}, name);
  int status = 0;
  for (int i = 0; i < 12000 && !ClientEnded(client, &status); ++i) Sleep(10);
}

// Serves the notify window from this thread until the client ends, then
// reads what it heard.
inline ClientRun AwaitClient(StartedClient client) {
  int status = 0;
  for (int i = 0; i < 6000 && !ClientEnded(client, &status); ++i) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (client.pid > 0) {
    kill(client.pid, SIGKILL);
    waitpid(client.pid, &status, 0);
    ADD_FAILURE() << "the client did not finish";
  }
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  ClientRun run;
  if (client.otherUser && WIFEXITED(status)) run.notRun = vorbel::test::NotRunReason(WEXITSTATUS(status));
  run.replies = ReadReplies(client.dir);
  if (client.otherUser) std::filesystem::remove_all(client.dir);
  if (run.notRun.empty()) {
    EXPECT_EQ(run.replies.size(), client.steps);
  }
  return run;
}

// The server's side: runs the steps from another process while this thread
// serves the notify window.
inline ClientRun RunClientAs(const std::vector<Step>& steps, uid_t asUser, const std::filesystem::path& socket = {}) {
  return AwaitClient(StartClient(steps, asUser, socket));
}

inline std::vector<std::string> RunClient(const std::vector<Step>& steps) {
  return RunClientAs(steps, vorbel::test::kSameUser).replies;
}

// --- the answer files ---

// The file as UTF-16 text; "<missing>" when it does not exist.
inline std::u16string ReadAnswer(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return u"<missing>";
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

// --- the process's side ---

// Stands for the main window: keeps what the notify window sends or posts it.
class CMainRecorder : public CWnd {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    std::u16string text;  // WM_OPEN_FILE
    CMDLINE_TASK_IDS ids;  // WM_POST_FILE_OPEN
  };
  std::vector<Message> Take(UINT message) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Message> found;
    for (const Message& m : m_messages)
      if (m.message == message) found.push_back(m);
    return found;
  }
  int Count(UINT message, WPARAM wParam) {
    int count = 0;
    for (const Message& m : Take(message)) count += m.wParam == wParam ? 1 : 0;
    return count;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_OPEN_FILE || message == WM_POST_FILE_OPEN || message == WM_COMMAND ||
        message == WM_SYNC_IN_PROGRESS || message == WM_SETFOCUS) {
      Message m{message, wParam, {}, {}};
      if (message == WM_OPEN_FILE && wParam) m.text = (LPCTSTR)wParam;
      if (message == WM_POST_FILE_OPEN && wParam) m.ids = *(const CMDLINE_TASK_IDS*)wParam;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(m);
      }
      // The reload it stands in for ends the jobs that asked for it.
      if (message == WM_COMMAND && wParam == ID_FILE_REFRESH) CJobScope::EndHandedScopes();
      if (message == WM_COMMAND) return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::mutex m_lock;
  std::vector<Message> m_messages;
};

// Keeps what the context would send to every window under the main window.
class CDescendantsRecorder : public IAppContextUi {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::u16string caption;  // WM_TASK_ADDED
  };
  std::vector<Message> messages;

  void ShowInformation(LPCTSTR) override {}
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>&) override { return 2; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) override {
    Message m{message, wParam, lParam, {}};
    if (message == WM_TASK_ADDED && wParam) m.caption = ((CTodoItem*)wParam)->GetCaption().GetString();
    messages.push_back(m);
  }
  void PostToMainFrame(UINT, WPARAM, LPARAM) override {}
  int Count(UINT message) const {
    int count = 0;
    for (const Message& m : messages) count += m.message == message ? 1 : 0;
    return count;
  }
};

// The SQLite store, with saves that can be told to fail, and a task's save
// that a test can hold.
class CFailingStore : public CSQLiteDataProvider {
 public:
  std::set<std::string> failing;  // "task", "note", "reminder", "place", "commit", "counter"
  std::function<void()> beforeTaskSave;
  int rollbacks = 0;  // asked of the store from outside

  static constexpr const char16_t* kTaskFailure = u"The task could not be saved.";
  static constexpr const char16_t* kCommitRefusal = u"database is locked";

  HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) override {
    if (beforeTaskSave) beforeTaskSave();
    if (failing.count("task")) {
      SetLastErrorText(0, kTaskFailure);
      return E_FAIL;
    }
    return CSQLiteDataProvider::SaveTodoItem(item, bAddToDeleted);
  }
  // A refused commit ends the transaction, as the store's own does.
  HRESULT CommitTransaction() override {
    if (!failing.count("commit")) return CSQLiteDataProvider::CommitTransaction();
    (void)CSQLiteDataProvider::RollbackTransaction();
    SetLastErrorText(0, kCommitRefusal);
    return HRESULT_FROM_SQLITE(5);
  }
  HRESULT RollbackTransaction() override {
    ++rollbacks;
    return CSQLiteDataProvider::RollbackTransaction();
  }
  HRESULT SaveNote(CNoteItem* note) override {
    return failing.count("note") ? E_FAIL : CSQLiteDataProvider::SaveNote(note);
  }
  // The version counter's row cannot be read, as an unreadable page.
  HRESULT ReadPropertyInt64(LPCTSTR name, LONGLONG defaultValue, LONGLONG* value) override {
    if (failing.count("counter") && std::u16string_view(name) == u"NEXTVER") {
      *value = defaultValue;
      return HRESULT_FROM_SQLITE(11);  // SQLITE_CORRUPT
    }
    return CSQLiteDataProvider::ReadPropertyInt64(name, defaultValue, value);
  }
  HRESULT SaveReminder(CReminderItem* reminder) override {
    return failing.count("reminder") ? E_FAIL : CSQLiteDataProvider::SaveReminder(reminder);
  }
  HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override {
    return failing.count("place") ? E_FAIL : CSQLiteDataProvider::SaveTodoItemPlace(place);
  }
};

// The program is asked to end (as by SIGTERM) for the scope; afterwards the
// quit is taken and the request forgotten.
class EndRequested {
 public:
  EndRequested() { platform::gui::SetEndThread(); }
  ~EndRequested() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    platform::gui::ResetEndRequest();
  }
  EndRequested(const EndRequested&) = delete;
  EndRequested& operator=(const EndRequested&) = delete;
  void Request(int code = 0) { platform::gui::RequestEnd(code); }
};

// An import's save of `count` new top-level tasks ("Imported <i>", placed
// after the fixture's own), run on its second worker as the view runs it.
struct ImportJob {
  explicit ImportJob(int count) {
    for (int i = 0; i < count; ++i) {
      auto* task = new CTodoItem();
      task->SetCaption(CString(u"Imported ") + CString(std::to_string(i).c_str()));
      task->SetParentItemID(-1);
      task->SetItemIndex((i + 1000) * 100);
      task->CreateUID();
      tree.Add(task);
    }
  }
  // Behind the progress window over `parent`; returns once the job is done.
  HRESULT Run(CWnd* parent) {
    RunWorkerBehindProgress(&Proc, this, &info, u"Save imported", parent);
    return result;
  }

  CTodoTree tree;
  CPlaceItems places;
  CNoteItemList notes;
  CFlagItems flags;
  CVorbelView view;
  CTodoItem* parent = nullptr;
  HRESULT result = E_FAIL;
  PROGRESS_THREAD_INFO info;
  // Run on the worker once the job is done, before it ends the progress
  // window: requests are still refused there.
  std::function<void()> atEnd;

 private:
  static UINT Proc(void* param) {
    auto* job = static_cast<ImportJob*>(param);
    job->result =
        job->view.SaveImportedData(&job->tree, &job->places, &job->notes, &job->parent, job->info.hWnd, &job->flags);
    if (job->atEnd) job->atEnd();
    EndProgressWindow(job->info);
    return 0;
  }
};

class NotifyTest : public ui_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    m_thread.SetAsCurrentThread();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"NotifyTestMain";
    RegisterClass(&wc);
    ASSERT_TRUE(m_main.CreateEx(0, u"NotifyTestMain", u"Quendrix", WS_CAPTION | WS_VISIBLE, 0, 0, 480, 640, nullptr,
                                nullptr));
    m_thread.m_pMainWnd = &m_main;
    SetForegroundWindow(m_main.m_hWnd);

    m_path = platform::PlatformPath(vorbel::test::TempDir() / "Work.vbd");
    {
      CSQLiteDataProvider creator;
      ASSERT_EQ(creator.CreateDatabase(m_path.c_str(), nullptr, nullptr), S_OK);
    }
    m_store = new CFailingStore();
    ASSERT_EQ(m_store->Open(m_path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    CAppContext& context = GetAppContext();
    context.SetUi(&m_ui);
    context.SetDataProvider(std::unique_ptr<CDataProvider>(m_store));
    context.SetTodoTree(std::make_unique<CTodoTree>());
    context.SetPlaceItems(std::make_unique<CPlaceItems>());
    context.SetViewIndexes(std::make_unique<CTodoViewIndexItems>());
    ASSERT_NE(CNotifyWIndow::CreateNotifyWindow(), nullptr);
    // Second starts' lines are queued and carried out from this thread's loop.
    m_lines.emplace(m_path.c_str());
  }

  void TearDown() override {
    m_lines.reset();
    CNotifyWIndow::DestroyNotifyWindow();
    CAppContext& context = GetAppContext();
    context.ReleaseData(TRUE);
    context.SetUi(nullptr);
    m_thread.m_pMainWnd = nullptr;
    m_main.DestroyWindow();
  }

  CTodoTree* Tree() { return GetAppContext().GetTodoTree(); }

  // What the notify window's requests mark in the process.
  CScopedMainWindowActivated m_activated{FALSE};
  CScopedDocumentFlags m_docFlags{CVorbelDoc::ProcessFlags{}};

  // A task saved to the file and added to the tree (null parent: top level).
  CTodoItem* AddTask(LPCTSTR caption, CTodoItem* parent = nullptr) {
    auto* item = new CTodoItem(parent);
    item->SetCaption(caption);
    item->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
    item->SetItemIndex(((parent != nullptr ? parent->GetChildCount() : Tree()->GetCount()) + 1) * 100);
    EXPECT_EQ(item->CreateUID(), S_OK);
    SaveTask(item);
    if (parent != nullptr)
      parent->AddChild(std::unique_ptr<CTodoItem>(item));
    else
      Tree()->Add(item);
    return item;
  }
  void SaveTask(CTodoItem* item) {
    LONGLONG version = 0;
    ASSERT_EQ(m_store->GetNextVersion(&version), S_OK);
    item->SetVer(version);
    ASSERT_EQ(m_store->SaveTodoItem(item, TRUE), S_OK);
  }
  CReminderItem* AddReminder(CTodoItem* item, DATE when) {
    auto* reminder = new CReminderItem();
    reminder->SetTodoItemID(item->GetID());
    reminder->SetReminderDateTime(when);
    reminder->SetNextAlertDateTime(when);
    reminder->SetReminderState(1);
    EXPECT_EQ(m_store->SaveReminder(reminder), S_OK);
    item->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    SaveTask(item);
    return reminder;
  }
  LONG AddContext(LPCTSTR caption, BOOL hideFromProps = FALSE) {
    auto* place = new CPlaceItem();
    place->SetCaption(caption);
    place->SetHideFromItemProps(hideFromProps);
    EXPECT_EQ(place->GenerateUID(), S_OK);
    EXPECT_EQ(m_store->SavePlace(place), S_OK);
    GetAppContext().GetPlaces()->Add(place);
    return place->GetID();
  }
  void Link(CTodoItem* item, LONG placeId) {
    auto* link = new CTodoItemPlace();
    link->SetTodoItemID(item->GetID());
    link->SetPlaceID(placeId);
    EXPECT_EQ(m_store->SaveTodoItemPlace(link), S_OK);
    item->AddPlace(link);
  }

  // What a second store reads from the file: one line per task, "caption
  // (parent caption) [place ids] reminder-state".
  std::string FileTasks() {
    CSQLiteDataProvider reader;
    EXPECT_EQ(reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
    CTodoTree tree;
    EXPECT_EQ(reader.GetTodoItemList(&tree), S_OK);
    std::string text;
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int depth, void* context) -> DWORD {
          auto* out = static_cast<std::string*>(context);
          if (item->IsDeleted()) return 0;
          *out += std::string(depth * 2, ' ') + platform::Utf16ToUtf8(item->GetCaption().GetString());
          for (int i = 0; i < item->GetPlaceCount(); ++i) *out += " @" + std::to_string(item->GetPlace(i)->GetPlaceID());
          if (item->GetReminder()) *out += " rem" + std::to_string(item->GetReminder()->GetReminderState());
          *out += "\n";
          return 0;
        },
        nullptr, &text);
    return text;
  }

  // A task's reminder in the file: "<state>@<alert>", or "none".
  std::string FileReminder(LPCTSTR caption) {
    CSQLiteDataProvider reader;
    EXPECT_EQ(reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
    CTodoTree tree;
    EXPECT_EQ(reader.GetTodoItemList(&tree), S_OK);
    for (int i = 0; i < tree.GetCount(); ++i) {
      const CTodoItem* task = tree.GetAt(i);
      if (task->GetCaption() != caption) continue;
      const CReminderItem* reminder = task->GetReminder();
      if (reminder == nullptr) return "none";
      return std::to_string(reminder->GetReminderState()) + "@" + std::to_string(reminder->GetReminderDateTime());
    }
    return "no task";
  }

  std::u16string AnswerPath(const char* name) {
    return platform::PlatformPath(vorbel::test::TempDir() / name);
  }

  CWinThread m_thread;
  CMainRecorder m_main;
  CDescendantsRecorder m_ui;
  CFailingStore* m_store = nullptr;  // owned by the context
  std::u16string m_path;
  std::optional<vorbel::test::CTestCommandLines> m_lines;
};

}  // namespace notify_test
