#include "ui/dialogs/DlgProgress.h"

#include "platform/gui/Activation.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/rc/Resources.h"
#include "platform/system/Handle.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "platform/system/TickCount.h"
#include "resources/include/vorbel_dialogs.rh"
#include "storage/MainLog.h"
#include "storage/ProgressMessages.h"

#include <atomic>

namespace {

std::atomic<LONG> g_instances{0};
// Written by the owning threads, read by any (the notify window).
std::atomic<HWND> g_activeHwnd{nullptr};

constexpr DWORD kWaitMs = 50;
constexpr DWORD kWakeMask = 0x3F;  // keys, mouse moves and buttons, posted messages, timers, paint
constexpr DWORD kStaleStyleBit = 0x00010000;
constexpr int kMaxStringText = 511;

// The top of the screen the window sits at after centring.
void MoveToTop(CWnd& wnd, int y, UINT flags) {
  wnd.CenterWindow();
  RECT rc{};
  wnd.GetWindowRect(&rc);
  wnd.SetWindowPos(nullptr, rc.left, y, 0, 0, flags);
}

// The window stays hidden only behind another program. With no window in
// front it shows: the first file loads in a frame shown without taking the
// activation, and the person who started the program waits for it.
BOOL AnotherProgramInFront() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return FALSE;
  DWORD pid = 0;
  GetWindowThreadProcessId(foreground, &pid);
  return pid != GetCurrentProcessId();
}

// Disabling the parent took the focus from the window in it that had it (a
// disabled window takes no keys). The parent kept the activation, so no
// activation gives it back, as one does when a modal window goes: this
// does, unless another window has taken the focus meanwhile. A parent of
// another thread is left alone: its thread's focus was not taken.
void GiveFocusBack(HWND parent, HWND focusBefore) {
  const HWND top = ::GetAncestor(parent, GA_ROOT);
  if (focusBefore == nullptr || top == nullptr || ::GetActiveWindow() != top || ::GetFocus() != nullptr) return;
  const HWND last = platform::gui::FocusToRestore(top);
  ::SetFocus(last != nullptr ? last : top);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgProgress, CMyDialog)
  ON_MESSAGE(WM_PROGRESS_SETRANGE, &CDlgProgress::OnSetRange)
  ON_MESSAGE(WM_PROGRESS_SETPOS, &CDlgProgress::OnSetPos)
  ON_MESSAGE(WM_PROGRESS_SETTEXT, &CDlgProgress::OnSetText)
  ON_MESSAGE(WM_PROGRESS_SHOWBAR, &CDlgProgress::OnShowBar)
  ON_MESSAGE(WM_SETTINGCHANGE, &CDlgProgress::OnSettingChange)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgProgress::CDlgProgress(PROGRESS_THREAD_INFO* pInfo, CWnd* pParent, LPCTSTR title)
    : CMyDialog(IDD_PROGRESS, pParent), m_pInfo(pInfo) {
  GetLog()->Enter(u"CDlgProgress::CDlgProgress(%i, `%s')", static_cast<int>(g_instances.load()), title ? title : u"");
  m_title = SysAllocString(title ? title : u"");
  m_hBrush = CreateSolidBrush(GetSysColor(COLOR_STATIC));
  LONG count = ++g_instances;
  GetLog()->Leave(u"CDlgProgress::CDlgProgress(%i)", static_cast<int>(count));
}

CDlgProgress::~CDlgProgress() {
  GetLog()->Enter(u"CDlgProgress::~CDlgProgress(%i, `%s')", static_cast<int>(g_instances.load()), m_title);
  LONG count = --g_instances;
  g_activeHwnd.store(nullptr);
  if (m_hBrush) DeleteObject(m_hBrush);
  m_hBrush = nullptr;
  if (m_hWnd != nullptr) DestroyWindow();
  GetLog()->Leave(u"CDlgProgress::~CDlgProgress(%i, `%s')", static_cast<int>(count), m_title);
  SysFreeString(m_title);
}

BOOL CDlgProgress::IsAnyActive() { return g_instances.load() > 0; }

HWND CDlgProgress::GetActiveHwnd() { return g_activeHwnd.load(); }

void CDlgProgress::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS_ICON, m_icon);
  DDX_Control(pDX, IDC_PROGRESS_BAR, m_bar);
  DDX_Control(pDX, IDC_PROGRESS_TEXT, m_text);
}

