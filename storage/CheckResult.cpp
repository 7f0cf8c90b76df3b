// The error message box: the caller's text, the system's reason and the code.
#include "storage/CommonHelpers.h"

#include "platform/system/LocalMemory.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/VersionInfo.h"
#include "storage/MessageBoxHost.h"
#include "storage/SQLiteDataProvider.h"

#include <sqlite3.h>
#include <memory>

namespace {

// The product name of the running program's version information, else "Quendrix".
CString ProductName() {
  TCHAR program[MAX_PATH] = {};
  // A return value equal to MAX_PATH means the path was cut off, so it is not used to look up
  // version information.
  DWORD length = GetModuleFileName(nullptr, program, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(program, &handle);
    if (size > 0) {
      // VerQueryValue returns a pointer into this block, so the name is copied into a CString
      // before the block is released.
      std::unique_ptr<BYTE[]> block(new BYTE[size]);
      LPVOID value = nullptr;
      UINT valueLength = 0;
      if (GetFileVersionInfo(program, handle, size, block.get()) &&
          VerQueryValue(block.get(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &valueLength) &&
          value != nullptr && static_cast<LPCTSTR>(value)[0] != 0) {
        return CString(static_cast<LPCTSTR>(value));
      }
    }
  }
  return CString(kProductName);
}

// The stores' codes a person can act on, in words; the system knows none of
// the engine's codes.
LPCTSTR StoreReason(HRESULT hr) {
  // The case labels are converted at compile time, so SQLiteResultToHResult must stay constexpr
  // and give the two codes different values. Null sends the caller on to the system's text.
  switch (hr) {
    case CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_READONLY):
      return u"The data file is read-only: no change can be saved to it, and its data stay as they are.";
    case CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_FULL):
      return u"The disk is full: make room on it and try again.";
    default:
      return nullptr;
  }
}

}  // namespace

// Builds the text, a reason if one is found, and the code as eight hex digits; E_FAIL ends in
// "Code: 0x80004005". The store's wording takes precedence over the system's.
CString BuildCheckResultMessage(HRESULT hr, LPCTSTR text) {
  CString message(text);
  if (LPCTSTR reason = StoreReason(hr)) {
    message += u"\n\nReason: ";
    message += reason;
  } else if (LPTSTR reason = GetSystemErrorText(static_cast<DWORD>(hr))) {
    message += u"\n\nReason: ";
    message += reason;
    // The system text comes from FormatMessage's own allocation, so it needs LocalFree rather than
    // delete[].
    LocalFree(reason);
  }
  message.AppendFormat(u"\n\nCode: 0x%.8X", static_cast<DWORD>(hr));
  return message;
}

void CheckResult(HRESULT hr, LPCTSTR text, LPCTSTR caption) {
  // Only these two codes are silent; any other success code is reported like an error.
  if (hr == S_OK || hr == S_FALSE) return;
  CString message = BuildCheckResultMessage(hr, text);
  // Logged before the box is shown, so the message is recorded even when there is no host to show
  // it.
  GetLog()->Error(u"CheckResult(): %s", static_cast<LPCTSTR>(message));
  CString title = caption != nullptr ? CString(caption) : ProductName();
  if (IMessageBoxHost* host = GetMessageBoxHost()) host->ShowMessageBox(message, title, kMessageBoxStop);
}

// Resources are loaded only once there is something to report. A captionID of 0 gives the fixed
// kProductName, so the version information that CheckResult reads for a null caption is not
// consulted.
void CheckResultById(HRESULT hr, UINT textID, UINT captionID) {
  if (hr == S_OK || hr == S_FALSE) return;
  std::unique_ptr<TCHAR[]> text(LoadResString(textID));
  std::unique_ptr<TCHAR[]> caption(captionID != 0 ? LoadResString(captionID) : nullptr);
  CheckResult(hr, text.get(), caption ? caption.get() : kProductName);
}
