/*
 * Packs data-file and reminder events into zero-filled byte blocks and sends them as WM_COPYDATA
 * to the reminder service's window. The file and item calls each build a block, beginning with
 * PutHeader, and pass it through SendBlock to SendToReminderService, which looks the window up
 * anew for each send and waits for the answer.
 */
#include "app/ReminderNotifications.h"

#include "model/TodoItem.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/services/ReminderServiceProtocol.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kSendTimeoutMs = 10000;

// The version word and the file field that both blocks begin with.
void PutHeader(std::vector<BYTE>& block, LPCTSTR file) {
  std::memcpy(block.data(), &REM_MESSAGE_VERSION, sizeof(DWORD));
  if (file == nullptr) return;
  size_t length = std::char_traits<char16_t>::length(file);
  // The block arrives zero-filled, so stopping one unit short keeps the text terminated: in a
  // 260-unit field a 300-unit path keeps its first 259.
  if (length > REM_FILE_UNITS - 1) length = REM_FILE_UNITS - 1;
  std::memcpy(block.data() + REM_FILE_OFFSET, file, length * sizeof(char16_t));
}

void PutU32(std::vector<BYTE>& block, size_t offset, DWORD value) {
  std::memcpy(block.data() + offset, &value, sizeof(value));
}

LRESULT SendBlock(ULONG_PTR code, std::vector<BYTE>& block) {
  // Points into the block without copying it, so the block has to live until the send returns.
  COPYDATASTRUCT data = {code, static_cast<DWORD>(block.size()), block.data()};
  return SendToReminderService(&data);
}

}  // namespace

LRESULT PostToReminderService(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND service = FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  if (service == nullptr) return 0;
  return PostMessage(service, message, wParam, lParam);
}

LRESULT SendToReminderService(COPYDATASTRUCT* data) {
  HWND service = FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  if (service == nullptr) return 0;
  DWORD_PTR result = 0;
  // SMTO_NORMAL lets this thread handle messages sent to it from other threads while it waits, so
  // its window procedures may run before this returns.
  if (!SendMessageTimeout(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(data), SMTO_NORMAL, kSendTimeoutMs,
                          &result)) {
    return 0;
  }
  return static_cast<LRESULT>(result);
}

LRESULT NotifyReminderServiceFile(ULONG_PTR code, LPCTSTR file) {
  std::vector<BYTE> block(REM_FILE_MESSAGE_SIZE, 0);
  PutHeader(block, file);
  return SendBlock(code, block);
}

LRESULT NotifyReminderServiceReloadStart(LPCTSTR file) { return NotifyReminderServiceFile(REM_DATA_RELOAD_START, file); }
LRESULT NotifyReminderServiceReloadEnd(LPCTSTR file) { return NotifyReminderServiceFile(REM_DATA_RELOAD_END, file); }
LRESULT NotifyReminderServiceCreateStart(LPCTSTR file) { return NotifyReminderServiceFile(REM_FILE_CREATE_START, file); }
LRESULT NotifyReminderServiceCreateEnd(LPCTSTR file) { return NotifyReminderServiceFile(REM_FILE_CREATE_END, file); }

LRESULT NotifyReminderServiceItemChange(LPCTSTR file, DWORD changeKind, LONG reminderId, const CTodoItem* item) {
  // Sizes the buffer that ToByteArray fills below, so the item must not change in between; a null
  // item gives 0 and leaves just the fixed part.
  const DWORD n = item != nullptr ? item->GetByteSize() : 0;
  std::vector<BYTE> block(REM_ITEM_FIXED_SIZE + n, 0);
  PutHeader(block, file);
  PutU32(block, REM_ITEM_KIND_OFFSET, changeKind);
  PutU32(block, REM_ITEM_ID_OFFSET, static_cast<DWORD>(reminderId));
  PutU32(block, REM_ITEM_SIZE_OFFSET, n);
  if (item != nullptr) item->ToByteArray(block.data() + REM_ITEM_RECORD_OFFSET);
  return SendBlock(REM_ITEM_NOTIFY, block);
}
