#include "vorbel/InetSyncHostImpl.h"

#include "app/AppContext.h"
#include "app/AppSettings.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Process.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/VorbelViewSupport.h"

namespace {

CInetSyncHostImpl g_host;

// What the worker starts with: the progress window's handle goes to the
// caller's place before the run begins (the window writes it before it
// resumes the worker).
struct Trampoline {
  unsigned (*proc)(void*);
  void* param;
  PROGRESS_THREAD_INFO info;
  HWND* window;
};

UINT RunTrampoline(void* p) {
  auto* run = static_cast<Trampoline*>(p);
  if (run->window != nullptr) *run->window = run->info.hWnd;
  return run->proc(run->param);
}

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr ? main->m_hWnd : nullptr;
}

// The window in front when it is one of this program's.
HWND OwnWindowInFront() {
  const HWND front = GetForegroundWindow();
  DWORD pid = 0;
  if (front == nullptr || GetWindowThreadProcessId(front, &pid) == 0 || pid != GetCurrentProcessId()) return nullptr;
  return front;
}

}  // namespace

void CInetSyncHostImpl::Install() { SetInetSyncHost(&g_host); }

void CInetSyncHostImpl::Uninstall() {
  if (GetInetSyncHost() == &g_host) SetInetSyncHost(nullptr);
}

InetSyncSettings CInetSyncHostImpl::GetInetSyncSettings() {
  CAppSettings& app = GetAppContext().GetSettings();
  InetSyncSettings settings;
  settings.strServer = app.m_strServer;
  settings.strURL = app.m_strURL;
  settings.nPort = app.m_nPort;
  settings.bUseInsecure = app.m_nUseInsecureInetSync != 0;
  settings.strDataFormat = app.m_strDataFormat;
  settings.strProxyUID = app.m_strProxyUID;
  settings.strProxyPWD = app.m_strProxyPWD;
  settings.bLogEnabled = app.m_bInetSyncLogEnabled;
  return settings;
}

DATE CInetSyncHostImpl::GetLastLogonTime() { return GetAppContext().GetSettings().GetLastSyncTime(); }

void CInetSyncHostImpl::SetLastLogonTime(DATE time) { GetAppContext().GetSettings().SetLastSyncTime(time); }

int CInetSyncHostImpl::ShowMessage(LPCTSTR text, LPCTSTR caption, UINT type) {
  // The box takes the foreground; the window that was in front (the main
  // window, or the Options dialog a run started from) takes it back, or the
  // keys would go nowhere until the next tap. A box of the run's worker has
  // no owner (the worker has no main window): its end would enable the main
  // window again under the progress window that holds it.
  const HWND main = MainWindow();
  HWND front = OwnWindowInFront();
  if (front == nullptr) front = main;
  const int answer = MessageBox(main, text, caption, type);
  if (front != nullptr && IsWindow(front)) SetForegroundWindow(front);
  return answer;
}

CString CInetSyncHostImpl::GetActiveSessionID() {
  std::unique_ptr<TCHAR[]> text(GetAppContext().GetSettings().GetActiveSessionID());
  return CString(text ? text.get() : u"");
}

void CInetSyncHostImpl::SetActiveSessionID(LPCTSTR id) {
  CString text(id != nullptr ? id : u"");
  auto* copy = new TCHAR[static_cast<size_t>(text.GetLength()) + 1];
  std::char_traits<TCHAR>::copy(copy, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
  GetAppContext().GetSettings().SetActiveSessionID(copy);
}

void CInetSyncHostImpl::SetDataBeingLoaded(BOOL loading) {
  CAppContext& context = GetAppContext();
  // The sync's worker is no load thread to wait on: the mark alone says it
  // (a made-up handle number could name some other object here).
  if (loading) context.SetDataLoadThread(nullptr);
  context.SetDataBeingLoaded(loading);
}

BOOL CInetSyncHostImpl::RunBehindProgress(unsigned (*proc)(void*), void* param, LPCTSTR caption, HWND* window) {
  Trampoline run{proc, param, {}, window};
  if (window != nullptr) *window = nullptr;
  return RunBehindProgressWindow(RunTrampoline, &run, &run.info, caption, AfxGetMainWnd(), FALSE);
}
