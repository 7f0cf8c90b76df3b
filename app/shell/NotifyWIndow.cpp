/*
 * Makes no window and no object: CreateNotifyWindow and Get return null, so callers have to check
 * both. Popups passed in are not recorded, and ClosePopups closes nothing.
 */
#include "app/shell/NotifyWIndow.h"

CNotifyWIndow::CNotifyWIndow() = default;
CNotifyWIndow::~CNotifyWIndow() = default;

HWND CNotifyWIndow::CreateNotifyWindow() { return nullptr; }
void CNotifyWIndow::DestroyNotifyWindow() {}
CNotifyWIndow* CNotifyWIndow::Get() { return nullptr; }
void CNotifyWIndow::RegisterPopup(HWND) {}
void CNotifyWIndow::UnregisterPopup(HWND) {}
void CNotifyWIndow::ClosePopups() {}
BOOL CNotifyWIndow::IsSyncInProgress() { return FALSE; }
LRESULT CNotifyWIndow::DlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL IsSyncLibraryLoaded() { return FALSE; }
