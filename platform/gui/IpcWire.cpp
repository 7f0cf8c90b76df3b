/*
 * Turns window requests and replies into little-endian frames and moves them over local sockets. A
 * sender fills a Writer and passes its bytes to WriteFrame, which sends a 12-byte header first;
 * ReadFrame checks that header and returns the payload, which a Reader takes apart in the order it
 * was written. Both rest on WriteAll and ReadAll, which wait in WaitReady before each transfer, so
 * one absolute deadline covers the whole frame.
 */
#include "platform/gui/IpcWire.h"

#include "platform/gui/WinMessages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::gui::ipc {

// The family is set only once a name fits, so an early return leaves the address zeroed and
// operator bool false.
SocketAddress::SocketAddress(const std::filesystem::path& path) {
  std::string name = path.native();
  // The terminating zero must fit too: with the 108 bytes of Linux, a path of 107 bytes is used as
  // it is and one of 108 goes through the folder.
  if (name.size() >= sizeof addr_.sun_path) {
    folder_ = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return;
    name = "/proc/self/fd/" + std::to_string(folder_) + "/" + path.filename().native();
    if (name.size() >= sizeof addr_.sun_path) return;
  }
  addr_.sun_family = AF_UNIX;
  std::memcpy(addr_.sun_path, name.c_str(), name.size() + 1);
}

SocketAddress::~SocketAddress() {
  if (folder_ >= 0) close(folder_);
}

std::string SocketName(std::uint32_t pid) { return "wnd-" + std::to_string(pid) + ".sock"; }

// For "wnd-123.sock", 12 characters less the 4 of the prefix and the 5 of the suffix leave "123".
std::uint32_t PidOfSocketName(const std::string& name) {
  const std::string prefix = "wnd-", suffix = ".sock";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Ten digits hold the largest 32-bit number, 4294967295, and cannot overflow stoull; the range
  // check below then turns 4294967296 into 0.
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  unsigned long long v = std::stoull(digits);
  return v > 0xFFFFFFFFull ? 0 : (std::uint32_t)v;
}

bool MayCrossProcesses(std::uint32_t message) {
  if (message >= WM_USER) return true;  // the programs' own messages carry numbers and window handles
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return true;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return true;
  switch (message) {
    case WM_NULL: case WM_CLOSE: case WM_COMMAND: case WM_SYSCOMMAND: case WM_TIMER: case WM_ACTIVATE:
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_ENABLE: case WM_SHOWWINDOW: case WM_CANCELMODE: case WM_SIZE:
    case WM_MOVE: case WM_HSCROLL: case WM_VSCROLL: case WM_CONTEXTMENU: case WM_ACTIVATEAPP: case WM_SETREDRAW:
    case WM_GETTEXTLENGTH: case WM_HIBERNATE: case WM_COPYDATA:
      return true;
    default:
      return false;  // the rest carry pointers that mean nothing in another process
  }
}

void Writer::U32(std::uint32_t v) {
  // Shifting makes the byte order independent of the host: 0x314D5756 goes out as 56 57 4D 31.
  for (int i = 0; i < 4; ++i) bytes.push_back((std::uint8_t)(v >> (8 * i)));
}

void Writer::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes.push_back((std::uint8_t)(v >> (8 * i)));
}

void Writer::Raw(const void* data, size_t n) {
  auto* p = (const std::uint8_t*)data;
  bytes.insert(bytes.end(), p, p + n);
}

void Writer::Text(const std::u16string& s) {
  // The count is in UTF-16 units, not bytes: "Hi" is written as 2 followed by four bytes.
  U32((std::uint32_t)s.size());
  for (char16_t c : s) {
    bytes.push_back((std::uint8_t)(c & 0xff));
    bytes.push_back((std::uint8_t)(c >> 8));
  }
}

void Writer::Window(const RemoteWindowInfo& w) {
  U64((std::uint64_t)(std::uintptr_t)w.hwnd);
  U32(w.threadId);
  U32(w.style);
  U32(w.exStyle);
  U64((std::uint64_t)(std::uintptr_t)w.owner);
  Text(w.className);
  Text(w.text);
}

bool Reader::U8(std::uint8_t* v) {
  // The length is checked before anything moves, so a failed read of a number leaves the position
  // where it was.
  if (end_ - p_ < 1) return false;
  *v = *p_++;
  return true;
}

