// The stand-in of the reminder service "VBQRemindSvc": a service library with
// the entries VBQ_Init and VBQ_Deinit whose window "VBQRem_Notify_Class"
// accepts the main program's notifications. It shows no reminders; it keeps a
// journal of what it was told in $VORBEL_HOME/VBQRemindSvc.journal, one
// line a message, so that tests can read it:
//   init | deinit
//   <code> <file>                                  codes 131 to 134
//   260 <kind> <reminder id> <n> <record in hex>   REM_ITEM_NOTIFY
//   activate | refresh
//   refused <code or message> <byte count>         a malformed message
//   acts <code>                                    the person's dismiss or snooze, taken
//   kept <code>                                    sent, refused while a job ran: sent again later
//   answered <code> <answer>                       sent and answered
//   unsent <code>                                  the program's window is missing
// Every block's size and version are checked before anything else is read.
//
// Runs on the thread that called VBQ_Init (the host's user-interface thread).
#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/system/Home.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

HWND g_window = nullptr;

// The person's dismisses and snoozes not yet answered by the program, in the
// order they came: a snooze and a later dismiss of one reminder stay in order.
struct PendingRequest {
  ULONG_PTR code = 0;
  std::vector<BYTE> block;
};
std::deque<PendingRequest> g_pending;
constexpr UINT WM_DELIVER_PENDING = WM_APP + 1;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 100;
constexpr UINT kSendTimeoutMs = 10000;
bool g_retryTimerSet = false;

// Only a timer that was set is killed: Deinit's caller reads the last error.
void StopRetryTimer() {
  if (!g_retryTimerSet) return;
  KillTimer(g_window, kRetryTimer);
  g_retryTimerSet = false;
}

void Journal(const std::string& line) {
  std::ofstream out(platform::VorbelHome() / "VBQRemindSvc.journal", std::ios::app | std::ios::binary);
  out << line << '\n';
}

DWORD ReadU32(const BYTE* bytes, size_t offset) {
  DWORD value = 0;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

// The file field's path, or false when the field holds no terminating zero.
bool ReadFileField(const BYTE* bytes, std::string& path) {
  std::u16string units(REM_FILE_UNITS, 0);
  std::memcpy(units.data(), bytes + REM_FILE_OFFSET, REM_FILE_UNITS * sizeof(char16_t));
  const size_t end = units.find(u'\0');
  if (end == std::u16string::npos) return false;
  units.resize(end);
  path = platform::Utf16ToUtf8(units);
  return true;
}

std::string Hex(const BYTE* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

LRESULT Refuse(const std::string& what, size_t size) {
  Journal("refused " + what + " " + std::to_string(size));
  return 0;
}

// Sends the pending requests in order; stops at the first one the program
// refused and tries again on the timer.
void DeliverPending() {
  StopRetryTimer();
  while (!g_pending.empty()) {
    PendingRequest& request = g_pending.front();
    const std::string code = std::to_string(request.code);
    HWND program = FindWindow(REMINDER_SERVICE_PROGRAM_WINDOW_CLASS, nullptr);
    DWORD_PTR answer = 0;
    COPYDATASTRUCT data{request.code, static_cast<DWORD>(request.block.size()), request.block.data()};
    if (program == nullptr || SendMessageTimeout(program, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                                 SMTO_NORMAL, kSendTimeoutMs, &answer) == 0) {
      Journal("unsent " + code);
      g_pending.pop_front();
      continue;
    }
    const auto value = static_cast<LONG>(static_cast<DWORD>(answer));
    if (value == REM_PROGRAM_ANSWER_JOB_RUNNING) {
      Journal("kept " + code);
      g_retryTimerSet = SetTimer(g_window, kRetryTimer, kRetryMs, nullptr) != 0;
      return;
    }
    Journal("answered " + code + " " + std::to_string(value));
    g_pending.pop_front();
  }
}

LRESULT OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr) return Refuse("null", 0);
  const std::string code = std::to_string(data->dwData);
  const auto* bytes = static_cast<const BYTE*>(data->lpData);
  const size_t size = data->cbData;
  std::string path;
  switch (data->dwData) {
    case REM_DATA_RELOAD_START:
    case REM_DATA_RELOAD_END:
    case REM_FILE_CREATE_START:
    case REM_FILE_CREATE_END:
      if (bytes == nullptr || size != REM_FILE_MESSAGE_SIZE || ReadU32(bytes, 0) != REM_MESSAGE_VERSION ||
          !ReadFileField(bytes, path)) {
        return Refuse(code, size);
      }
      Journal(code + " " + path);
      return 1;
    case REM_ITEM_NOTIFY: {
      if (bytes == nullptr || size < REM_ITEM_FIXED_SIZE || ReadU32(bytes, 0) != REM_MESSAGE_VERSION ||
          !ReadFileField(bytes, path)) {
        return Refuse(code, size);
      }
      const DWORD n = ReadU32(bytes, REM_ITEM_SIZE_OFFSET);
      if (n != size - REM_ITEM_FIXED_SIZE) return Refuse(code, size);
      const DWORD kind = ReadU32(bytes, REM_ITEM_KIND_OFFSET);
      const auto id = static_cast<LONG>(ReadU32(bytes, REM_ITEM_ID_OFFSET));
      if (kind < 1 || kind > 3) return Refuse(code, size);
      Journal(code + " " + std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(n) + " " +
              Hex(bytes + REM_ITEM_RECORD_OFFSET, n));
      return 1;
    }
    case REM_STANDIN_PERSON_ACTS: {
      if (bytes == nullptr || size <= REM_ACTS_BLOCK_OFFSET) return Refuse(code, size);
      PendingRequest request;
      request.code = ReadU32(bytes, 0);
      request.block.assign(bytes + REM_ACTS_BLOCK_OFFSET, bytes + size);
      Journal("acts " + std::to_string(request.code));
      // Sent from the loop, not from inside this send: the program may be
      // the sender waiting for this answer.
      if (g_pending.empty()) PostMessage(g_window, WM_DELIVER_PENDING, 0, 0);
      g_pending.push_back(std::move(request));
      return 1;
    }
    default:
      return Refuse(code, size);
  }
}

LRESULT ServiceWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_REM_ACTIVATE:
      Journal("activate");
      return 1;
    case WM_DELIVER_PENDING:
    case WM_TIMER:
      DeliverPending();
      return 0;
    case WM_REM_REFRESH:
      if (lParam != REM_REFRESH_MARKER) return Refuse("refresh", 0);
      Journal("refresh");
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD VBQ_Init(DWORD /*context*/) {
  if (g_window != nullptr) return 1;
  WNDCLASS wc{};
  wc.lpfnWndProc = ServiceWindowProc;
  wc.lpszClassName = REMINDER_SERVICE_WINDOW_CLASS;
  RegisterClass(&wc);  // may already exist from an earlier Init
  g_window = CreateWindow(REMINDER_SERVICE_WINDOW_CLASS, u"VBQRem_Notify_Window", 0, 0, 0, 0, 0, nullptr, nullptr,
                          nullptr, nullptr);
  if (g_window == nullptr) return 0;
  Journal("init");
  return 1;
}

extern "C" __attribute__((visibility("default"))) DWORD VBQ_Deinit(DWORD /*context*/) {
  if (g_window == nullptr) return 0;
  StopRetryTimer();
  g_pending.clear();
  DestroyWindow(g_window);
  g_window = nullptr;
  UnregisterClass(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  Journal("deinit");
  return 1;
}