BOOL CDlgProgress::OnInitDialog() {
  CMyDialog::OnInitDialog();
  g_activeHwnd.store(m_hWnd);
  // The template names the icon; the static takes it from us.
  if (m_icon.GetSafeHwnd() != nullptr && m_icon.GetIcon() == nullptr)
    m_icon.SetIcon(LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_PROGRAM)));
  ShowStringText(IDS_PROGRESS_WAIT);
  if (!m_bChild) MoveToTop(*this, 40, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  ModifyStyle(kStaleStyleBit, 0);
  ModifyStyleEx(WS_EX_CAPTIONOKBTN, 0);
  if (m_bar.GetSafeHwnd() != nullptr) {
    m_bar.SetRange32(m_nMin, m_nMax);
    m_bar.SetPos(m_nPos);
  }
  if (m_pInfo != nullptr && m_pInfo->pThread != nullptr) {
    m_pInfo->hWnd = m_hWnd;
    m_pInfo->pThread->ResumeThread();
  } else if (!m_bChild) {
    EndDialog(IDCANCEL);
  }
  return TRUE;
}

void CDlgProgress::ShowProgressWindow(BOOL bChild, BOOL showBar, int textId, HWND* outHwnd) {
  GetLog()->Enter(u"CDlgProgress::ShowProgressWindow(bChild: %i, `%s')", bChild, m_title);
  m_bChild = bChild;
  if (m_hWnd == nullptr) {
    if (bChild)
      ShowAsChild(showBar, textId, outHwnd);
    else
      DoModal();
  }
  GetLog()->Leave(u"CDlgProgress::ShowProgressWindow(bChild: %i, `%s')", bChild, m_title);
}

