// The client side of cross-process messaging (see WindowListener.cpp for the
// server): one short connection per request to the owning process's socket.
#include "platform/gui/RemoteWindows.h"

#include "platform/base/HResult.h"
#include "platform/gui/IpcWire.h"
#include "platform/gui/PeerCheck.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WindowTable.h"
#include "platform/system/Home.h"
#include "platform/system/ThreadId.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::gui {
namespace {

using namespace ipc;
using Clock = std::chrono::steady_clock;

// Bounds one whole round trip, since the write and the read share a single deadline; when listing,
// each process gets a fresh five seconds.
constexpr auto kQueryTimeout = std::chrono::seconds(5);
// Added to the timeout of a send, so that a reply given just as the sender's time runs out can
// still arrive.
constexpr auto kReplySlack = std::chrono::seconds(2);

// Owns one socket for one request: Open must succeed before Call, and the destructor closes the
// descriptor on every path, including a failed Open. Open is meant to run once per object, because
// it overwrites fd_ without closing it.
class Connection {
 public:
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  // Connects to the process's socket; false with the last error set when the
  // process is gone (its windows with it) or not ours.
  bool Open(DWORD pid) {
    std::filesystem::path dir = RunDir();
    if (dir.empty()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    std::filesystem::path path = dir / SocketName(pid);
    const SocketAddress addr(path);
    if (!addr) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return false;
    }
    // Signal 0 delivers nothing and only probes, so ESRCH is the proof that the process is gone.
    // Whatever made connect fail, the caller sees an invalid window handle.
    if (connect(fd_, addr.get(), addr.size()) != 0) {
      // Nobody listens: the process ended. Tidy its socket file if it is
      // truly gone (and not merely busy).
      if (errno == ECONNREFUSED && kill((pid_t)pid, 0) != 0 && errno == ESRCH) unlink(path.c_str());
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // The peer is checked before a byte of the request is written, so message data never reaches a
    // process that fails the check.
    if (!CheckSocketPeer(fd_)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    return true;
  }
  // One request, one reply; false with the last error set on failure.
  bool Call(std::uint32_t kind, const std::vector<std::uint8_t>& request, Deadline deadline,
            std::vector<std::uint8_t>* reply) {
    // In a reply the frame's kind field carries a status: zero for success, otherwise the error
    // code that becomes this thread's last error.
    std::uint32_t status = 0;
    if (!WriteFrame(fd_, kind, request, deadline)) {
      // Never there whole: the process cannot have begun it.
      SetLastError(errno == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (!ReadFrame(fd_, &status, reply, deadline)) {
      // Delivered, and the connection went without a reply (the process was
      // cut off): it may have begun the request, so this is no "window gone".
      SetLastError(errno == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_BROKEN_PIPE);
      return false;
    }
    if (status) {
      SetLastError(status);
      return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

bool Request(DWORD pid, std::uint32_t kind, const std::vector<std::uint8_t>& request, Deadline deadline,
             std::vector<std::uint8_t>* reply) {
  Connection c;
  return c.Open(pid) && c.Call(kind, request, deadline, reply);
}

}  // namespace

// Decides from the number inside the handle alone, without asking anyone; null and handles that
// yield process 0 are not remote.
bool IsRemoteHandle(HWND hwnd) {
  return hwnd && ProcessOfHandle(hwnd) != 0 && ProcessOfHandle(hwnd) != GetCurrentProcessId();
}

// A null info turns this into a mere test that the window lives. The caller's struct is written
// only after the whole reply has passed the checks.
bool FindRemoteWindow(HWND hwnd, RemoteWindowInfo* info) {
  if (!IsRemoteHandle(hwnd)) return false;
  DWORD pid = ProcessOfHandle(hwnd);
  Writer w;
  w.U64((std::uint64_t)(std::uintptr_t)hwnd);
  std::vector<std::uint8_t> reply;
  if (!Request(pid, kQuery, w.bytes, Clock::now() + kQueryTimeout, &reply)) return false;
  RemoteWindowInfo got;
  Reader r(reply.data(), reply.size());
  // The reply must hold exactly one window, with no bytes after it, and it must be the one asked
  // for.
  if (!r.Window(&got) || !r.AtEnd() || got.hwnd != hwnd) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  got.processId = pid;
  if (info) *info = std::move(got);
  return true;
}

// Collects the process numbers first and then asks each in turn. A process that cannot be reached
// or answers badly is skipped, so the result may be partial and no error is reported.
std::vector<RemoteWindowInfo> ListRemoteTopLevelWindows() {
  std::vector<RemoteWindowInfo> all;
  std::filesystem::path dir = RunDir();
  if (dir.empty()) return all;
  std::vector<DWORD> pids;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception.
  for (auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    DWORD pid = PidOfSocketName(entry.path().filename().string());
    if (pid && pid != GetCurrentProcessId()) pids.push_back(pid);
  }
  for (DWORD pid : pids) {
    std::vector<std::uint8_t> reply;
    if (!Request(pid, kList, {}, Clock::now() + kQueryTimeout, &reply)) continue;
    Reader r(reply.data(), reply.size());
    std::uint32_t n;
    if (!r.U32(&n)) continue;
    // Each process counts wholly or not at all: if it announces three windows and the third does
    // not decode, the first two are dropped as well.
    std::vector<RemoteWindowInfo> list;
    bool good = true;
    // n comes from the peer, so nothing is reserved from it; the loop stops at the first entry
    // that fails to decode.
    for (std::uint32_t i = 0; i < n && good; ++i) {
      RemoteWindowInfo info;
      // Only windows that really belong to the process that answered.
      good = r.Window(&info) && ProcessOfHandle(info.hwnd) == pid;
      info.processId = pid;
      if (good) list.push_back(std::move(info));
    }
    if (good && r.AtEnd()) all.insert(all.end(), list.begin(), list.end());
  }
  return all;
}

// The order of the fields written here is the wire format, so it can change only together with the
// code that reads it. *result is set only on success.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result) {
  if (!MayCrossProcesses(msg)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  Writer w;
  w.U64((std::uint64_t)(std::uintptr_t)hwnd);
  w.U32(msg);
  w.U64(wParam);
  const COPYDATASTRUCT* cds = msg == WM_COPYDATA ? (const COPYDATASTRUCT*)lParam : nullptr;
  // A WM_COPYDATA lParam is an address that means nothing in another process, so zero goes in its
  // place and the block itself follows.
  w.U64(cds ? 0 : (std::uint64_t)lParam);
  w.U32(timeoutMs);
  w.U8(cds ? 1 : 0);
  if (msg == WM_COPYDATA && !cds) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (cds) {
    // The 64 bytes leave room for the other fields: 33 up to the flag (three U64, two U32, one U8)
    // and 12 for dwData and cbData, 45 in all.
    if (cds->cbData > kMaxPayload - 64 || (cds->cbData && !cds->lpData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    w.U64(cds->dwData);
    w.U32(cds->cbData);
    if (cds->cbData) w.Raw(cds->lpData, cds->cbData);
  }
  Deadline deadline;
  // 0xFFFFFFFF means no limit and leaves the deadline as constructed. A timeout of 1000 ms waits
  // up to 3 seconds here.
  if (timeoutMs != 0xFFFFFFFFu) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs) + kReplySlack;
  std::vector<std::uint8_t> reply;
  if (!Request(ProcessOfHandle(hwnd), kSend, w.bytes, deadline, &reply)) return false;
  Reader r(reply.data(), reply.size());
  std::uint64_t value;
  if (!r.U64(&value) || !r.AtEnd()) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *result = (LRESULT)value;
  return true;
}

// WM_COPYDATA is refused because this request carries no data block, only the bare lParam. The
// call still waits for the other process to acknowledge, and true means that it reported status
// zero.
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!MayCrossProcesses(msg) || msg == WM_COPYDATA) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  Writer w;
  w.U64((std::uint64_t)(std::uintptr_t)hwnd);
  w.U32(msg);
  w.U64(wParam);
  w.U64((std::uint64_t)lParam);
  std::vector<std::uint8_t> reply;
  return Request(ProcessOfHandle(hwnd), kPost, w.bytes, Clock::now() + kQueryTimeout, &reply);
}

}  // namespace platform::gui

namespace platform::gui {

// Does not check that hwnd is remote; that is up to the caller. Success rests on the reply's
// status alone, and its payload is ignored.
bool RemoteSetForeground(HWND hwnd, bool withOwned) {
  ipc::Writer w;
  w.U64((std::uint64_t)(std::uintptr_t)hwnd);
  w.U8(withOwned ? 1 : 0);
  std::vector<std::uint8_t> reply;
  return Request(ProcessOfHandle(hwnd), ipc::kForeground, w.bytes, Clock::now() + kQueryTimeout, &reply);
}

// Best effort: a failure leaves the previous value in place and is not reported. The process and
// thread numbers in the temporary name keep concurrent writers apart, and the last rename wins. A
// null hwnd is stored as zero, which reads back as null.
void PublishForeground(HWND hwnd) {
  std::filesystem::path dir = RunDir();
  if (dir.empty()) return;
  ipc::Writer w;
  w.U64((std::uint64_t)(std::uintptr_t)hwnd);
  // Write aside and rename, so that a reader never sees half a value.
  std::filesystem::path temp = dir / ("foreground." + std::to_string(GetCurrentProcessId()) + "." +
                                      std::to_string(GetCurrentThreadId()));
  // O_TRUNC clears a leftover of the same name, and O_NOFOLLOW makes the open fail if the name is
  // a symbolic link.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool ok = write(fd, w.bytes.data(), w.bytes.size()) == (ssize_t)w.bytes.size();
  close(fd);
  if (!ok || rename(temp.c_str(), (dir / "foreground").c_str()) != 0) unlink(temp.c_str());
}

// Returns the handle as stored, without checking that its window still exists. A missing folder, a
// missing file and a file shorter than eight bytes all give null.
HWND ReadSharedForeground() {
  std::filesystem::path dir = RunDir();
  if (dir.empty()) return nullptr;
  int fd = open((dir / "foreground").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  std::uint8_t bytes[8];
  bool ok = read(fd, bytes, sizeof bytes) == (ssize_t)sizeof bytes;
  close(fd);
  if (!ok) return nullptr;
  ipc::Reader r(bytes, sizeof bytes);
  std::uint64_t value = 0;
  r.U64(&value);
  return (HWND)(std::uintptr_t)value;
}

}  // namespace platform::gui
