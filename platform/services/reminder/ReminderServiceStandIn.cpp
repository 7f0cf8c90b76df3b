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
//   acts <code> <file>                             the person's dismiss or snooze for <file>, taken
// and for every try to send such a request to the program (its questions
// whether the program can take it, and the reminder list request, 252, that
// the stand-in sends before sending one again), each line ending with the
// request's file, " <file>":
//   answered <code> <answer>                       answered: done (a dismiss or snooze: stored)
//   unstored <code> <answer>                       answered "not stored": kept while it can land
//   kept <code>                                    refused while a job ran or a command waited:
//                                                  sent again later
//   unsent <code>                                  the program's window is missing: sent again later
//   unanswered <code> <error>                      the send failed or timed out: sent again later,
//                                                  only if the program's list, read, shows it not done
//   found <code>                                   the program holds it already: not sent again
//   waits <code> loading | not open |              kept until the program has its file open and loaded
//     another file open
//   given up <code> read-only | folder read-only   no store can write its file: not sent again
//   given up <code> file gone                      its file is gone: not sent again
//   dropped <code> <file>                          still kept when the service ended
//   post failed <error> | timer failed <error>     a wake-up that failed, made another way
// A line that the request's try before had too is not journaled again: a
// request refused or waiting again and again in the same way shows that once,
// and the journal shows each change, not each try. Each file's requests are
// tried in order; one that waits holds back only those of its own file.
// (PendingRequests.h says when each comes.) Every block's size and version
// are checked before anything else is read. Each send waits at most 10 s, or
// what the service key's "SendTimeout" (milliseconds) says.
//
// Runs on the thread that called VBQ_Init (the host's user-interface thread).
#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/reminder/CheckedCalls.h"
#include "platform/services/reminder/Journal.h"
#include "platform/services/reminder/PendingRequests.h"
#include "platform/services/reminder/PersonRequest.h"
#include "platform/system/Registry.h"

#include <memory>
#include <string>

using platform::reminder::CPendingRequests;
using platform::reminder::Journal;
using platform::reminder::ReadU32;

namespace {

HWND g_window = nullptr;
// Shared with a round that runs on it: the service may end while the round's
// send waits (the host handles the request to end it there).
std::shared_ptr<CPendingRequests> g_pending;
constexpr DWORD kDefaultSendTimeoutMs = 10000;

// The file field's path, or false when the field holds no terminating zero.
bool ReadFileField(const BYTE* bytes, std::string& path) {
  std::u16string units;
  if (!platform::reminder::ReadPathField(bytes, REM_FILE_OFFSET, units)) return false;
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
      platform::reminder::PersonRequest request;
      if (bytes == nullptr || size <= REM_ACTS_BLOCK_OFFSET ||
          !platform::reminder::ReadPersonRequest(ReadU32(bytes, 0), bytes + REM_ACTS_BLOCK_OFFSET,
                                                 size - REM_ACTS_BLOCK_OFFSET, &request)) {
        return Refuse(code, size);
      }
      Journal("acts " + std::to_string(request.code) + platform::reminder::FileSuffix(request.file));
      g_pending->Take(std::move(request));
      return 1;
    }
    case REM_STANDIN_FAIL_CALLS:
      if (bytes == nullptr || size != REM_FAIL_CALLS_SIZE) return Refuse(code, size);
      platform::reminder::FailNextCalls(ReadU32(bytes, 0), ReadU32(bytes, 4));
      return 1;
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
    case CPendingRequests::kDeliverMessage:
    case WM_TIMER:
      if (const std::shared_ptr<CPendingRequests> round = g_pending) round->Deliver();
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
  g_pending = std::make_shared<CPendingRequests>(g_window, ReadSendTimeout());
  Journal("init");
  return 1;
}

extern "C" __attribute__((visibility("default"))) DWORD VBQ_Deinit(DWORD /*context*/) {
  if (g_window == nullptr) return 0;
  g_pending->DropAll();
  g_pending.reset();
  platform::reminder::ClearFailingCalls();
  DestroyWindow(g_window);
  g_window = nullptr;
  UnregisterClass(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  Journal("deinit");
  return 1;
}
