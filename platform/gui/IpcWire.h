// Internal to platform/gui: the byte format of requests and replies on the
// window sockets, and blocking socket I/O with deadlines.
//
// One connection carries one request and its reply. Every frame is
//   u32 magic 'VWM1' | u32 kind (request) or status (reply) | u32 length | payload
// with all integers little-endian. A payload is at most kMaxPayload bytes;
// anything malformed is refused, never trusted.
//
//   LIST  request: empty          reply: u32 n, n x window
//   QUERY request: u64 hwnd       reply: window
//   SEND  request: u64 hwnd, u32 msg, u64 wParam, u64 lParam, u32 timeoutMs,
//                  u8 hasCopyData [, u64 dwData, u32 cbData, cbData bytes]
//         reply:   i64 result
//   POST  request: u64 hwnd, u32 msg, u64 wParam, u64 lParam   reply: empty
//   FOREGROUND request: u64 hwnd, u8 withOwned                 reply: empty
//   window = u64 hwnd, u32 threadId, u32 style, u32 exStyle, u64 owner,
//            u32 n, n x u16 class name, u32 n, n x u16 text
// A reply's status is 0 for success, else the Win32 error code.
#pragma once

#include "platform/gui/RemoteWindows.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui::ipc {

constexpr std::uint32_t kMagic = 0x314D5756;  // "VWM1"
constexpr std::uint32_t kMaxPayload = 16u << 20;

enum Kind : std::uint32_t { kList = 1, kQuery = 2, kSend = 3, kPost = 4, kForeground = 5 };

class Writer {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void Raw(const void* data, size_t n);
  void Text(const std::u16string& s);
  void Window(const RemoteWindowInfo& w);
  std::vector<std::uint8_t> bytes;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool U8(std::uint8_t* v);
  bool U32(std::uint32_t* v);
  bool U64(std::uint64_t* v);
  bool Raw(std::vector<std::uint8_t>* out, size_t n);
  bool Text(std::u16string* s);
  bool Window(RemoteWindowInfo* w);
  bool AtEnd() const { return p_ == end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The address of the socket file `path` for bind and connect. An address
// holds about a hundred bytes; a longer path (a long home folder) is reached
// through a descriptor of its folder, /proc/self/fd/<n>/<name>, open while
// the object lives. Empty (false) when the folder cannot be opened.
class SocketAddress {
 public:
  explicit SocketAddress(const std::filesystem::path& path);
  ~SocketAddress();
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  explicit operator bool() const { return addr_.sun_family == AF_UNIX; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  int folder_ = -1;
};

// The socket file of a process in the run folder: "wnd-<pid>.sock".
std::string SocketName(std::uint32_t pid);
// The pid in a socket file name, or 0 when the name is not one of ours.
std::uint32_t PidOfSocketName(const std::string& name);

// Messages another process may send or post to our windows: their parameters
// are plain numbers (or, for WM_COPYDATA, a block that travels along).
bool MayCrossProcesses(std::uint32_t message);

// Whole-frame I/O; false on error, time-out (errno ETIMEDOUT) or a bad frame.
bool WriteFrame(int fd, std::uint32_t kindOrStatus, const std::vector<std::uint8_t>& payload, Deadline deadline);
bool ReadFrame(int fd, std::uint32_t* kindOrStatus, std::vector<std::uint8_t>* payload, Deadline deadline);

}  // namespace platform::gui::ipc
