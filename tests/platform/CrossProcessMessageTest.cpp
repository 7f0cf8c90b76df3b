// Messages between real processes: the test binary starts itself as a peer
// (a filtered run of CrossProcessPeer.Serve) that shares this test's run folder.
#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/IpcWire.h"
#include "platform/gui/Message.h"
#include "platform/gui/PeerCheck.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Home.h"
#include "platform/system/ThreadId.h"
#include "tests/platform/WindowTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

using namespace vorbel::test;

namespace {

constexpr UINT WM_ACTIVESYNC_TIMER = WM_USER + 300;
constexpr UINT WM_IS_DATA_LOADED = WM_USER + 301;
constexpr UINT WM_PEER_POST_COUNT = WM_USER + 302;
constexpr UINT WM_PEER_IS_ACTIVE = WM_USER + 303;
constexpr UINT WM_PEER_ENTER_WAIT = WM_USER + 304;
constexpr UINT WM_PEER_LEAVE_WAIT = WM_USER + 305;
constexpr UINT WM_PEER_LAST_WORDS = WM_USER + 306;
constexpr LRESULT kLastWords = 77;
constexpr ULONG_PTR kAreYouWaitingCode = 555;
constexpr ULONG_PTR kNegativeReplyCode = 999;

std::filesystem::path g_peerHome;
int g_postCount = 0;
bool g_waiting = false;

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: {
      auto* cds = (const COPYDATASTRUCT*)lParam;
      std::ofstream out(g_peerHome / "received.bin", std::ios::binary | std::ios::trunc);
      out.write((const char*)cds->lpData, cds->cbData);
      if (cds->dwData == kNegativeReplyCode) return -1;
      if (cds->dwData == kAreYouWaitingCode) return g_waiting ? 1 : 0;
      return (LRESULT)(cds->dwData * 1000 + cds->cbData);
    }
    case WM_IS_DATA_LOADED:
      return 1;
    case WM_ACTIVESYNC_TIMER:
      ++g_postCount;
      return 0;
    case WM_PEER_POST_COUNT:
      return g_postCount;
    case WM_PEER_IS_ACTIVE:
      return GetActiveWindow() == hwnd;
    case WM_PEER_ENTER_WAIT: {
      // A wait loop like the progress window's: only its own message ends it
      // (or a minute, should the test never send it), and requests from
      // other processes are answered meanwhile.
      g_waiting = true;
      const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (g_waiting && std::chrono::steady_clock::now() < end) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 100, 0x3F, 0);
        MSG m;
        while (PeekMessage(&m, hwnd, WM_PEER_LEAVE_WAIT, WM_PEER_LEAVE_WAIT, PM_REMOVE)) g_waiting = false;
      }
      return 0;
    }
    case WM_PEER_LAST_WORDS:
      // The loop ends, and the process with it, while the reply is on its way.
      PostQuitMessage(0);
      return kLastWords;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// One request to a process's window socket, as the window layer makes it,
// that returns once the process has closed the connection: by then its
// server has written the reply and owes nothing more for it.
bool Exchange(pid_t pid, std::uint32_t kind, const std::vector<std::uint8_t>& request, std::uint32_t* status,
              std::vector<std::uint8_t>* reply) {
  namespace ipc = platform::gui::ipc;
  const ipc::SocketAddress address(platform::RunDir() / ipc::SocketName(pid));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool answered = address && fd >= 0 && connect(fd, address.get(), address.size()) == 0 &&
                  ipc::WriteFrame(fd, kind, request, deadline) && ipc::ReadFrame(fd, status, reply, deadline);
  if (answered) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    answered = poll(&p, 1, 10000) == 1 && recv(fd, &byte, 1, 0) == 0;
  }
  if (fd >= 0) close(fd);
  return answered;
}

// The peer process: started, its windows found, and killed should the test
// end before it does.
struct Peer {
  pid_t pid = -1;
  HWND window = nullptr;  // its VorbelPeerClass window

