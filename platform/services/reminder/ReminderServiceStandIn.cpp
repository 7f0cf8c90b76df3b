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
// and for every send of such a request to the program (and of the reminder
// list request, 252, that the stand-in sends before sending one again):
//   answered <code> <answer>                       answered: done
//   kept <code>                                    refused while a job ran: sent again later
//   unsent <code>                                  the program's window is missing: sent again later
//   unanswered <code> <error>                      the send failed or timed out: sent again later,
//                                                  unless the program holds it by then
//   found <code>                                   the program holds it already: not sent again
//   dropped <code>                                 still unanswered when the service ended
// Every block's size and version are checked before anything else is read.
//
// The person's requests go to the program one at a time, in the order they
// came. One that is not answered (refused, no window, no answer) holds back
// those after it and is tried again every 100 ms, until the program answers
// it or the service ends. A send that failed or timed out may still have
// been carried out (the program had begun it), and the program stores a
// dismiss or snooze as often as it is sent; so before such a request is sent
// again the stand-in asks the program for its reminder list and leaves out
// what the list shows done. Each send waits at most 10 s, or what the
// service key's "SendTimeout" (milliseconds) says.
//
// Runs on the thread that called VBQ_Init (the host's user-interface thread).
#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/system/Home.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

HWND g_window = nullptr;

// The person's dismisses and snoozes not yet answered by the program, in the
// order they came: a snooze and a later dismiss of one reminder stay in order.
struct PendingRequest {
  ULONG_PTR code = 0;
  std::vector<BYTE> block;
  // A send of it went without an answer: the program may have carried it out.
  bool mayBeStored = false;
};
std::deque<PendingRequest> g_pending;
constexpr UINT WM_DELIVER_PENDING = WM_APP + 1;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 100;
constexpr DWORD kDefaultSendTimeoutMs = 10000;
DWORD g_sendTimeoutMs = kDefaultSendTimeoutMs;
bool g_retryTimerSet = false;

// Only a timer that was set is killed: Deinit's caller reads the last error.
void StopRetryTimer() {
  if (!g_retryTimerSet) return;
  KillTimer(g_window, kRetryTimer);
  g_retryTimerSet = false;
}

void StartRetryTimer() { g_retryTimerSet = SetTimer(g_window, kRetryTimer, kRetryMs, nullptr) != 0; }

void Journal(const std::string& line) {
  std::ofstream out(platform::VorbelHome() / "VBQRemindSvc.journal", std::ios::app | std::ios::binary);
  out << line << '\n';
}