void CDlgProgress::ShowAsChild(BOOL showBar, int textId, HWND* outHwnd) {
  GetLog()->Enter(u"CDlgProgress::ShowAsChild()");
  // Our own handle to what ends the job (the worker, or hDone): the
  // auto-deleting thread object closes its handle when the worker ends, and a
  // closed handle's number can come back.
  HANDLE ownEnd = nullptr;
  HANDLE jobEnd = nullptr;
  DWORD workerId = 0;  // taken now: the thread object goes with the worker
  if (m_pInfo != nullptr && m_pInfo->hDone != nullptr) {
    jobEnd = m_pInfo->hDone;
  } else if (m_pInfo != nullptr && m_pInfo->pThread != nullptr) {
    jobEnd = m_pInfo->pThread->m_hThread;
    workerId = m_pInfo->pThread->m_nThreadID;
  }
  if (jobEnd != nullptr) DuplicateHandle(GetCurrentProcess(), jobEnd, GetCurrentProcess(), &ownEnd, 0, FALSE, 0);

  // The parent is named by its handle: another thread's window (the main
  // window behind a device sync's wait) can go, object and all, while this
  // waits. Only a window of this thread is met through its object.
  HWND parent = m_pInfo != nullptr ? m_pInfo->hParent : nullptr;
  if (parent == nullptr) parent = ::GetActiveWindow();
  if (parent == nullptr) {
    CWnd* main = AfxGetMainWnd();
    parent = main != nullptr ? main->GetSafeHwnd() : nullptr;
  }
  // Another thread's window stands here as an object of ours that holds its
  // handle and nothing else.
  CWnd standIn;
  CWnd* over = nullptr;
  if (parent != nullptr && GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId()) {
    over = CWnd::FromHandle(parent);
  } else if (parent != nullptr) {
    standIn.m_hWnd = parent;
    over = &standIn;
  }

  BOOL created = Create(IDD_PROGRESS, over);
  if (over == &standIn) m_pParentWnd = nullptr;
  if (outHwnd != nullptr) *outHwnd = created ? m_hWnd : nullptr;
  if (!created) {
    if (ownEnd) CloseHandle(ownEnd);
    GetLog()->Leave(u"CDlgProgress::ShowAsChild()");
    return;
  }
  if ((GetStyle() & WS_CHILD) == 0) {
    GetLog()->Write(u"Style: 0x%.8x, setting child style", GetStyle());
    ModifyStyle(0, WS_CHILD);
  }
  if ((GetExStyle() & WS_EX_NOACTIVATE) == 0) {
    GetLog()->Write(u"ExStyle: 0x%.8x, setting no activate", GetExStyle());
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
  }
  OnShowBar(showBar, 0);
  if (textId > 0) OnSetText(0, textId);
  m_bParentDisabled = FALSE;
  if (parent != nullptr) ::SetParent(m_hWnd, parent);

  if (ownEnd == nullptr) {
    GetLog()->Leave(u"CDlgProgress::ShowAsChild()");
    return;
  }

  // Input already pending (the new window's paint) ends the first wait early;
  // the window still waits out one full period, so a short job never shows it.
  const DWORD start = GetTickCount();
  bool endPassed = false;
  HWND focusBefore = nullptr;  // where the keys went before the parent was disabled
  while (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
    DWORD result = MsgWaitForMultipleObjectsEx(1, &ownEnd, kWaitMs, kWakeMask, 0);
    if (result == WAIT_OBJECT_0) break;
    // The program's end reaches the worker's own modal loops too (a message
    // box it shows ends on WM_QUIT as ours do); this wait goes on until the
    // worker has left. A worker without a queue yet is told once it has one.
    if (!endPassed && workerId != 0 && platform::gui::IsEndRequested())
      endPassed = PostThreadMessage(workerId, WM_QUIT, 0, 0) != FALSE;
    if (result == WAIT_FAILED) {
      DWORD error = GetLastError();
      GetLog()->Error(u"CDlgProgress::ShowProgressWindow() wait error %i", static_cast<int>(error));
      if (error == ERROR_INVALID_HANDLE) break;
      continue;
    }
    if (result != WAIT_OBJECT_0 + 1 && result != WAIT_TIMEOUT) {
      Sleep(100);
      continue;
    }
    if (!::IsWindow(m_hWnd)) {
      GetLog()->Write(u"NOT A WINDOW");
      break;
    }
    if (!m_bShown && !IsWindowVisible() && GetTickCount() - start >= kWaitMs && !AnotherProgramInFront()) {
      GetLog()->Write(u"Setting progress window visible");
      if (parent != nullptr && ::IsWindowEnabled(parent)) {
        focusBefore = ::GetFocus();
        ::EnableWindow(parent, FALSE);
        m_bParentDisabled = TRUE;
      }
      ShowWindow(SW_SHOWNOACTIVATE);
      GetLog()->Write(u"Centering the window");
      MoveToTop(*this, 15, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      UpdateWindow();
      SetFocus();
      m_bShown = TRUE;
    }
    BOOL cancelled = FALSE;
    MSG msg{};
    while (m_hWnd != nullptr && PeekMessage(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
      BOOL isCancel = msg.message == WM_COMMAND && LOWORD(msg.wParam) == IDCANCEL;
      if (msg.message == WM_COMMAND)
        GetLog()->Write(u"prog message WM_COMMAND, w: 0x%.8x, l: 0x%.8x", static_cast<unsigned>(msg.wParam),
                        static_cast<unsigned>(msg.lParam));
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      cancelled = isCancel;
      if (isCancel) GetLog()->Write(u"IDCANCEL in progress window, quitting");
    }
    if (cancelled) break;
  }
  CloseHandle(ownEnd);

  if (parent != nullptr && m_bParentDisabled) {
    GetLog()->Write(u"enabling parent");
    ::EnableWindow(parent, TRUE);
    GetLog()->Write(u"parent enabled");
    m_bParentDisabled = FALSE;
    GiveFocusBack(parent, focusBefore);
  }
  GetLog()->Leave(u"CDlgProgress::ShowAsChild()");
}

void CDlgProgress::OnOK() {}  // Enter does not close the window

void CDlgProgress::OnCancel() {
  GetLog()->Enter(u"CDlgProgress::OnCancel(m_hWnd: 0x%.8x, `%s')",
                  static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)), m_title);
  if (m_hWnd == nullptr) {
    GetLog()->Write(u"HWND is null");
  } else {
    if (m_text.GetSafeHwnd() != nullptr && ::IsWindow(m_text.GetSafeHwnd())) {
      ShowStringText(IDS_PROGRESS_ALMOST);
      if (IsWindowVisible()) {
        m_text.Invalidate();
        m_text.UpdateWindow();
      }
    }
    GetLog()->Write(u"Is child: %i", m_bChild);
    if (m_bChild) {
      BOOL visible = IsWindowVisible();
      GetLog()->Write(u"Is visible: %i", visible);
      if (visible) {
        GetLog()->Write(u"Hiding window");
        ShowWindow(SW_HIDE);
      }
      GetLog()->Write(u"Destroying window");
      DestroyWindow();
      GetLog()->Write(u"Destroyed.");
    } else {
      CMyDialog::OnCancel();
    }
  }
  GetLog()->Leave(u"CDlgProgress::OnCancel(`%s')", m_title);
}

