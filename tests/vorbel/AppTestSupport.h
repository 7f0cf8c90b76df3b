// What the shell's tests share: a page that records the messages it gets, a
// main frame with its view made the way the document template makes them,
// and the offscreen screen for each test.
#pragma once

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/gui/CreateContext.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/rc/Resources.h"
#include "tests/ui/UiTestSupport.h"
#include "vorbel/MainFrame.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorbel::test {

// The program's start and its files fill the process's settings (the known
// data files among them): nothing of it stays for other tests.
inline void ForgetProgramSettings() {
  CAppSettings& settings = GetAppContext().GetSettings();
  settings.SetProfileKey(u"");
  settings.Release();
  settings.ResetDefaults();
}

struct RecordedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window that keeps every message of the application range and a few
// others it is sent or posted.
class CRecorderWnd : public CWnd {
 public:
  BOOL CreateChild(CWnd* parent, UINT id = 0) {
    return Create(nullptr, u"recorder", WS_CHILD, CRect(0, 0, 10, 10), parent, id);
  }
  std::vector<RecordedMessage> Taken(UINT message) const {
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& m : messages) {
      if (m.message == message) found.push_back(m);
    }
    return found;
  }
  std::vector<RecordedMessage> messages;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER || message == WM_CANCELMODE || message == WM_SETFOCUS || message == WM_KEYDOWN) {
      messages.push_back({message, wParam, lParam});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Handles what is queued for this thread now.
inline void PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// The main frame with its view, as the document template makes them. The
// frame deletes itself when its window is destroyed.
inline CMainFrame* MakeMainFrame() {
  auto* frame = new CMainFrame();
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CVorbelView);
  if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr, &context)) return nullptr;
  return frame;
}

inline CVorbelView* ViewOf(CMainFrame* frame) { return dynamic_cast<CVorbelView*>(frame->GetActiveView()); }

// Attaches recording pages to the view (as children of its tab control).
inline void AttachRecorderPages(CVorbelView* view, CRecorderWnd* pages[3]) {
  for (int i = 0; i < 3; ++i) {
    pages[i] = new CRecorderWnd();
    pages[i]->CreateChild(&view->GetTabCtrl(), 2000 + i);
    view->SetPage(i, pages[i]);
  }
}

// A window of the notify window's class whose messages go to `proc`. The
// class is registered as the program registers it (once per process, with the
// notify window's procedure) and stays registered; only this window is given
// the test's procedure.
// What a second start handed to the stand-in notify window below.
struct HandOverRecord {
  int bringToFront = 0;
  std::vector<ULONG_PTR> codes;
  std::vector<std::u16string> texts;  // the command lines
  std::vector<LONGLONG> ids;          // the queued lines they name
};
inline HandOverRecord g_handOver;

// Stands in for a running instance's notify window: records the hand-over.
inline LRESULT StandInNotifyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_BRING_TO_FRONT) {
    ++g_handOver.bringToFront;
    return 0;
  }
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_handOver.codes.push_back(cds->dwData);
    CString text;
    LONGLONG id = 0;
    if (cds->dwData == MSG_OPEN_FILE && ReadOpenFileBlock(CNotifyBlock(cds->lpData, cds->cbData), &text, &id)) {
      g_handOver.texts.emplace_back(text.GetString());
      g_handOver.ids.push_back(id);
    }
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A top-level window of its own class.
inline HWND MakeTopLevel(LPCTSTR className, WNDPROC proc = &DefWindowProc, DWORD style = 0) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindow(className, className, style, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

inline HWND MakeNotifyClassWindow(WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &CNotifyWIndow::DlgProc;
  wc.hInstance = AfxGetResourceHandle();
  wc.lpszClassName = u"VBQ_Notify_Class";
  RegisterClass(&wc);  // fails once it is registered
  HWND hwnd = CreateWindow(u"VBQ_Notify_Class", u"", 0, 0, 0, 0, 0, nullptr, nullptr, AfxGetResourceHandle(), nullptr);
  if (hwnd != nullptr && proc != nullptr) SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return hwnd;
}

class ShellScreenTest : public ui_test::ScreenTest {
 protected:
  // A frame that becomes active and a file that opens mark the process.
  CScopedMainWindowActivated activated_{FALSE};
  CScopedDocumentFlags docFlags_{CVorbelDoc::ProcessFlags{}};
};

}  // namespace vorbel::test
