// A stand-in for the main program's notify window, on a thread of the test
// process, for the library running in a sync host process: it answers "is
// this file open" for the files the test says are open, and "is a file
// loading" as the test says (0 for every other request), and keeps what it
// was told: the stamps of MSG_SET_TIMESTAMP, the sync starts and ends, and the
// WM_ACTIVESYNC_TIMER posts. It tells one stamp for every open file, in
// halves, and whether it is newer than a stamp asked (MSG_FILE_HAS_MODS); the
// stamp may move on right after a request of a given code. It may end (its
// window gone) right after it said a file is open, or right after it told the
// low half of the stamp. It may run a job, as the program runs one behind its
// progress window: meanwhile it refuses the requests that would use its store
// (NOTIFY_E_JOB_RUNNING) and keeps nothing of them; the job may begin right
// after a request of a given code and end after so many refusals. It may
// lose its file's version counter (from the start, or right after a request
// of a given code): it then refuses the stamp requests with
// NOTIFY_E_COUNTER_UNREAD and keeps nothing of them.
#pragma once

#include "app/AppMessages.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WindowClass.h"
#include "tests/support/Wait.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace devsync_test {

class FakeMainProgram {
 public:
  struct Stamp {
    std::u16string file;
    LONGLONG stamp;
  };

  // The files the program "has open".
  explicit FakeMainProgram(std::set<std::u16string> openFiles) : m_openFiles(std::move(openFiles)) {
    m_thread = std::thread([this] { Run(); });
    EXPECT_TRUE(vorbel::test::WaitUntil("the fake main program's window", [this] { return m_ready.load(); }));
    EXPECT_TRUE(m_registered.load()) << "the notify class is registered already in this process";
    EXPECT_NE(m_window.load(), nullptr) << "the fake main program's window";
  }
  ~FakeMainProgram() {
    if (HWND window = m_window.load()) PostMessage(window, WM_CLOSE, 0, 0);
    m_thread.join();
  }
  FakeMainProgram(const FakeMainProgram&) = delete;
  FakeMainProgram& operator=(const FakeMainProgram&) = delete;