bool Reader::U32(std::uint32_t* v) {
  if (end_ - p_ < 4) return false;
  *v = 0;
  for (int i = 0; i < 4; ++i) *v |= (std::uint32_t)p_[i] << (8 * i);
  p_ += 4;
  return true;
}

bool Reader::U64(std::uint64_t* v) {
  if (end_ - p_ < 8) return false;
  *v = 0;
  for (int i = 0; i < 8; ++i) *v |= (std::uint64_t)p_[i] << (8 * i);
  p_ += 8;
  return true;
}

bool Reader::Raw(std::vector<std::uint8_t>* out, size_t n) {
  if ((size_t)(end_ - p_) < n) return false;
  out->assign(p_, p_ + n);
  p_ += n;
  return true;
}

bool Reader::Text(std::u16string* s) {
  std::uint32_t n;
  // Dividing what is left avoids an overflow in 2 * n and bounds the resize below: with 7 bytes
  // left, at most 3 units are accepted.
  if (!U32(&n) || (size_t)(end_ - p_) / 2 < n) return false;
  s->resize(n);
  for (std::uint32_t i = 0; i < n; ++i) (*s)[i] = (char16_t)(p_[2 * i] | (p_[2 * i + 1] << 8));
  p_ += 2 * (size_t)n;
  return true;
}

bool Reader::Window(RemoteWindowInfo* w) {
  std::uint64_t hwnd, owner;
  if (!U64(&hwnd) || !U32(&w->threadId) || !U32(&w->style) || !U32(&w->exStyle) || !U64(&owner) ||
      !Text(&w->className) || !Text(&w->text))
    return false;
  w->hwnd = (HWND)(std::uintptr_t)hwnd;
  w->owner = (HWND)(std::uintptr_t)owner;
  return true;
}

namespace {

// Waits until the socket is ready for `events`; false on time-out or error.
bool WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    int ms = -1;
    if (deadline) {
      // Rounded up, so that 0.3 ms left still waits 1 ms instead of counting as a time-out. The
      // time is worked out anew after each interrupted poll.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        errno = ETIMEDOUT;
        return false;
      }
      ms = left > 0x7fffffff ? 0x7fffffff : (int)left;
    }
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, ms);
    // An error or hang-up also makes poll return above zero; the send or recv that follows then
    // reports it.
    if (r > 0) return true;
    if (r == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const std::uint8_t* data, size_t n, Deadline deadline) {
  while (n > 0) {
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal that would end the
    // process. MSG_DONTWAIT keeps a blocking socket from holding the call past the deadline.
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += w;
    n -= (size_t)w;
  }
  return true;
}

bool ReadAll(int fd, std::uint8_t* data, size_t n, Deadline deadline) {
  while (n > 0) {
    if (!WaitReady(fd, POLLIN, deadline)) return false;
    ssize_t r = recv(fd, data, n, MSG_DONTWAIT);
    // As n is above zero here, 0 means the peer closed before the data was complete; recv sets no
    // errno for that.
    if (r == 0) {
      errno = ECONNRESET;
      return false;
    }
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += r;
    n -= (size_t)r;
  }
  return true;
}

}  // namespace

bool WriteFrame(int fd, std::uint32_t kindOrStatus, const std::vector<std::uint8_t>& payload, Deadline deadline) {
  // Tested before the header goes out, so a payload that is too large leaves the stream untouched.
  if (payload.size() > kMaxPayload) {
    errno = EMSGSIZE;
    return false;
  }
  Writer head;
  head.U32(kMagic);
  head.U32(kindOrStatus);
  head.U32((std::uint32_t)payload.size());
  return WriteAll(fd, head.bytes.data(), head.bytes.size(), deadline) &&
         WriteAll(fd, payload.data(), payload.size(), deadline);
}

bool ReadFrame(int fd, std::uint32_t* kindOrStatus, std::vector<std::uint8_t>* payload, Deadline deadline) {
  std::uint8_t head[12];
  if (!ReadAll(fd, head, sizeof head, deadline)) return false;
  Reader r(head, sizeof head);
  std::uint32_t magic, length;
  // These three reads cannot fail: the header is exactly three 4-byte numbers.
  r.U32(&magic);
  r.U32(kindOrStatus);
  r.U32(&length);
  // The length is checked before the resize, so a bad header cannot make this allocate more than
  // 16 MiB.
  if (magic != kMagic || length > kMaxPayload) {
    errno = EPROTO;
    return false;
  }
  payload->resize(length);
  return ReadAll(fd, payload->data(), length, deadline);
}

}  // namespace platform::gui::ipc