BOOL CDlgProgress::DestroyWindow() {
  DropQueuedTexts();
  return CMyDialog::DestroyWindow();
}

void CDlgProgress::DropQueuedTexts() {
  if (m_hWnd == nullptr) return;
  MSG msg{};
  while (PeekMessage(&msg, m_hWnd, WM_PROGRESS_SETTEXT, WM_PROGRESS_SETTEXT, PM_REMOVE))
    AcceptProgressText(msg.wParam);  // freed here
}

LRESULT CDlgProgress::OnSetRange(WPARAM wParam, LPARAM lParam) {
  int a = static_cast<int>(wParam);
  int b = static_cast<int>(lParam);
  m_nMin = a < b ? a : b;
  m_nMax = a < b ? b : a;
  if (m_bar.GetSafeHwnd() != nullptr) {
    if (m_nMax > m_nMin) {
      m_bar.ShowWindow(SW_SHOWNOACTIVATE);
      m_bar.SetRange32(m_nMin, m_nMax);
    } else {
      m_bar.ShowWindow(SW_HIDE);
    }
  }
  return 0;
}

LRESULT CDlgProgress::OnSetPos(WPARAM wParam, LPARAM) {
  int pos = static_cast<int>(wParam);
  if (pos == m_nPos || m_bar.GetSafeHwnd() == nullptr) return 0;
  m_nPos = pos;
  m_bar.SetPos(pos < m_nMin ? m_nMin : (pos > m_nMax ? m_nMax : pos));
  return 0;
}

LRESULT CDlgProgress::OnSetText(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) {
    ShowStringText(static_cast<UINT>(lParam));
    return 0;
  }
  std::unique_ptr<TCHAR[]> text = AcceptProgressText(wParam);
  if (text == nullptr) {
    GetLog()->Error(u"CDlgProgress: a progress text that is not ours was dropped");
    return 0;
  }
  text[kProgressTextSize - 1] = 0;
  ShowText(text.get());
  return 0;
}

void CDlgProgress::ShowStringText(UINT id) {
  CString text;
  text.LoadString(id);
  if (text.GetLength() > kMaxStringText) text = text.Left(kMaxStringText);
  ShowText(text);
}

// The texts are longer than the template's box in this screen's font: the
// window grows downwards until the whole text shows, and never shrinks while
// it is up, so that it does not jump between texts.
void CDlgProgress::ShowText(LPCTSTR text) {
  if (m_text.GetSafeHwnd() == nullptr) return;
  m_text.SetWindowText(text);
  RECT box{};
  m_text.GetClientRect(&box);
  RECT needed = box;
  {
    CClientDC dc(&m_text);
    platform::gui::ScopedSelect font(dc.GetSafeHdc(), reinterpret_cast<HGDIOBJ>(m_text.SendMessage(WM_GETFONT)));
    dc.DrawText(text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  }
  const int missing = (needed.bottom - needed.top) - (box.bottom - box.top);
  if (missing <= 0) return;
  RECT window{};
  GetWindowRect(&window);
  SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + missing,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CDlgProgress::OnShowBar(WPARAM wParam, LPARAM) {
  if (m_bar.GetSafeHwnd() != nullptr) m_bar.ShowWindow(wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  return 0;
}

LRESULT CDlgProgress::OnSettingChange(WPARAM, LPARAM) { return 0; }

void CDlgProgress::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (m_text.GetSafeHwnd() == nullptr) return;
  RECT icon{};
  RECT bar{};
  m_icon.GetWindowRect(&icon);
  m_bar.GetWindowRect(&bar);
  int iw = icon.right - icon.left;
  int bh = bar.bottom - bar.top;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  m_icon.SetWindowPos(nullptr, 5, 5, 0, 0, flags | SWP_NOSIZE);
  m_text.SetWindowPos(nullptr, iw + 10, 5, cx - iw - 15, cy - bh - 10, flags);
  m_bar.SetWindowPos(nullptr, 5, cy - bh - 5, cx - 10, bh, flags);
}

HBRUSH CDlgProgress::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_text.GetSafeHwnd() && m_hBrush != nullptr) {
    pDC->SetBkMode(TRANSPARENT);
    return m_hBrush;
  }
  return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
