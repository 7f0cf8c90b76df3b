// The program's main frame and view with the real pages over a document the
// test opened, for the tests of the view's commands and layout.
#pragma once

#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/support/FixedScreen.h"
#include "tests/support/Picture.h"
#include "tests/support/ScreenSizeTest.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DocTestSupport.h"
#include "platform/shell/Toolbar.h"
#include "ui/pages/DlgPage.h"
#include "vorbel/MainFrame.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vorbel::test {

class ViewFrameTest : public DocTest {
 protected:
  // The frame and its view as the document template makes them for the open file.
  void MakeFrame() {
    m_frame = MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    m_view = ViewOf(m_frame);
    ASSERT_NE(m_view, nullptr);
    m_frame->InitialUpdateFrame(nullptr, TRUE);
  }
  void DestroyFrame() {
    if (m_frame != nullptr && IsWindow(m_frame->m_hWnd)) m_frame->DestroyWindow();
    m_frame = nullptr;
    m_view = nullptr;
  }

  CMainFrame* m_frame = nullptr;
  CVorbelView* m_view = nullptr;
};

// The same on a screen of the size the test is given (the program's own
// sizes), with the program's images loaded.
class ScreenViewFrameTest : public OnEachScreen<ViewFrameTest> {
 protected:
  void SetUp() override {
    OnEachScreen::SetUp();
    Context().LoadImages();
  }
  void TearDown() override {
    DestroyFrame();
    OnEachScreen::TearDown();
  }
};

// The row of a page's tree shown at place `wanted` (0 the first), or null.
inline HTREEITEM TreeRowItem(HWND tree, int wanted) {
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (int row = 0; item != nullptr && row < wanted; ++row)
    item = reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
  return item;
}

// The selected row by its place among the rows shown: 0 the first, -1 none.
inline int SelectedTreeRow(HWND tree) {
  const auto caret = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  for (int row = 0;; ++row) {
    const HTREEITEM item = TreeRowItem(tree, row);
    if (item == nullptr) return -1;
    if (item == caret) return row;
  }
}

// A key pressed and let go on the keyboard, and the program's answer.
inline void PressKey(UINT vk) {
  platform::gui::PostKeyInput(vk, true);
  platform::gui::PostKeyInput(vk, false);
  PumpMessages();
}

// A tap on the page's Edit menu (the second of its menu bar): the menu
// that opened, or null. The menu is closed again at once.
inline HMENU TapEditMenu(CDlgPage* page) {
  CWnd& bar = page->GetCommandBar();
  RECT button{};
  if (bar.m_hWnd == nullptr || !bar.SendMessage(TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&button))) return nullptr;
  HMENU opened = nullptr;
  platform::gui::ScopedMenuTrackHook hook([&](HWND window, HMENU menu, int level) {
    if (level != 0) return;
    opened = menu;
    PostMessage(window, WM_CANCELMODE, 0, 0);
  });
  POINT middle{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(bar.m_hWnd, &middle);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, middle, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, middle, 0);
  PumpMessages();
  return opened;
}

}  // namespace vorbel::test