  ~Peer() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Starts the peer with `env` over the test's and waits for its window.
  // The peer's socket is asked directly, each request awaited to its end, so
  // that no reply is still owed once the window is found.
  ::testing::AssertionResult Start(std::vector<std::string> env = {}, const std::filesystem::path& home = HomeDir()) {
    env.push_back("VORBEL_GUI_PEER_HOME=" + home.string());
    pid = vorbel::test::StartTestPeer("CrossProcessPeer.Serve", env);
    if (pid <= 0) return ::testing::AssertionFailure() << "the peer did not start";
    bool died = false;
    auto found = WaitUntil("the peer's window", [&] {
      died = waitpid(pid, nullptr, WNOHANG) == pid;
      return died || (window = WindowOf(u"VorbelPeerClass")) != nullptr;
    });
    if (died) {
      pid = -1;
      return ::testing::AssertionFailure() << "the peer ended before its window was up";
    }
    return found;
  }

  // Its top-level window of the class, or null.
  HWND WindowOf(const std::u16string& className) const {
    std::uint32_t status = 1;
    std::vector<std::uint8_t> reply;
    if (!Exchange(pid, platform::gui::ipc::kList, {}, &status, &reply) || status != 0) return nullptr;
    platform::gui::ipc::Reader in(reply.data(), reply.size());
    std::uint32_t count = 0;
    in.U32(&count);
    for (platform::gui::RemoteWindowInfo info; count-- > 0 && in.Window(&info);)
      if (info.className == className) return info.hwnd;
    return nullptr;
  }

  // Posts to its window; true once the post is answered as done and the
  // connection closed.
  bool Post(UINT msg) const {
    platform::gui::ipc::Writer post;
    post.U64(reinterpret_cast<std::uintptr_t>(window));
    post.U32(msg);
    post.U64(0);
    post.U64(0);
    std::uint32_t status = 1;
    std::vector<std::uint8_t> reply;
    return Exchange(pid, platform::gui::ipc::kPost, post.bytes, &status, &reply) && status == 0;
  }
};

