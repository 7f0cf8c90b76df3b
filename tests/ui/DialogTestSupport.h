// Helpers for the tests of the task property panels and the small dialogs: a
// screen of a chosen size with the program's context behind a store that
// holds only per-file settings and a frozen clock; the page area of the Task
// Properties dialog that hosts a panel as that dialog does (its caption band
// above, the tab strip with the seven page pictures below); what a person
// does (taps, typing, leaving a field); the check that every text fits its
// control; and the pictures under tests/fixtures/ui.
#pragma once

#include "app/AppContext.h"
#include "model/PlaceItems.h"
#include "platform/base/Clock.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/Edit.h"
#include "platform/gui/controls/TabCtrl.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/Toolbar.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/FixedScreen.h"
#include "tests/support/Picture.h"
#include "tests/ui/TaskTreeTestSupport.h"
#include "tests/ui/TextsFit.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/PropsDialogFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

// The page area of the Task Properties dialog as that dialog lays it out: a
// caption band at the top and the tab strip below it, its tabs at the bottom
// with the seven page pictures, the panel filling the strip's page.
class CPanelHost : public CWnd {
 public:
  static constexpr UINT kTabId = 1026;

  ~CPanelHost() override { DestroyWindow(); }

  BOOL Make(int width, int height, int page) {
    if (!CreateEx(0, AfxRegisterWndClass(0), u"Task Properties", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                  nullptr))
      return FALSE;
    const int captionBottom = 2 + platform::gdi::ScalePixels(14);
    RECT band{2, 2, width - 5, captionBottom};
    if (!m_caption.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, band, this, 1027)) return FALSE;
    RECT rc{-3, captionBottom + 5, width + 1, height};
    if (!m_tabs.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM, rc, this, kTabId)) return FALSE;
    m_tabs.SetImageList(GetAppContext().GetTabImageList());
    static constexpr int kImages[] = {4, 5, 2, 6, 3, 1, 0};
    for (int i = 0; i < 7; ++i) m_tabs.InsertItem(TCIF_IMAGE, i, nullptr, kImages[i], 0);
    m_tabs.SetCurSel(page);
    SetForegroundWindow();
    return TRUE;
  }

  // The rectangle a panel takes: the strip's client area above its tab row.
  RECT PageRect() {
    RECT client{};
    m_tabs.GetClientRect(&client);
    RECT item{};
    m_tabs.GetItemRect(0, &item);
    client.bottom -= (item.bottom - item.top) + GetSystemMetrics(SM_CYEDGE);
    return client;
  }

  // Creates the panel's window in the page, shows it and gives it the focus
  // message the dialog sends when it shows a page.
  BOOL Host(CDialog& panel, UINT templateId) {
    if (!panel.Create(templateId, &m_tabs)) return FALSE;
    RECT page = PageRect();
    panel.SetWindowPos(nullptr, page.left, page.top, page.right - page.left, page.bottom - page.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    panel.ShowWindow(SW_SHOW);
    panel.SendMessage(WM_SETFOCUS);
    return TRUE;
  }

  // The dialog's caption line, in the panel's font, as high as the dialog
  // makes it: the strip and the panel move below it.
  void SetCaption(LPCTSTR caption, HWND panel) {
    m_caption.SendMessage(WM_SETFONT, ::SendMessage(panel, WM_GETFONT, 0, 0), FALSE);
    m_caption.SetWindowText(caption);
    RECT client{};
    GetClientRect(&client);
    const int top = FitCaptionBand(m_caption, client.right) + 5;
    m_tabs.SetWindowPos(nullptr, -3, top, client.right + 4, client.bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT page = PageRect();
    ::SetWindowPos(panel, nullptr, page.left, page.top, page.right - page.left, page.bottom - page.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }

  CTabCtrl m_tabs;
  CEdit m_caption;
};

// Writes a 32-bit field of the task's byte record as a file could hold it,
// past the setters' clamps: `offset` counts from the end of the caption.
inline void SetRecordField(CTodoItem* task, int offset, LONG value) {
  std::vector<BYTE> bytes(task->GetByteSize());
  task->ToByteArray(bytes.data());
  const size_t at = 16 + 2 * static_cast<size_t>(task->GetCaption().GetLength()) + static_cast<size_t>(offset);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
  task->FromByteArray(bytes.data(), bytes.data() + bytes.size());
}
constexpr int kRecordImportance = 4;
constexpr int kRecordEffort = 72;
constexpr int kRecordProjectStatus = 84;

// Taps a control near its top left corner, as a person does, and lets the
// dialog handle it.
inline void Tap(HWND control) {
  ui_test::Tap(ui_test::ScreenPoint(control, 3, -1));
  PumpMessages();
}

// Presses the keys, then types the characters, into a control one at a time
// as a person does: each is handled, and what it posted, before the next.
inline void PressAndType(HWND control, const std::vector<UINT>& keys, const std::u16string& typed) {
  ::SetFocus(control);
  for (UINT vk : keys) {
    ::SendMessage(control, WM_KEYDOWN, vk, 1);
    ::SendMessage(control, WM_KEYUP, vk, 1);
    PumpMessages();
  }
  for (char16_t c : typed) {
    ::SendMessage(control, WM_CHAR, c, 1);
    PumpMessages();
  }
}

// A case of keys on a date picker: pressed and typed into it, the date it shows after.
struct PickerKeysCase {
  const char* what;
  int picker;
  std::vector<UINT> keys;
  std::u16string typed;
  DATE shown;
};

// Picks entry `index` of a combo box as a person does: the selection changes
// and the box's owner is told.
inline void Choose(HWND box, int index) {
  ::SendMessage(box, CB_SETCURSEL, index, 0);
  ::SendMessage(::GetParent(box), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(box), CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(box));
  PumpMessages();
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen(480, 640); }

  void TearDown() override {
    EndScreen();
    ::unsetenv("VORBEL_SCREEN_SIZE");
    platform::gdi::ResetScreen();
  }

  // Starts (again) on a screen of that size with a fresh set of settings.
  void Screen(int width, int height) {
    EndScreen();
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    ::setenv("VORBEL_SCREEN_SIZE", size.c_str(), 1);
    metrics_ = std::make_unique<FixedScreen>(width, height);
    screenInstalled_.emplace(metrics_.get());
    platform::gdi::OffscreenScreen::Start();
    clock_ = std::make_unique<platform::ScopedTestClock>(kTestNow);
    CAppContext& context = GetAppContext();
    context.GetSettings().ResetDefaults();
    context.GetSettings().m_bDisableSIP = TRUE;  // pictures without the keyboard unless a test asks
    context.LoadImages();
    context.LendDataProvider(&provider_);
    width_ = width;
    height_ = height;
  }

  void EndScreen() {
    host_.reset();
    platform::shell::ResetInputPanel();
    GetAppContext().SetDataProvider(nullptr);
    clock_.reset();
    screenInstalled_.reset();
    PumpMessages();
  }

  CDatabaseConfig& Config() { return *GetAppContext().GetDatabaseConfig(); }

  // The page area of the Task Properties dialog on the whole screen, showing tab `page`.
  CPanelHost& MakeHost(int page) {
    host_ = std::make_unique<CPanelHost>();
    EXPECT_TRUE(host_->Make(width_, height_, page));
    return *host_;
  }

  // --- what a person does ---
  static void TapOn(HWND window, int x = -1, int y = -1) {
    ui_test::Tap(ui_test::ScreenPoint(window, x, y));
    PumpMessages();
  }
  // Puts the focus into the field, selects everything and types the text.
  static void TypeInto(HWND field, const std::u16string& text) {
    ::SetFocus(field);
    ::SendMessage(field, EM_SETSEL, 0, -1);
    for (char16_t c : text) ::SendMessage(field, WM_CHAR, c, 1);
    PumpMessages();
  }
  static void Erase(HWND field) {
    ::SetFocus(field);
    ::SendMessage(field, EM_SETSEL, 0, -1);
    ::SendMessage(field, WM_CHAR, 8, 1);  // backspace
    PumpMessages();
  }
  // A tap on a button of the dialog's command bar.
  static void TapBarButton(HWND dialog, UINT command) {
    HWND bar = ::GetDlgItem(dialog, AFX_IDW_TOOLBAR);
    RECT rc{};
    const int index = static_cast<int>(::SendMessage(bar, TB_COMMANDTOINDEX, command, 0));
    ::SendMessage(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    ui_test::Tap(ui_test::ScreenPoint(bar, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  }
  static std::u16string TextOf(HWND window) {
    TCHAR text[1024] = {};
    ::GetWindowText(window, text, 1024);
    return text;
  }

  // No control shown on `page` reaches right of its client area, that is
  // under its scroll bar when it has one. True when the page scrolls.
  static bool ExpectChildrenBesideScrollBar(HWND page, const std::string& where) {
    RECT client{};
    ::GetClientRect(page, &client);
    for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(child)) continue;
      RECT rc{};
      ::GetWindowRect(child, &rc);
      ::MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rc), 2);
      EXPECT_LE(rc.right, client.right) << where << ", control " << ::GetDlgCtrlID(child);
    }
    return (::GetWindowLong(page, GWL_STYLE) & WS_VSCROLL) != 0;
  }

  // Every text shown inside `window` has room (tests/ui/TextsFit.h).
  static void ExpectTextsFit(HWND window) { ui_test::ExpectTextsFit(window); }

  // Whether the control lies inside every window around it up to `dialog`
  // (a pixel of a frame may pass an edge: tabs whose outer edges meet it).
  static bool IsInView(HWND control, HWND dialog) {
    RECT rc{};
    ::GetWindowRect(control, &rc);
    for (HWND a = ::GetParent(control); a; a = ::GetParent(a)) {
      RECT client{};
      ::GetClientRect(a, &client);
      ::MapWindowPoints(a, nullptr, reinterpret_cast<POINT*>(&client), 2);
      if (rc.top < client.top - 1 || rc.bottom > client.bottom + 1) return false;
      if (a == dialog) break;
    }
    return true;
  }

  // Every control shown inside `dialog` (at any depth) can be brought into
  // view: scrolled there by the dialog around it that scrolls, if any, it
  // lies inside every window around it and under none of the dialog's other
  // controls (the button row of a wizard).
  static void ExpectEveryControlReachable(HWND dialog, const std::string& where) {
    std::vector<HWND> controls;
    std::function<void(HWND)> collect = [&](HWND parent) {
      for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(c)) continue;
        TCHAR cls[16] = {};
        ::GetClassName(c, cls, 16);
        if (std::u16string(cls) == u"#32770") collect(c);
        else controls.push_back(c);
      }
    };
    collect(dialog);
    for (HWND c : controls) {
      const int id = ::GetDlgCtrlID(c);
      // The dialogs around it that scroll bring it into view.
      for (HWND a = ::GetParent(c); a && a != dialog; a = ::GetParent(a)) {
        if (!(::GetWindowLong(a, GWL_STYLE) & WS_VSCROLL)) continue;
        RECT rc{}, client{};
        ::GetWindowRect(c, &rc);
        ::MapWindowPoints(nullptr, a, reinterpret_cast<POINT*>(&rc), 2);
        ::GetClientRect(a, &client);
        const int pos = ::GetScrollPos(a, SB_VERT);
        int want = pos;
        if (rc.bottom > client.bottom) want = pos + rc.bottom - client.bottom;
        if (rc.top < 0) want = pos + rc.top;
        if (want != pos) ::SendMessage(a, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, want), 0);
      }
      EXPECT_TRUE(IsInView(c, dialog)) << where << ": control " << id << " cannot be brought into view";
      RECT rc{};
      ::GetWindowRect(c, &rc);
      for (HWND other = ::GetWindow(dialog, GW_CHILD); other; other = ::GetWindow(other, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(other) || other == c || ::IsChild(other, c)) continue;
        RECT o{}, overlap{};
        ::GetWindowRect(other, &o);
        EXPECT_FALSE(::IntersectRect(&overlap, &rc, &o))
            << where << ": control " << id << " lies under control " << ::GetDlgCtrlID(other);
      }
    }
  }

  // Compares the screen with the committed picture tests/fixtures/ui/<name>
  // (VORBEL_UPDATE_FIXTURES=1 writes it). Every window under `root` paints
  // again first: the window manager may still paint a parent over children
  // it painted before it (a fault of its own, being mended).
  static void KeepPicture(const std::string& name, HWND root) {
    RepaintTree(root);
    PumpMessages();
    EXPECT_TRUE(ScreenMatchesPicture("ui/" + name));
  }
  static void RepaintTree(HWND window) {
    PumpMessages();
    ::InvalidateRect(window, nullptr, TRUE);
    PumpMessages();
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (::IsWindowVisible(child)) RepaintTree(child);  // a hidden window paints nothing
    }
  }

  platform::gui::ScopedClipboard clipboard_;  // what a test copies stays with it
  CSettingsOnlyProvider provider_;
  std::unique_ptr<FixedScreen> metrics_;
  std::optional<CScopedScreenMetrics> screenInstalled_;
  std::unique_ptr<platform::ScopedTestClock> clock_;
  std::unique_ptr<CPanelHost> host_;
  int width_ = 480;
  int height_ = 640;
};

// A dialog test with a context list of the application's own: AddPlace puts
// a context into it (and the list into the application context); the list
// leaves the application context with the test.
class ContextListDialogTest : public DialogTest {
 protected:
  void TearDown() override {
    GetAppContext().SetPlaceItems(nullptr);
    DialogTest::TearDown();
  }
  CPlaceItem* AddPlace(LONG id, LPCTSTR caption) {
    auto* place = new CPlaceItem;
    place->SetID(id);
    place->SetCaption(caption);
    places_.Add(place);
    GetAppContext().LendPlaceItems(&places_);
    return place;
  }

  CPlaceItems places_;
};

}  // namespace vorbel::test
