#include "newmenu/AppHelper.h"

#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "vorbel/NotifyProtocol.h"

#include <cstring>

namespace {

// Copies the path with its zero into a 260-unit field; false when it does not fit.
bool PutPath(BYTE* field, LPCTSTR file) {
  CString path(file != nullptr ? file : u"");
  if (path.GetLength() >= NOTIFY_PATH_CHARS) return false;
  std::memcpy(field, path.GetString(), (path.GetLength() + 1) * sizeof(TCHAR));
  return true;
}

// The list requests: version, data file, output file and (places only) the flag.
LRESULT RequestList(ULONG_PTR code, DWORD size, LPCTSTR file, LPCTSTR output, DWORD flag) {
  BYTE block[GETPLACES_MESSAGE_DATA_SIZE] = {};
  const DWORD version = 1;
  std::memcpy(block + NOTIFY_VERSION_OFFSET, &version, 4);
  if (!PutPath(block + NOTIFY_FILE_OFFSET, file) || !PutPath(block + GETPLACES_ANSWER_OFFSET, output)) return 0;
  if (size == GETPLACES_MESSAGE_DATA_SIZE) std::memcpy(block + GETPLACES_HIDDEN_OFFSET, &flag, 4);
  COPYDATASTRUCT data{code, size, block};
  // Only 1 says the file was written; a request refused while a job runs in
  // the program (NOTIFY_E_JOB_RUNNING) wrote nothing, and the list is asked
  // for again the next time it is needed.
  return CVBQAppHelper::SendToApp(&data) == 1 ? 1 : 0;
}

}  // namespace

LRESULT CVBQAppHelper::SendToApp(COPYDATASTRUCT* data) {
  try {
    HWND window = FindWindow(u"VBQ_Notify_Class", nullptr);
    if (window == nullptr) return 0;
    DWORD_PTR result = 0;
    if (SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(data), SMTO_NORMAL, kAppTimeout,
                           &result) == 0) {
      return 0;
    }
    return static_cast<LRESULT>(result);
  } catch (...) {
    return 0;
  }
}

LRESULT CVBQAppHelper::SendFileMessage(ULONG_PTR code, DWORD parameter, LPCTSTR file) {
  BYTE block[FILE_MESSAGE_DATA_SIZE] = {};
  const DWORD version = 1;
  std::memcpy(block + NOTIFY_VERSION_OFFSET, &version, 4);
  std::memcpy(block + FILE_MODE_OFFSET, &parameter, 4);
  if (!PutPath(block + FILE_FILE_OFFSET, file)) return 0;
  COPYDATASTRUCT data{code, sizeof(block), block};
  return SendToApp(&data);
}

BOOL CVBQAppHelper::IsFileOpenInApp(LPCTSTR file) {
  return SendFileMessage(MSG_FILE_IN_USE, 0, file) != 0 ? TRUE : FALSE;
}

int CVBQAppHelper::QueryFileOpenInApp(LPCTSTR file) {
  BYTE block[FILE_MESSAGE_DATA_SIZE] = {};
  const DWORD version = 1;
  std::memcpy(block, &version, 4);
  if (!PutPath(block + 8, file)) return 0;
  HWND window = FindWindow(u"VBQ_Notify_Class", nullptr);
  if (window == nullptr) return 0;
  COPYDATASTRUCT data{MSG_FILE_IN_USE, sizeof(block), block};
  DWORD_PTR result = 0;
  if (SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kAppTimeout,
                         &result) == 0) {
    return -1;
  }
  return result != 0 ? 1 : 0;
}

LRESULT CVBQAppHelper::RequestPlaces(LPCTSTR file, LPCTSTR output, DWORD flag) {
  return RequestList(LP_GETPLACES_MESSAGE_DATA, GETPLACES_MESSAGE_DATA_SIZE, file, output, flag);
}

LRESULT CVBQAppHelper::RequestRootItems(LPCTSTR file, LPCTSTR output) {
  return RequestList(LP_GETROOTITEMS_MESSAGE_DATA, GETROOTITEMS_MESSAGE_DATA_SIZE, file, output, 0);
}