// The peer waits for a file the test makes.
void AwaitFile(const std::filesystem::path& file) {
  for (int waited = 0; waited < 6000 && !std::filesystem::exists(file); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// In a peer started with slow replies, the socket's server writes each
// reply some time after its window's thread answered. Installed before any
// test runs, so that no test of the peer leaves it changed.
const bool g_slowReplies = [] {
  if (std::getenv("VORBEL_GUI_PEER_SLOW_REPLY") != nullptr)
    platform::gui::ExchangeReplyHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
  return true;
}();

// In a peer started with a held exit, the process's exit begins once the test
// makes "exit-begin" (its window's loop has ended before), and stops once what
// no thread had begun is taken back: it writes the number of replies its
// socket owes into "exit-owed" and goes on once the test makes "exit-go" (each
// wait ends after a minute should the test never come). Installed before any
// test runs, as the reply hook above.
const bool g_heldExit = [] {
  if (std::getenv("VORBEL_GUI_PEER_HELD_EXIT") == nullptr) return false;
  platform::gui::ExchangeExitHook([](int owed) {
    const std::filesystem::path home = std::getenv("VORBEL_GUI_PEER_HOME");
    std::ofstream(home / "exit-owed.new") << owed;
    std::filesystem::rename(home / "exit-owed.new", home / "exit-owed");
    AwaitFile(home / "exit-go");
  });
  return true;
}();

// A window of a thread of the peer that never looks at its messages again.
void StartDeafWorker() {
  std::thread([] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"VorbelPeerDeafClass";
    RegisterClass(&wc);
    CreateWindow(u"VorbelPeerDeafClass", u"Deaf Window", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
}

}  // namespace

// Runs only as the peer process started by the tests below.
TEST(CrossProcessPeer, Serve) {
  const char* home = std::getenv("VORBEL_GUI_PEER_HOME");
  if (!home) GTEST_SKIP() << "the peer of the cross-process tests";
  g_peerHome = home;
  setenv("VORBEL_HOME", home, 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = u"VorbelPeerClass";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND hwnd = CreateWindow(u"VorbelPeerClass", u"Peer Window", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(hwnd, nullptr);
  if (g_heldExit) StartDeafWorker();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  if (g_heldExit) AwaitFile(g_peerHome / "exit-begin");
}

TEST(CrossProcessMessageTest, AnotherProcessWindowIsFoundWithItsProcessId) {
  Peer peer;
  ASSERT_TRUE(peer.Start());
  HWND h = peer.window;
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(FindWindow(nullptr, u"peer window"), h);
  EXPECT_EQ(FindWindow(u"VorbelPeerClass", u"Other title"), nullptr);
  TCHAR text[64];
  EXPECT_EQ(GetClassName(h, text, 64), 15);
  EXPECT_EQ(std::u16string(text), u"VorbelPeerClass");
  EXPECT_EQ(GetWindowText(h, text, 64), 11);
  EXPECT_EQ(std::u16string(text), u"Peer Window");
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_CHILD, 0);

  struct Found {
    HWND hwnd;
    DWORD pid;
  } found{h, 0};
  EnumWindows([](HWND w, LPARAM lp) {
    auto* f = (Found*)lp;
    if (w == f->hwnd) GetWindowThreadProcessId(w, &f->pid);
    return TRUE;
  }, (LPARAM)&found);
  EXPECT_EQ(found.pid, (DWORD)peer.pid);

  // Bringing the other process's window forward activates it there and makes
  // it the user's foreground window here too.
  HWND mine = MakeTopLevel(u"Mine", WS_CAPTION | WS_VISIBLE);
  EXPECT_EQ(GetForegroundWindow(), mine);
  EXPECT_EQ(SendMessage(h, WM_PEER_IS_ACTIVE, 0, 0), 0);
  EXPECT_TRUE(SetForegroundWindow((HWND)((UINT_PTR)h | 1)));
  EXPECT_EQ(GetForegroundWindow(), h);
  EXPECT_EQ(SendMessage(h, WM_PEER_IS_ACTIVE, 0, 0), 1);
  DestroyWindow(mine);

  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(vorbel::test::WaitProcess(peer.pid), 0);
  peer.pid = -1;
  EXPECT_EQ(FindWindow(u"VorbelPeerClass", nullptr), nullptr);
}

// Each program shows on a desktop window of its own, which hands it the keys
// typed there: once another process's window has come in front, this
// process's keys still go to its own window that has the focus (they went
// to the other process's window, where they did nothing). When the user
// comes back to this process's desktop window, its window is in front again
// for every process.
TEST(CrossProcessMessageTest, TheKeysGoToThisProcesssOwnWindowWhileAnotherProcessIsInFront) {
  Peer peer;
  ASSERT_TRUE(peer.Start());
  HWND h = peer.window;
  HWND mine = MakeTopLevel(u"Mine", WS_CAPTION | WS_VISIBLE);
  ASSERT_EQ(GetForegroundWindow(), mine);
  ASSERT_TRUE(SetForegroundWindow(h));
  ASSERT_EQ(GetForegroundWindow(), h);
  ASSERT_EQ(GetFocus(), mine);

  EXPECT_EQ(platform::gui::PostKeyInput(VK_DOWN, true), mine);
  EXPECT_EQ(platform::gui::PostKeyInput(VK_DOWN, false), mine);
  EXPECT_EQ(platform::gui::PostCharInput(u'x'), mine);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  platform::gui::TakeForegroundBack();
  EXPECT_EQ(GetForegroundWindow(), mine);
  DestroyWindow(mine);

  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(vorbel::test::WaitProcess(peer.pid), 0);
  peer.pid = -1;
}

// A box whose owner is a window of another process (the window in front when
// another program is) is still shown, owned by none.
TEST(CrossProcessMessageTest, ABoxOwnedByAnotherProcesssWindowIsShown) {
  Peer peer;
  ASSERT_TRUE(peer.Start());
  HWND h = peer.window;
  HWND shown = nullptr;
  {
    platform::ScopedDialogAutoAnswer answer([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      shown = q.window;
      return platform::DialogAnswer{IDYES, {}, 0};
    });
    EXPECT_EQ(MessageBox(h, u"Store the task?", u"Quendrix", MB_YESNO), IDYES);
  }
  EXPECT_NE(shown, nullptr);
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(vorbel::test::WaitProcess(peer.pid), 0);
  peer.pid = -1;
}

// A process that ends right after its window answered another process's
// request still delivers the answer: it does not exit under a reply owed.
TEST(CrossProcessMessageTest, AnAnswerGivenJustBeforeTheProcessEndsIsDelivered) {
  Peer peer;
  ASSERT_TRUE(peer.Start({"VORBEL_GUI_PEER_SLOW_REPLY=1"}));
  HWND h = peer.window;
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeout(h, WM_PEER_LAST_WORDS, 0, 0, SMTO_NORMAL, 10000, &answer))
      << "no answer: error " << GetLastError();
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(kLastWords));
  EXPECT_EQ(vorbel::test::WaitProcess(peer.pid), 0);
  peer.pid = -1;
}

// A process that exits on its own (no end asked of it) owes no reply, so its
// exit waits for none; a request that reaches it from then on, for a window
// of a thread that will never begin it, fails at once (before, it was queued
// there, and the exit waited for its reply as long as an end may take).
TEST(CrossProcessMessageTest, AnExitOwingNoReplyWaitsForNoneAndRefusesWhatComesAfter) {
  Peer peer;
  ASSERT_TRUE(peer.Start({"VORBEL_GUI_PEER_HELD_EXIT=1"}));
  HWND deaf = nullptr;
  ASSERT_TRUE(WaitUntil("the peer's deaf window", [&] { return (deaf = peer.WindowOf(u"VorbelPeerDeafClass")) != nullptr; }));
  // Its loop ends, and the process exits by itself once the reply to this
  // post, as every request's before, is written and its connection closed.
  ASSERT_TRUE(peer.Post(WM_CLOSE));
  std::ofstream(HomeDir() / "exit-begin").put('1');
  const std::filesystem::path owed = HomeDir() / "exit-owed";
  ASSERT_TRUE(WaitUntil("the peer's exit", [&] { return std::filesystem::exists(owed); }));
  std::string count;
  std::ifstream(owed) >> count;
  EXPECT_EQ(count, "0") << "replies owed at the exit";

  DWORD_PTR result = 1;
  EXPECT_FALSE(SendMessageTimeout(deaf, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &result));
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  std::ofstream(HomeDir() / "exit-go").put('1');
  // Nothing is owed: the exit ends at once, well before an end's bound.
  EXPECT_TRUE(vorbel::test::EndsWithin(peer.pid, platform::gui::kEndGrace / 2))
      << vorbel::test::ThreadStacksOf(peer.pid);
  EXPECT_EQ(vorbel::test::WaitProcess(std::exchange(peer.pid, -1)), 0);
}

TEST(CrossProcessMessageTest, CopyDataRequestReturnsTheReplyAndTheReceiverGotTheExactBytes) {
  Peer peer;
  ASSERT_TRUE(peer.Start());
  HWND h = peer.window;

  std::vector<BYTE> block(1049);
  for (size_t i = 0; i < block.size(); ++i) block[i] = (BYTE)(i * 7 + (i >> 8));
  block[3] = 0;  // embedded zero bytes travel too
  COPYDATASTRUCT cds{127, (DWORD)block.size(), block.data()};
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeout(h, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_NORMAL, 10000, &result));
  EXPECT_EQ(result, 127u * 1000 + 1049);
  std::ifstream in(HomeDir() / "received.bin", std::ios::binary);
  std::vector<BYTE> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, block);

  // A plain send with no time-out; a reply of -1 keeps its sign.
  COPYDATASTRUCT negative{kNegativeReplyCode, 0, nullptr};
  EXPECT_EQ((int)SendMessage(h, WM_COPYDATA, 0, (LPARAM)&negative), -1);
  EXPECT_EQ(SendMessage(h, WM_IS_DATA_LOADED, 0, 0), 1);

  // Posted messages arrive (sent ones may overtake them, so ask until they are in).
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(PostMessage(h, WM_ACTIVESYNC_TIMER, 0, 0));
  LRESULT count = 0;
  for (int i = 0; i < 1000 && count < 3; ++i) {
    count = SendMessage(h, WM_PEER_POST_COUNT, 0, 0);
    if (count < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(count, 3);

  // A request arriving while the receiver waits in a loop of its own is answered there.
  EXPECT_TRUE(PostMessage(h, WM_PEER_ENTER_WAIT, 0, 0));
  COPYDATASTRUCT waiting{kAreYouWaitingCode, 0, nullptr};
  LRESULT answer = 0;
  for (int i = 0; i < 1000 && answer != 1; ++i) {
    answer = SendMessage(h, WM_COPYDATA, 0, (LPARAM)&waiting);
    if (answer != 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(PostMessage(h, WM_PEER_LEAVE_WAIT, 0, 0));
  for (int i = 0; i < 1000 && answer != 0; ++i) {
    answer = SendMessage(h, WM_COPYDATA, 0, (LPARAM)&waiting);
    if (answer != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(answer, 0);

  // Messages whose parameters are pointers cannot cross.
  EXPECT_FALSE(SendMessageTimeout(h, WM_SETTEXT, 0, (LPARAM)u"x", SMTO_NORMAL, 1000, &result));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(PostMessage(h, WM_COPYDATA, 0, (LPARAM)&cds));
  SendMessage(h, WM_CLOSE, 0, 0);
}

// A home folder so deep that the socket files of its run folder have longer
// paths than a socket address holds (a long user or temporary folder): the
// windows of another process are found and take messages all the same
// (before, no process listened and none was found).
TEST(CrossProcessMessageTest, WindowsAreReachedUnderAHomeTooDeepForASocketAddress) {
  const std::filesystem::path deep = HomeDir() / std::string(60, 'd') / std::string(60, 'e');
  ASSERT_GE((deep / "run" / platform::gui::ipc::SocketName(1)).native().size(), sizeof(sockaddr_un::sun_path));
  std::filesystem::create_directories(deep);
  struct HomeBack {
    std::string home = HomeDir().string();
    ~HomeBack() { setenv("VORBEL_HOME", home.c_str(), 1); }
  } back;
  setenv("VORBEL_HOME", deep.c_str(), 1);
  Peer peer;
  ASSERT_TRUE(peer.Start({}, deep)) << "the peer's window is not found";
  HWND h = peer.window;
  EXPECT_EQ(SendMessage(h, WM_IS_DATA_LOADED, 0, 0), 1);
  EXPECT_TRUE(PostMessage(h, WM_ACTIVESYNC_TIMER, 0, 0));
  SendMessage(h, WM_CLOSE, 0, 0);
  const pid_t pid = std::exchange(peer.pid, -1);
  EXPECT_EQ(vorbel::test::WaitProcess(pid), 0);
  EXPECT_FALSE(std::filesystem::exists(deep / "run" / platform::gui::ipc::SocketName(pid))) << "left behind";
}

TEST(CrossProcessMessageTest, ADeadProcessTakesItsWindowsWithIt) {
  Peer peer;
  ASSERT_TRUE(peer.Start());
  HWND h = peer.window;
  const pid_t dead = std::exchange(peer.pid, -1);
  kill(dead, SIGKILL);
  waitpid(dead, nullptr, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow(u"VorbelPeerClass", nullptr), nullptr);
  DWORD_PTR result = 1;
  EXPECT_FALSE(SendMessageTimeout(h, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &result));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(result, 0u);
  EXPECT_FALSE(PostMessage(h, WM_ACTIVESYNC_TIMER, 0, 0));
  struct Search {
    HWND hwnd;
    bool listed;
  } search{h, false};
  EnumWindows([](HWND w, LPARAM lp) {
    auto* s = (Search*)lp;
    if (w == s->hwnd) s->listed = true;
    return TRUE;
  }, (LPARAM)&search);
  EXPECT_FALSE(search.listed);
  // The dead process's socket file is tidied away.
  EXPECT_FALSE(std::filesystem::exists(platform::RunDir() / platform::gui::ipc::SocketName(dead)));
}

TEST(CrossProcessMessageTest, PeersOfAnotherUserAreRefused) {
  struct Case {
    uid_t peer, own;
    bool allowed;
  } cases[] = {{1000, 1000, true}, {0, 1000, false}, {1001, 1000, false}, {1000, 0, false}};
  for (auto& c : cases) EXPECT_EQ(platform::gui::PeerIsAllowed(c.peer, c.own), c.allowed) << c.peer << "/" << c.own;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  pid_t peerPid = 0;
  EXPECT_TRUE(platform::gui::CheckSocketPeer(fds[0], &peerPid));
  EXPECT_EQ(peerPid, getpid());
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(platform::gui::CheckSocketPeer(-1));
}

TEST(CrossProcessMessageTest, MalformedRequestsGetAClearRefusal) {
  namespace ipc = platform::gui::ipc;
  HWND top = MakeTopLevel(u"Listener");  // a top-level window makes this process listen
  ASSERT_NE(top, nullptr);
  auto path = platform::RunDir() / ipc::SocketName(GetCurrentProcessId());
  ASSERT_TRUE(std::filesystem::exists(path));
  auto connectToUs = [&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    EXPECT_EQ(connect(fd, (sockaddr*)&addr, sizeof addr), 0);
    return fd;
  };
  auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(10); };
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::vector<std::uint8_t> payload;
    std::uint32_t status;
  };
  ipc::Writer pointerMessage;
  pointerMessage.U64((std::uint64_t)(std::uintptr_t)top);
  pointerMessage.U32(WM_SETTEXT);
  pointerMessage.U64(0);
  pointerMessage.U64(0x1234);
  pointerMessage.U32(1000);
  pointerMessage.U8(0);
  ipc::Writer truncated;
  truncated.U64((std::uint64_t)(std::uintptr_t)top);
  truncated.U32(WM_COPYDATA);
  ipc::Writer copyDataTooShort = pointerMessage;
  copyDataTooShort.bytes[8] = (std::uint8_t)WM_COPYDATA;
  copyDataTooShort.bytes[9] = 0;
  copyDataTooShort.bytes.back() = 1;
  copyDataTooShort.U64(1);
  copyDataTooShort.U32(100);  // claims 100 bytes, sends none
  ipc::Writer query;
  query.U64((std::uint64_t)(std::uintptr_t)top);
  ipc::Writer missing;
  missing.U64(((std::uint64_t)GetCurrentProcessId() << 32) | 0x7FFFFFFE);
  Case cases[] = {
      {"pointer message", ipc::kSend, pointerMessage.bytes, ERROR_NOT_SUPPORTED},
      {"truncated send", ipc::kSend, truncated.bytes, ERROR_INVALID_DATA},
      {"short copy data", ipc::kSend, copyDataTooShort.bytes, ERROR_INVALID_DATA},
      {"unknown kind", 77, {}, ERROR_INVALID_FUNCTION},
      {"list with junk", ipc::kList, {1, 2, 3}, ERROR_INVALID_DATA},
      {"no such window", ipc::kQuery, missing.bytes, ERROR_INVALID_WINDOW_HANDLE},
      {"query", ipc::kQuery, query.bytes, 0},
  };
  for (auto& c : cases) {
    int fd = connectToUs();
    ASSERT_TRUE(ipc::WriteFrame(fd, c.kind, c.payload, deadline())) << c.what;
    std::uint32_t status = 12345;
    std::vector<std::uint8_t> reply;
    ASSERT_TRUE(ipc::ReadFrame(fd, &status, &reply, deadline())) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    close(fd);
  }
  // A frame with the wrong magic or an absurd length is dropped without a reply.
  for (std::vector<std::uint8_t> junk : {std::vector<std::uint8_t>{'G', 'E', 'T', ' ', '/', 0, 0, 0, 0, 0, 0, 0},
                                         std::vector<std::uint8_t>{0x56, 0x57, 0x4D, 0x31, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}}) {
    int fd = connectToUs();
    ASSERT_EQ(send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), (ssize_t)junk.size());
    std::uint32_t status;
    std::vector<std::uint8_t> reply;
    EXPECT_FALSE(ipc::ReadFrame(fd, &status, &reply, deadline()));
    close(fd);
  }
  EXPECT_TRUE(IsWindow(top));
  DestroyWindow(top);
}
