// The server side of cross-process messaging: a socket per process in the
// run folder, answered by a thread of its own, so that lists and queries
// never wait for a window's thread. A sent message is handed to the window's
// own thread as a message sent from another thread, so it is handled while
// that thread gets, peeks or waits for messages in any loop.
#include "platform/base/HResult.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/Activation.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/IpcWire.h"
#include "platform/gui/Message.h"
#include "platform/gui/PeerCheck.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WindowTable.h"
#include "platform/system/Home.h"
#include "platform/system/ThreadId.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform::gui {
namespace {

using namespace ipc;

constexpr auto kRequestTimeout = std::chrono::seconds(10);

struct Listener {
  std::mutex mutex;
  std::filesystem::path dir;
  std::filesystem::path path;
  int fd = -1;
  int stop[2] = {-1, -1};
  std::thread thread;
};

Listener& TheListener() {
  static Listener* listener = new Listener;  // outlives static destructors
  return *listener;
}

char g_exitPath[PATH_MAX];

// Requests read whose reply is not yet written. The process does not exit
// under them: a request that was begun is answered, so that its sender hears
// what was done.
struct OwedReplies {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
};

OwedReplies& Owed() {
  static OwedReplies* owed = new OwedReplies;  // outlives static destructors
  return *owed;
}

class OwedReply {
 public:
  OwedReply() {
    std::lock_guard lock(Owed().mutex);
    ++Owed().count;
  }
  ~OwedReply() {
    std::lock_guard lock(Owed().mutex);
    --Owed().count;
    Owed().cv.notify_all();
  }
  OwedReply(const OwedReply&) = delete;
  OwedReply& operator=(const OwedReply&) = delete;
};

std::atomic<ReplyHook> g_replyHook{nullptr};
std::atomic<ExitHook> g_exitHook{nullptr};

const platform::ProcessHookListing kReplyHookListing{
    "the window socket's reply hook", [] { return platform::InstalledReading(g_replyHook.load() != nullptr); }};
const platform::ProcessHookListing kExitHookListing{
    "the window socket's exit hook", [] { return platform::InstalledReading(g_exitHook.load() != nullptr); }};

int OwedCount() {
  std::lock_guard lock(Owed().mutex);
  return Owed().count;
}

void EndAtExit() {
  // What no thread has begun will not be now, nor what comes from here on
  // (it fails at once, so its reply is not held); what one has begun is
  // awaited, as long as an end may take. With nothing owed, nothing waits.
  EndSendsAtExit();
  if (ExitHook hook = g_exitHook.load()) hook(OwedCount());
  {
    std::unique_lock lock(Owed().mutex);
    if (Owed().count > 0) Owed().cv.wait_for(lock, kEndGrace, [] { return Owed().count == 0; });
  }
  if (g_exitPath[0]) unlink(g_exitPath);
}

RemoteWindowInfo InfoOf(const WindowObject& w) {
  RemoteWindowInfo info;
  info.hwnd = w.hwnd;
  info.processId = GetCurrentProcessId();
  info.threadId = w.threadId;
  info.style = w.style;
  info.exStyle = w.exStyle;
  info.owner = w.owner;
  info.className = w.cls->name;
  info.text = w.text;
  return info;
}

std::uint32_t HandleList(Writer& out) {
  std::lock_guard lock(WindowLock());
  std::vector<RemoteWindowInfo> list;
  for (HWND h : TopLevelWindows()) {
    WindowObject* w = FindWindowObject(h);
    if (!w->destroying) list.push_back(InfoOf(*w));
  }
  out.U32((std::uint32_t)list.size());
  for (auto& info : list) out.Window(info);
  return 0;
}

std::uint32_t HandleQuery(Reader& in, Writer& out) {
  std::uint64_t hwnd;
  if (!in.U64(&hwnd) || !in.AtEnd()) return ERROR_INVALID_DATA;
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject((HWND)(std::uintptr_t)hwnd);
  if (!w || w->destroying) return ERROR_INVALID_WINDOW_HANDLE;
  out.Window(InfoOf(*w));
  return 0;
}

bool LiveLocalWindow(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  return w && !w->destroying;
}

std::uint32_t HandleSend(Reader& in, Writer& out) {
  std::uint64_t hwnd, wParam, lParam;
  std::uint32_t msg, timeout;
  std::uint8_t hasData;
  if (!in.U64(&hwnd) || !in.U32(&msg) || !in.U64(&wParam) || !in.U64(&lParam) || !in.U32(&timeout) ||
      !in.U8(&hasData))
    return ERROR_INVALID_DATA;
  COPYDATASTRUCT cds{};
  std::vector<std::uint8_t> block;
  if (hasData) {
    std::uint64_t dwData;
    std::uint32_t cbData;
    if (msg != WM_COPYDATA || !in.U64(&dwData) || !in.U32(&cbData) || !in.Raw(&block, cbData))
      return ERROR_INVALID_DATA;
    cds.dwData = (ULONG_PTR)dwData;
    cds.cbData = cbData;
    cds.lpData = block.empty() ? nullptr : block.data();
    lParam = (std::uint64_t)(std::uintptr_t)&cds;
  } else if (msg == WM_COPYDATA) {
    return ERROR_INVALID_DATA;
  }
  if (!in.AtEnd()) return ERROR_INVALID_DATA;
  if (!MayCrossProcesses(msg)) return ERROR_NOT_SUPPORTED;
  if (msg == WM_TIMER) lParam = 0;  // never a procedure address from outside
  HWND target = (HWND)(std::uintptr_t)hwnd;
  if (!LiveLocalWindow(target)) return ERROR_INVALID_WINDOW_HANDLE;
  DWORD_PTR result = 0;
  if (!SendMessageTimeout(target, msg, (WPARAM)wParam, (LPARAM)lParam, SMTO_NORMAL, timeout, &result)) {
    DWORD error = GetLastError();
    return error ? error : ERROR_INVALID_WINDOW_HANDLE;
  }
  out.U64((std::uint64_t)result);
  return 0;
}

std::uint32_t HandlePost(Reader& in) {
  std::uint64_t hwnd, wParam, lParam;
  std::uint32_t msg;
  if (!in.U64(&hwnd) || !in.U32(&msg) || !in.U64(&wParam) || !in.U64(&lParam) || !in.AtEnd())
    return ERROR_INVALID_DATA;
  if (!MayCrossProcesses(msg) || msg == WM_COPYDATA) return ERROR_NOT_SUPPORTED;
  if (msg == WM_TIMER) lParam = 0;
  HWND target = (HWND)(std::uintptr_t)hwnd;
  if (!LiveLocalWindow(target)) return ERROR_INVALID_WINDOW_HANDLE;
  if (!PostMessage(target, msg, (WPARAM)wParam, (LPARAM)lParam)) return GetLastError();
  return 0;
}

std::uint32_t HandleForeground(Reader& in) {
  std::uint64_t hwnd;
  std::uint8_t withOwned;
  if (!in.U64(&hwnd) || !in.U8(&withOwned) || !in.AtEnd()) return ERROR_INVALID_DATA;
  HWND target = (HWND)(std::uintptr_t)hwnd;
  if (((std::uintptr_t)target & 1) || !LiveLocalWindow(target)) return ERROR_INVALID_WINDOW_HANDLE;
  if (!SetForegroundWindow((HWND)((std::uintptr_t)target | (withOwned ? 1 : 0)))) return GetLastError();
  return 0;
}

void Serve(int fd) {
  auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
  std::uint32_t kind;
  std::vector<std::uint8_t> request;
  if (ReadFrame(fd, &kind, &request, deadline)) {
    const OwedReply owed;
    Reader in(request.data(), request.size());
    Writer out;
    std::uint32_t status;
    switch (kind) {
      case kList: status = in.AtEnd() ? HandleList(out) : ERROR_INVALID_DATA; break;
      case kQuery: status = HandleQuery(in, out); break;
      case kSend: status = HandleSend(in, out); break;
      case kPost: status = HandlePost(in); break;
      case kForeground: status = HandleForeground(in); break;
      default: status = ERROR_INVALID_FUNCTION; break;
    }
    if (status) out.bytes.clear();
    if (ReplyHook hook = g_replyHook.load()) hook();
    WriteFrame(fd, status, out.bytes, std::chrono::steady_clock::now() + kRequestTimeout);
  }
  close(fd);
}

void AcceptLoop(int listenFd, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!CheckSocketPeer(fd)) {
      close(fd);  // another user's process: not a word
      continue;
    }
    std::thread(Serve, fd).detach();
  }
}