DWORD ReadU32(const BYTE* bytes, size_t offset) {
  DWORD value = 0;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

double ReadDouble(const BYTE* bytes, size_t offset) {
  double value = 0;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

// A 260-unit path field up to its zero; false when the field holds none.
bool ReadPathField(const BYTE* bytes, size_t offset, std::u16string& path) {
  std::u16string units(REM_FILE_UNITS, 0);
  std::memcpy(units.data(), bytes + offset, REM_FILE_UNITS * sizeof(char16_t));
  const size_t end = units.find(u'\0');
  if (end == std::u16string::npos) return false;
  units.resize(end);
  path = std::move(units);
  return true;
}

// The file field's path, or false when the field holds no terminating zero.
bool ReadFileField(const BYTE* bytes, std::string& path) {
  std::u16string units;
  if (!ReadPathField(bytes, REM_FILE_OFFSET, units)) return false;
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

enum class SendResult { NoWindow, Unanswered, Refused, Answered };

// One request to the program's notify window; the outcome is journaled.
SendResult SendToProgram(ULONG_PTR code, std::vector<BYTE>& block, LONG* answer) {
  const std::string name = std::to_string(code);
  HWND program = FindWindow(REMINDER_SERVICE_PROGRAM_WINDOW_CLASS, nullptr);
  if (program == nullptr) {
    Journal("unsent " + name);
    return SendResult::NoWindow;
  }
  DWORD_PTR result = 0;
  COPYDATASTRUCT data{code, static_cast<DWORD>(block.size()), block.data()};
  if (SendMessageTimeout(program, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, g_sendTimeoutMs,
                         &result) == 0) {
    Journal("unanswered " + name + " " + std::to_string(GetLastError()));
    return SendResult::Unanswered;
  }
  *answer = static_cast<LONG>(static_cast<DWORD>(result));
  if (*answer == REM_PROGRAM_ANSWER_JOB_RUNNING) {
    Journal("kept " + name);
    return SendResult::Refused;
  }
  Journal("answered " + name + " " + std::to_string(*answer));
  return SendResult::Answered;
}

// One row of the program's reminder list.
struct ActiveReminder {
  long long reminderId = 0;
  long long todoId = 0;
  double time = 0;
  double nextAlert = 0;
};

// The rows of a reminder list answer file (UTF-16LE, CR LF lines, the rows
// after "[ReminderInfos]" and its heading); false when it cannot be read or
// has no such section (a list cut short must not read as "none active").
bool ReadReminderList(const std::filesystem::path& file, std::vector<ActiveReminder>& rows) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  const std::string text = platform::Utf16ToUtf8(units);
  bool inList = false;
  bool sawList = false;
  bool headingRead = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;  // every line ends with CR LF
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (!line.empty() && line.front() == '[') {
      inList = line == "[ReminderInfos]";
      sawList = sawList || inList;
      headingRead = false;
      continue;
    }
    if (!inList) continue;
    if (!headingRead) {
      headingRead = true;
      continue;
    }
    ActiveReminder row;
    const char* p = line.data();
    const char* last = line.data() + line.size();
    auto field = [&](auto& value) {
      auto [next, ec] = std::from_chars(p, last, value);
      if (ec != std::errc()) return false;
      p = next;
      if (p == last) return true;
      if (*p != ',') return false;
      ++p;
      return true;
    };
    if (!field(row.reminderId) || !field(row.todoId) || !field(row.time) || !field(row.nextAlert) || p != last)
      return false;
    rows.push_back(row);
  }
  return sawList && headingRead;
}

// The list's times carry 9 decimals of a day.
bool SameTime(double a, double b) { return std::fabs(a - b) < 1e-8; }

enum class Holds { Yes, No, CannotTell };

// Whether the program's active reminders show the request carried out.
Holds ListShows(const PendingRequest& request, const std::vector<ActiveReminder>& rows) {
  const BYTE* bytes = request.block.data();
  const size_t size = request.block.size();
  if (request.code == REM_PROGRAM_DISMISS) {
    if (size < REM_PROGRAM_DISMISS_SIZE) return Holds::CannotTell;
    const auto reminderId = static_cast<LONG>(ReadU32(bytes, REM_PROGRAM_DISMISS_ID_OFFSET));
    for (const ActiveReminder& row : rows) {
      if (row.reminderId == reminderId) return Holds::No;
    }
    return Holds::Yes;
  }
  if (request.code == REM_PROGRAM_UPDATE) {
    if (size < REM_PROGRAM_UPDATE_RECORD_OFFSET) return Holds::CannotTell;
    const DWORD n = ReadU32(bytes, REM_PROGRAM_UPDATE_SIZE_OFFSET);
    if (n < REM_RECORD_MIN_SIZE || n > size - REM_PROGRAM_UPDATE_RECORD_OFFSET) return Holds::CannotTell;
    const BYTE* record = bytes + REM_PROGRAM_UPDATE_RECORD_OFFSET;
    if (ReadU32(record, 0) != 1) return Holds::CannotTell;
    const auto todoId = static_cast<LONG>(ReadU32(record, REM_RECORD_TODO_OFFSET));
    const bool active = static_cast<LONG>(ReadU32(record, REM_RECORD_STATE_OFFSET)) == 1;
    for (const ActiveReminder& row : rows) {
      if (row.todoId != todoId) continue;
      return active && SameTime(row.time, ReadDouble(record, REM_RECORD_TIME_OFFSET)) &&
                     SameTime(row.nextAlert, ReadDouble(record, REM_RECORD_NEXT_ALERT_OFFSET))
                 ? Holds::Yes
                 : Holds::No;
    }
    return active ? Holds::No : Holds::Yes;
  }
  return Holds::CannotTell;
}

// The data file a dismiss or snooze names.
bool RequestFile(const PendingRequest& request, std::u16string& file) {
  size_t offset = 0;
  if (request.code == REM_PROGRAM_DISMISS) {
    offset = REM_PROGRAM_DISMISS_FILE_OFFSET;
  } else if (request.code == REM_PROGRAM_UPDATE) {
    offset = REM_PROGRAM_UPDATE_FILE_OFFSET;
  } else {
    return false;
  }
  return request.block.size() >= offset + REM_FILE_UNITS * sizeof(char16_t) &&
         ReadPathField(request.block.data(), offset, file);
}

void PutPathField(std::vector<BYTE>& block, size_t offset, const std::u16string& path) {
  std::memcpy(block.data() + offset, path.c_str(), (path.size() + 1) * sizeof(char16_t));
}

enum class Check { Stored, NotStored, Unasked };

// Asks the program for its active reminders and reads whether they show the
// request carried out. Unasked when the program did not answer (asked again
// later); NotStored also when that cannot be told, so that the request is
// sent and the program judges it.
Check CheckStored(const PendingRequest& request) {
  std::u16string file;
  const std::filesystem::path answerFile = platform::VorbelHome() / "VBQRemindSvc.reminders";
  const std::u16string answer = platform::PlatformPath(answerFile);
  if (!RequestFile(request, file) || answer.size() >= static_cast<size_t>(REM_FILE_UNITS)) return Check::NotStored;
  std::vector<BYTE> block(REM_PROGRAM_GET_LIST_SIZE, 0);
  const DWORD version = REM_MESSAGE_VERSION;
  std::memcpy(block.data(), &version, sizeof(version));
  PutPathField(block, REM_PROGRAM_GET_LIST_FILE_OFFSET, file);
  PutPathField(block, REM_PROGRAM_GET_LIST_ANSWER_OFFSET, answer);
  const LONGLONG everyStamp = -1;  // every task's reminder, whatever its stamp
  std::memcpy(block.data() + REM_PROGRAM_GET_LIST_STAMP_OFFSET, &everyStamp, sizeof(everyStamp));
  std::error_code ignored;
  std::filesystem::remove(answerFile, ignored);
  LONG listed = 0;
  if (SendToProgram(REM_PROGRAM_GET_LIST, block, &listed) != SendResult::Answered) return Check::Unasked;
  std::vector<ActiveReminder> rows;
  const bool read = listed == 1 && ReadReminderList(answerFile, rows);
  std::filesystem::remove(answerFile, ignored);
  return read && ListShows(request, rows) == Holds::Yes ? Check::Stored : Check::NotStored;
}

// Sends the pending requests in order; stops at the first one that is not
// answered and tries it again on the timer.
void DeliverPending() {
  StopRetryTimer();
  while (!g_pending.empty()) {
    PendingRequest& request = g_pending.front();
    const std::string code = std::to_string(request.code);
    if (request.mayBeStored) {
      const Check check = CheckStored(request);
      if (check == Check::Unasked) break;
      if (check == Check::Stored) {
        Journal("found " + code);
        g_pending.pop_front();
        continue;
      }
      request.mayBeStored = false;
    }
    LONG answer = 0;
    const SendResult sent = SendToProgram(request.code, request.block, &answer);
    if (sent == SendResult::Answered) {
      g_pending.pop_front();
      continue;
    }
    if (sent == SendResult::Unanswered) request.mayBeStored = true;
    break;
  }
  if (!g_pending.empty()) StartRetryTimer();
}

// The send time-out from the service's key, when one is set there.
DWORD ReadSendTimeout() {
  HKEY key = nullptr;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return kDefaultSendTimeoutMs;
  const bool read = RegQueryValueEx(key, u"SendTimeout", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD && value > 0;
  RegCloseKey(key);
  return read ? value : kDefaultSendTimeoutMs;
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
  g_sendTimeoutMs = ReadSendTimeout();
  Journal("init");
  return 1;
}

extern "C" __attribute__((visibility("default"))) DWORD VBQ_Deinit(DWORD /*context*/) {
  if (g_window == nullptr) return 0;
  StopRetryTimer();
  for (const PendingRequest& request : g_pending) Journal("dropped " + std::to_string(request.code));
  g_pending.clear();
  DestroyWindow(g_window);
  g_window = nullptr;
  UnregisterClass(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  Journal("deinit");
  return 1;
}