  int TimerPosts() const { return m_timerPosts.load(); }
  // Its answer to WM_IS_DATA_LOADED from now on; how often it was asked.
  void SetLoading(bool loading) { m_loading.store(loading); }
  int LoadQuestions() const { return m_loadQuestions.load(); }
  // The stamp it tells for an open file, in halves (0 unless set).
  void TellStamp(LONGLONG stamp) { m_stamp.store(stamp); }
  // The stamp becomes `stamp` as soon as it has taken a request of this code.
  void TellStampAfterTaking(ULONG_PTR code, LONGLONG stamp) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stampAfter = code;
    m_nextStamp = stamp;
  }
  // Its window goes as soon as it has answered the request with this code
  // (MSG_FILE_IN_USE: said that a file is open; MSG_GET_TIMESTAMP: told the
  // low half of its stamp).
  void EndAfterAnswering(ULONG_PTR code) { m_endAfter.store(code); }
  std::vector<Stamp> StampsSet() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stamps;
  }
  // The codes of the sync start and end messages, in order.
  std::vector<ULONG_PTR> SyncMessages() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_syncMessages;
  }

  // A job runs from now on: the requests that use the store are refused; it
  // ends after `refusals` more of them (never with 0).
  void RunJob(int refusals = 0) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_job = true;
    m_refusalsLeft = refusals;
  }
  void EndJob() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_job = false;
  }
  // A job begins as soon as it has taken a request of this code, and ends
  // after `refusals` refusals.
  void RunJobAfterTaking(ULONG_PTR code, int refusals) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobAfter = code;
    m_jobAfterRefusals = refusals;
  }
  // The file's version counter cannot be read from now on (or again).
  void LoseCounter(bool lost = true) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_counterLost = lost;
  }
  // The counter is lost as soon as it has taken a request of this code.
  void LoseCounterAfterTaking(ULONG_PTR code) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_loseCounterAfter = code;
  }
  // The requests of the store, in order: "<code>" taken, "<code>R" refused
  // beside a job, "<code>U" refused for the counter.
  std::vector<std::string> StoreRequests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_storeRequests;
  }
  int Refusals(ULONG_PTR code) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::count(m_storeRequests.begin(), m_storeRequests.end(), std::to_string(code) + "R"));
  }

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<FakeMainProgram*>(s_current.load());
    if (self != nullptr) {
      if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const LRESULT reply = self->OnCopyData(data);
        if (data != nullptr && data->dwData == self->m_endAfter.load()) {
          DestroyWindow(window);
        }
        return reply;
      }
      if (message == WM_IS_DATA_LOADED) {
        ++self->m_loadQuestions;
        return self->m_loading.load() ? 1 : 0;
      }
      if (message == WM_ACTIVESYNC_TIMER) {
        ++self->m_timerPosts;
        return 0;
      }
    }
    if (message == WM_DESTROY) {
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }

  // The 260-unit file field at `offset`, up to its zero.
  static std::u16string PathAt(const COPYDATASTRUCT* data, DWORD offset) {
    if (data->lpData == nullptr || data->cbData < offset + NOTIFY_PATH_BYTES) return std::u16string();
    std::u16string path(NOTIFY_PATH_CHARS, u'\0');
    std::memcpy(path.data(), static_cast<const BYTE*>(data->lpData) + offset, NOTIFY_PATH_BYTES);
    return path.substr(0, path.find(u'\0'));
  }

  static bool IsStampRequest(ULONG_PTR code) {
    return code == MSG_FILE_HAS_MODS || code == MSG_GET_TIMESTAMP || code == MSG_GET_TIMESTAMP_HI ||
           code == MSG_SET_TIMESTAMP;
  }

  static bool UsesStore(ULONG_PTR code) {
    return code == MSG_SYNC_START || code == MSG_SYNC_END || code == MSG_FILE_HAS_MODS || code == MSG_GET_TIMESTAMP ||
           code == MSG_GET_TIMESTAMP_HI || code == MSG_SET_TIMESTAMP;
  }

  LRESULT OnCopyData(const COPYDATASTRUCT* data) {
    if (data == nullptr) return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (UsesStore(data->dwData)) {
      if (m_job) {
        m_storeRequests.push_back(std::to_string(data->dwData) + "R");
        if (m_refusalsLeft > 0 && --m_refusalsLeft == 0) m_job = false;
        return static_cast<LRESULT>(static_cast<LONG>(NOTIFY_E_JOB_RUNNING));
      }
      if (m_counterLost && IsStampRequest(data->dwData)) {
        m_storeRequests.push_back(std::to_string(data->dwData) + "U");
        return static_cast<LRESULT>(static_cast<LONG>(NOTIFY_E_COUNTER_UNREAD));
      }
      m_storeRequests.push_back(std::to_string(data->dwData));
      if (data->dwData == m_jobAfter) {
        m_jobAfter = 0;
        m_job = true;
        m_refusalsLeft = m_jobAfterRefusals;
      }
      if (data->dwData == m_loseCounterAfter) {
        m_loseCounterAfter = 0;
        m_counterLost = true;
      }
    }
    const LRESULT reply = Answer(data);
    if (data->dwData == m_stampAfter) {
      m_stampAfter = 0;
      m_stamp.store(m_nextStamp);
    }
    return reply;
  }

  // Under m_lock.
  LRESULT Answer(const COPYDATASTRUCT* data) {
    switch (data->dwData) {
      case MSG_FILE_IN_USE:
        return m_openFiles.count(PathAt(data, FILE_FILE_OFFSET)) ? 1 : 0;
      case MSG_FILE_HAS_MODS:
      case MSG_GET_TIMESTAMP:
      case MSG_GET_TIMESTAMP_HI: {
        if (data->cbData < FILE_STAMP_MESSAGE_DATA_SIZE || !m_openFiles.count(PathAt(data, NOTIFY_FILE_OFFSET))) return 0;
        const LONGLONG current = m_stamp.load();
        if (data->dwData == MSG_FILE_HAS_MODS) {
          LONGLONG asked = 0;
          std::memcpy(&asked, static_cast<const BYTE*>(data->lpData) + FILE_STAMP_OFFSET, sizeof(asked));
          return asked < current ? 1 : 0;
        }
        const auto stamp = static_cast<ULONGLONG>(current);
        return static_cast<LRESULT>(static_cast<DWORD>(data->dwData == MSG_GET_TIMESTAMP ? stamp : stamp >> 32));
      }
      case MSG_SET_TIMESTAMP: {
        LONGLONG stamp = 0;
        if (data->cbData >= FILE_STAMP_MESSAGE_DATA_SIZE) {
          std::memcpy(&stamp, static_cast<const BYTE*>(data->lpData) + FILE_STAMP_OFFSET, sizeof(stamp));
          m_stamps.push_back({PathAt(data, NOTIFY_FILE_OFFSET), stamp});
        }
        return 0;
      }
      case MSG_SYNC_START:
      case MSG_SYNC_END:
        m_syncMessages.push_back(data->dwData);
        return 1;
      default:
        return 0;
    }
  }

  void Run() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Procedure;
    wc.lpszClassName = u"VBQ_Notify_Class";
    m_registered.store(RegisterClass(&wc) != 0);
    s_current.store(this);
    HWND window = CreateWindow(u"VBQ_Notify_Class", u"VBQ_Notify_Window", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                               nullptr);
    m_window.store(window);
    m_ready.store(true);
    if (window != nullptr) {
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    }
    s_current.store(nullptr);
    // Classes belong to the process: left registered, the next notify window
    // of the class made in this process would get this procedure.
    if (m_registered.load()) UnregisterClass(u"VBQ_Notify_Class", nullptr);
  }

  static inline std::atomic<void*> s_current{nullptr};
  const std::set<std::u16string> m_openFiles;
  std::thread m_thread;
  std::atomic<HWND> m_window{nullptr};
  std::atomic<bool> m_ready{false};
  std::atomic<bool> m_registered{false};
  std::atomic<int> m_timerPosts{0};
  std::atomic<bool> m_loading{false};
  std::atomic<int> m_loadQuestions{0};
  std::atomic<LONGLONG> m_stamp{0};
  std::atomic<ULONG_PTR> m_endAfter{0};
  mutable std::mutex m_lock;
  std::vector<Stamp> m_stamps;
  std::vector<ULONG_PTR> m_syncMessages;
  bool m_job = false;
  int m_refusalsLeft = 0;
  ULONG_PTR m_jobAfter = 0;
  int m_jobAfterRefusals = 0;
  bool m_counterLost = false;
  ULONG_PTR m_loseCounterAfter = 0;
  ULONG_PTR m_stampAfter = 0;
  LONGLONG m_nextStamp = 0;
  std::vector<std::string> m_storeRequests;
};

}  // namespace devsync_test
