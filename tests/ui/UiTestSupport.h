// Taps on the offscreen screen and a fresh screen for each ui test.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/system/Thread.h"
#include "platform/system/TickCount.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/rc/ImageResource.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace ui_test {

// The screen point of a point in a window's client area (its centre by default).
inline POINT ScreenPoint(HWND h, int x = -1, int y = -1) {
  RECT rc{};
  GetClientRect(h, &rc);
  POINT pt{x < 0 ? rc.right / 2 : x, y < 0 ? rc.bottom / 2 : y};
  ClientToScreen(h, &pt);
  return pt;
}

inline void Tap(POINT pt) {
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
}

// Handles what waits in the queue as the modal loop of `dialog` does: keys
// pass its keyboard (Tab, Enter, Escape) and become typed characters; then
// the timers due within `settleMs` (the input panel settles after a tap).
// The queue is read once more after the last timer is due: a sleep that a
// busy machine stretched past it must not leave that timer unread.
inline void PumpDialogLoop(HWND dialog, DWORD settleMs = 100) {
  const DWORD until = GetTickCount() + settleMs;
  for (;;) {
    const bool last = static_cast<LONG>(until - GetTickCount()) <= 0;
    platform::gdi::SyncWindows();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!CWnd::WalkPreTranslateTree(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    if (last) return;
    Sleep(5);
  }
}

// A dialog of class Base that runs the test's steps one after the other once
// it has initialised: a modal loop gives the test no other turn. Self is the
// test's class, which the steps receive. The steps end the dialog; a failed
// assertion ends it at once (the steps after it are skipped), and a dialog
// still up `m_endBound` after its last step fails the test and ends, so that
// a failing test never waits in the loop for a step that returned early.
template <class Self, class Base>
class CSteppedDialog : public Base {
 public:
  using Base::Base;
  std::vector<std::function<void(Self&)>> m_steps;
  std::chrono::milliseconds m_endBound = vorbel::test::kWaitDeadline;

 protected:
  static constexpr UINT kNextStep = WM_APP + 1;
  static constexpr UINT_PTR kEndTimer = 0x5E7D;

  BOOL OnInitDialog() override {
    BOOL result = Base::OnInitDialog();
    this->PostMessage(kNextStep);
    return result;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == kEndTimer) {
      this->KillTimer(kEndTimer);
      ADD_FAILURE() << "the dialog was still up " << m_endBound.count() << " ms after its last step: ended";
      this->EndDialog(IDABORT);
      return 0;
    }
    if (message != kNextStep) return Base::WindowProc(message, wParam, lParam);
    if (m_next < m_steps.size()) {
      m_steps[m_next++](static_cast<Self&>(*this));
      if (::testing::Test::HasFatalFailure() && this->GetSafeHwnd() != nullptr) {
        m_next = m_steps.size();
        if (!platform::gui::IsDialogEnded(this->m_hWnd, nullptr)) this->EndDialog(IDABORT);
        return 0;
      }
      this->PostMessage(kNextStep);
    } else if (this->GetSafeHwnd() != nullptr) {
      this->SetTimer(kEndTimer, static_cast<UINT>(m_endBound.count()), nullptr);
    }
    return 0;
  }

 private:
  std::size_t m_next = 0;
};

// Answers every dialog, message box and menu of this thread that is up, so
// that their loops return: after a failed assertion, the step that would
// have answered them did not run.
inline void EndThisThreadsModalWindows() {
  EndMenu();
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        if (!IsWindowVisible(window)) return TRUE;
        TCHAR name[64] = {};
        GetClassName(window, name, 64);
        const std::u16string_view kind = name;
        if (kind == u"#32770") {
          // A dialog object answers DoModal with what its own EndDialog is given.
          if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window))) {
            dialog->EndDialog(IDABORT);
          } else {
            EndDialog(window, IDABORT);
          }
        }
        if (kind == u"VorbelMessageBox") SendMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
      },
      0);
}

// Runs posted steps one at a time; a step that opens a modal window lets
// the steps posted before it run inside that window's loop. After a step
// whose assertion failed, the steps left are dropped and the modal windows
// up are answered (EndThisThreadsModalWindows), so that the test ends.
class CStepWindow : public CWnd {
 public:
  static constexpr UINT kStep = WM_APP + 0x31;
  std::deque<std::function<void()>> steps;
  void Post(std::function<void()> step) {
    steps.push_back(std::move(step));
    PostMessage(kStep);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kStep) return CWnd::WindowProc(message, wParam, lParam);
    if (!steps.empty()) {
      std::function<void()> step = std::move(steps.front());
      steps.pop_front();
      step();
      if (::testing::Test::HasFatalFailure()) {
        steps.clear();
        EndThisThreadsModalWindows();
      }
    }
    return 0;
  }
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
  }

  platform::gui::ScopedClipboard clipboard_;  // what a test copies stays with it
};

}  // namespace ui_test
