/*
 * Keeps the window procedure that a hook replaced as window state under a key, so that the hook
 * can look it up and Remove can put it back. Each key holds one record per window.
 */
#include "platform/shell/SubclassRecord.h"

#include <memory>

namespace platform::shell {

namespace {

WNDPROC ProcOfWindow(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)); }

const SubclassRecord* SubclassRecordOf(HWND hwnd, const void* key) {
  return dynamic_cast<const SubclassRecord*>(gui::GetWindowState(hwnd, key));
}

}  // namespace

bool SubclassRecord::Install(HWND hwnd, const void* key, WNDPROC hook) {
  const WNDPROC proc = ProcOfWindow(hwnd);
  // Recording the hook as its own predecessor would make a hook that forwards to Replaced call
  // itself without end.
  if (proc == nullptr || proc == hook || SubclassRecordOf(hwnd, key) != nullptr) return false;
  // Stored before the hook goes in, so its first message already finds the record.
  if (!gui::SetWindowState(hwnd, key, std::make_unique<SubclassRecord>(proc))) return false;
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook));
  return true;
}

WNDPROC SubclassRecord::Replaced(HWND hwnd, const void* key) {
  const SubclassRecord* record = SubclassRecordOf(hwnd, key);
  return record != nullptr ? record->replaced_ : nullptr;
}

bool SubclassRecord::Remove(HWND hwnd, const void* key, WNDPROC hook) {
  const SubclassRecord* record = SubclassRecordOf(hwnd, key);
  // If another procedure was installed over the hook, restoring would cut that one off; the record
  // stays.
  if (record == nullptr || ProcOfWindow(hwnd) != hook) return false;
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->replaced_));
  gui::TakeWindowState(hwnd, key);
  return true;
}

}  // namespace platform::shell