void StopLocked(Listener& l) {
  if (l.fd < 0) return;
  char b = 1;
  (void)!write(l.stop[1], &b, 1);
  if (l.thread.joinable()) l.thread.join();
  close(l.fd);
  close(l.stop[0]);
  close(l.stop[1]);
  std::error_code ec;
  std::filesystem::remove(l.path, ec);
  l.fd = -1;
  l.path.clear();
  l.dir.clear();
  g_exitPath[0] = 0;
}

}  // namespace

ReplyHook ExchangeReplyHook(ReplyHook hook) { return g_replyHook.exchange(hook); }

ExitHook ExchangeExitHook(ExitHook hook) { return g_exitHook.exchange(hook); }

void EnsureWindowListener() {
  std::filesystem::path dir = RunDir();
  if (dir.empty()) return;
  Listener& l = TheListener();
  std::lock_guard lock(l.mutex);
  if (l.fd >= 0 && l.dir == dir) return;
  StopLocked(l);
  std::filesystem::path path = dir / SocketName(GetCurrentProcessId());
  std::filesystem::path temp = dir / (SocketName(GetCurrentProcessId()) + ".new");
  const SocketAddress addr(temp);
  if (!addr || path.native().size() >= sizeof g_exitPath) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  unlink(temp.c_str());
  // Bind under a temporary name and rename into place once listening, so a
  // client never finds a socket that refuses it while we start.
  if (bind(fd, addr.get(), addr.size()) != 0 || chmod(temp.c_str(), 0600) != 0 || listen(fd, 64) != 0 ||
      rename(temp.c_str(), path.c_str()) != 0 || pipe2(l.stop, O_CLOEXEC) != 0) {
    unlink(temp.c_str());
    close(fd);
    return;
  }
  l.fd = fd;
  l.dir = dir;
  l.path = path;
  l.thread = std::thread(AcceptLoop, fd, l.stop[0]);
  std::strcpy(g_exitPath, path.c_str());
  static bool registered = (std::atexit(EndAtExit), true);
  (void)registered;
}

}  // namespace platform::gui
