// Helpers for the window-manager tests: one registered test class whose
// procedure records every message and lets a test answer some of them.
#pragma once

#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vorbel::test {

struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class MessageLog {
 public:
  static MessageLog& Get() {
    static MessageLog log;
    return log;
  }
  void Add(const LoggedMessage& m) {
    std::lock_guard lock(mutex_);
    entries_.push_back(m);
  }
  std::vector<LoggedMessage> Of(UINT message) {
    std::lock_guard lock(mutex_);
    std::vector<LoggedMessage> out;
    for (auto& e : entries_) {
      if (e.message == message) out.push_back(e);
    }
    return out;
  }
  std::vector<LoggedMessage> All() {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  // Answers a message instead of DefWindowProc when it returns true.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;

 private:
  std::mutex mutex_;
  std::vector<LoggedMessage> entries_;
};

inline LRESULT TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& log = MessageLog::Get();
  log.Add({hwnd, msg, wParam, lParam});
  LRESULT r = 0;
  if (log.handler && log.handler(hwnd, msg, wParam, lParam, &r)) return r;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline LPCTSTR TestClassName() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"VorbelTestWindow";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return u"VorbelTestWindow";
}

inline HWND MakeTopLevel(LPCTSTR title = u"Top", DWORD style = WS_CAPTION) {
  return CreateWindowEx(0, TestClassName(), title, style, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

inline HWND MakeChild(HWND parent, int id, int x = 0, int y = 0, int cx = 50, int cy = 20,
                      DWORD style = WS_CHILD | WS_VISIBLE) {
  return CreateWindowEx(0, TestClassName(), u"", style, x, y, cx, cy, parent, (HMENU)(INT_PTR)id, nullptr, nullptr);
}

// Resets the log and handler at the start and end of a test.
struct LogScope {
  LogScope() { Reset(); }
  ~LogScope() { Reset(); }
  static void Reset() {
    MessageLog::Get().handler = nullptr;
    MessageLog::Get().Clear();
  }
};

}  // namespace vorbel::test
