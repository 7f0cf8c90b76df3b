// CWinThread: a thread of the framework, with its message loop.
//
// A worker thread runs a function (AfxBeginThread with a thread procedure);
// a user-interface thread derives from CWinThread and runs InitInstance, the
// message loop (Run) and ExitInstance. Run is the framework's loop: idle
// processing (OnIdle with a growing count) while the queue is empty, then
// each message through PreTranslateMessage (the window chain's
// PreTranslateMessage, thread messages through the message map) to
// TranslateMessage and DispatchMessage, until WM_QUIT.
//
// With m_bAutoDelete (the default) the object deletes itself when its thread
// ends. AfxBeginThread always creates the thread suspended first, so the
// object is complete before the thread runs; with CREATE_SUSPENDED it stays
// suspended until ResumeThread.
#pragma once

#include "platform/gui/CmdTarget.h"
#include "platform/gui/WinTypes.h"
#include "platform/system/Thread.h"

class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};

  operator HANDLE() const { return m_hThread; }

  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  DWORD ResumeThread();
  int GetThreadPriority();
  BOOL SetThreadPriority(int nPriority);
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual CWnd* GetMainWnd();
  virtual void Delete();  // deletes the object when m_bAutoDelete

  // Thread messages (posted with no window) through the message map.
  BOOL DispatchThreadMessageEx(MSG* pMsg);

  // Makes this object the calling thread's (AfxGetThread); the application
  // object does so for the main thread.
  void SetAsCurrentThread();

 protected:
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

 private:
  static DWORD ThreadEntry(LPVOID self);
  POINT m_ptCursorLast{-1, -1};
  UINT m_nMsgLast = 0;
};

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Starts a user-interface thread object made by the caller.
CWinThread* AfxBeginThread(CWinThread* pThread, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// The calling thread's object, or null.
CWinThread* AfxGetThread();
// The calling thread's main window; null on a thread without a CWinThread of
// its own (the main thread's is that thread's object: a worker that needs the
// main window is given its handle, taken on the main thread).
CWnd* AfxGetMainWnd();
