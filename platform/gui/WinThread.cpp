/*
 * Ties a thread to an object: CreateThread passes the object to ThreadEntry, which records it in a
 * thread-local slot and then calls either a plain procedure or InitInstance, Run and ExitInstance.
 * Run alternates idle passes with PumpMessage, and both work on m_msgCur, so the idle test and the
 * exit code read the message fetched last. AfxGetThread and AfxGetMainWnd answer from the slot, so
 * on another thread they give that thread's object or null.
 */
#include "platform/gui/WinThread.h"

#include "platform/base/HResult.h"
#include "platform/gui/Wnd.h"

namespace {

thread_local CWinThread* t_thread = nullptr;

}  // namespace

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  // Closing the handle does not stop the thread, which lets ThreadEntry delete the object while
  // still running on it.
  if (m_hThread) CloseHandle(m_hThread);
  if (t_thread == this) t_thread = nullptr;
}

void CWinThread::SetAsCurrentThread() {
  t_thread = this;
  m_nThreadID = GetCurrentThreadId();
}

DWORD CWinThread::ThreadEntry(LPVOID self) {
  auto* thread = (CWinThread*)self;
  t_thread = thread;
  DWORD code;
  if (thread->m_pfnThreadProc) {
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (thread->InitInstance()) {
    code = (DWORD)thread->Run();
  } else {
    code = (DWORD)thread->ExitInstance();
  }
  CWnd::DeleteTempMap();
  t_thread = nullptr;
  // May free the object, so the exit code sits in a local and thread is not touched after this.
  thread->Delete();
  return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  DWORD id = 0;
  // Created suspended so that the handle and id are stored before ThreadEntry can run. Once
  // resumed, an auto-deleting object may vanish at any moment, so no member is used after that.
  HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!h) return FALSE;
  m_hThread = h;
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() { return FALSE; }

// Run calls this when GetMessage has just fetched WM_QUIT, so wParam is the exit code given to
// PostQuitMessage.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Repeated mouse moves at the same place and paint and system-timer messages
  // do not start idle processing again.
  if (pMsg->message == WM_MOUSEMOVE) {
    // A first move at (10, 20) counts and a second at (10, 20) does not. m_nMsgLast is set only by
    // moves, so a key press between the two changes nothing.
    if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast)
      return FALSE;
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

// Pass 0 updates command UI and returns TRUE to ask for another pass; pass 1 drops the temporary
// window objects and returns FALSE, which ends the idle phase in Run.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // Command UI of the main window and its framework children.
    CWnd* pMainWnd = m_pMainWnd;
    if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  CWnd::DeleteTempMap();
  return FALSE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(pMsg->message, 0, 0);
  if (!e) return FALSE;
  AFX_MSG_CALL call;
  call.message = pMsg->message;
  call.wParam = pMsg->wParam;
  call.lParam = pMsg->lParam;
  e->pfn(this, call);
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
  CWnd* pMainWnd = GetMainWnd();
  if (CWnd::WalkPreTranslateTree(pMainWnd ? pMainWnd->m_hWnd : nullptr, pMsg)) return TRUE;
  // A message for another top-level window still meets the main window's filter.
  if (pMainWnd && pMainWnd->m_hWnd && pMsg->hwnd && ::GetAncestor(pMsg->hwnd, GA_ROOTOWNER) != pMainWnd->m_hWnd)
    return pMainWnd->PreTranslateMessage(pMsg);
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // WM_KICKIDLE is not dispatched, but Run still sees it in m_msgCur and starts idle work again.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  if (t_thread != this) SetAsCurrentThread();
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  for (;;) {
    // Peeking leaves the message queued for PumpMessage. When OnIdle returns FALSE the loop falls
    // through, and GetMessage blocks until something arrives.
    while (bIdle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AfxBeginThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags,
                        lpSecurityAttrs);
}

CWinThread* AfxBeginThread(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pThread) return nullptr;
  // Suspended whatever the caller asked, so the priority is set before the thread runs.
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    pThread->Delete();
    return nullptr;
  }
  pThread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
  return pThread;
}

CWinThread* AfxGetThread() { return t_thread; }

CWnd* AfxGetMainWnd() { return t_thread ? t_thread->GetMainWnd() : nullptr; }
