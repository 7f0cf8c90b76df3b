// The modeless find dialog: set up from FINDREPLACE, reporting through the
// registered message with the flags ticked, and its closing.
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/FindDialog.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/DialogInputPanel.h"
#include "tests/platform/TapSupport.h"
#include "tests/platform/WindowTestSupport.h"
#include "tests/support/Picture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vorbel::test;

struct Report {
  DWORD flags;
  std::u16string text;
};

class FindDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    platform::controls::RegisterControlClasses();
    findMessage_ = RegisterWindowMessage(u"commdlg_FindReplace");
    owner_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                             [this](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
                               if (msg != findMessage_) return false;
                               auto* fr = reinterpret_cast<FINDREPLACE*>(l);
                               reports_.push_back({fr->Flags, fr->lpstrFindWhat});
                               if ((fr->Flags & FR_FINDNEXT) && selectOnFind_) selectOnFind_();
                               return true;
                             });
    std::copy_n(u"milk", 5, text_);
    fr_.lStructSize = sizeof(fr_);
    fr_.hwndOwner = owner_;
    fr_.lpstrFindWhat = text_;
    fr_.wFindWhatLen = 256;
  }
  void TearDown() override {
    DestroyWindow(owner_);
    PumpMessages();
    platform::shell::ResetInputPanel();  // a raised panel's window would stay above the next test's windows
  }
  bool Checked(int id) const { return SendMessage(GetDlgItem(dialog_, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Shown(int id) const { return IsWindowVisible(GetDlgItem(dialog_, id)) != FALSE; }

  UINT findMessage_ = 0;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  TCHAR text_[256] = {};
  FINDREPLACE fr_{};
  std::vector<Report> reports_;
  std::function<void()> selectOnFind_;  // what the owner does with a find
};

TEST_F(FindDialogTest, TheProgramsFlagsHideUpDownAndWholeWord) {
  fr_.Flags = 0x15001 | FR_MATCHCASE;
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  TCHAR shown[64] = {};
  GetWindowText(GetDlgItem(dialog_, 0x480), shown, 64);
  EXPECT_EQ(std::u16string(shown), u"milk");
  EXPECT_FALSE(Shown(kFindWholeWordId));
  EXPECT_FALSE(Shown(kFindUpId));
  EXPECT_FALSE(Shown(kFindDownId));
  EXPECT_TRUE(Shown(kFindMatchCaseId));
  EXPECT_TRUE(Checked(kFindMatchCaseId));

  SetWindowText(GetDlgItem(dialog_, 0x480), u"bread");
  TapControl(dialog_, kFindMatchCaseId);  // off again
  TapControl(dialog_, IDOK);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].flags & (FR_FINDNEXT | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD | FR_DIALOGTERM),
            FR_FINDNEXT | FR_DOWN);
  EXPECT_EQ(reports_[0].text, u"bread");
  EXPECT_EQ(std::u16string(text_), u"bread");

  SendMessage(dialog_, WM_CLOSE, 0, 0);  // how a page closes it
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(reports_[1].flags & FR_DIALOGTERM);
  EXPECT_FALSE(reports_[1].flags & FR_FINDNEXT);
  EXPECT_FALSE(IsWindow(dialog_));
}

TEST_F(FindDialogTest, WholeWordMatchCaseAndUpAreReported) {
  fr_.Flags = FR_DOWN | FR_WHOLEWORD;
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  EXPECT_TRUE(Checked(kFindWholeWordId));
  EXPECT_TRUE(Checked(kFindDownId));
  TapControl(dialog_, kFindMatchCaseId);
  TapControl(dialog_, kFindUpId);
  TapControl(dialog_, IDOK);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].flags & (FR_FINDNEXT | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD), FR_FINDNEXT | FR_MATCHCASE | FR_WHOLEWORD);
  TapControl(dialog_, IDCANCEL);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(reports_[1].flags & FR_DIALOGTERM);
}

// On every screen the dialog lies on the screen above the menu bar with all
// its controls inside it, whatever its flags show.
TEST_F(FindDialogTest, TheDialogAndAllItsControlsFitEveryScreen) {
  struct Screen {
    int width, height;
  };
  for (const Screen screen : {Screen{480, 640}, Screen{240, 320}, Screen{320, 240}, Screen{640, 480}}) {
    for (const DWORD flags : {DWORD{0x15001}, DWORD{FR_DOWN}}) {
      SCOPED_TRACE(::testing::Message() << screen.width << "x" << screen.height << ", flags " << flags);
      platform::gdi::SetScreenMode(screen.width, screen.height);
      fr_.Flags = flags;
      dialog_ = FindText(&fr_);
      ASSERT_NE(dialog_, nullptr);
      PumpMessages();
      RECT window{}, client{};
      GetWindowRect(dialog_, &window);
      GetClientRect(dialog_, &client);
      EXPECT_GE(window.left, 0);
      EXPECT_GE(window.top, 0);
      EXPECT_LE(window.right, screen.width);
      EXPECT_LE(window.bottom, screen.height - GetSystemMetrics(SM_CYMENU)) << "the menu bar stays free";
      for (HWND c = GetWindow(dialog_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        RECT rc{};
        GetWindowRect(c, &rc);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rc), 2);
        EXPECT_GE(rc.left, 0) << GetDlgCtrlID(c);
        EXPECT_GE(rc.top, 0) << GetDlgCtrlID(c);
        EXPECT_LE(rc.right, client.right) << GetDlgCtrlID(c);
        EXPECT_LE(rc.bottom, client.bottom) << GetDlgCtrlID(c);
        for (HWND o = GetWindow(c, GW_HWNDNEXT); o; o = GetWindow(o, GW_HWNDNEXT)) {
          RECT other{}, overlap{};
          GetWindowRect(o, &other);
          MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&other), 2);
          if (IsWindowVisible(o)) EXPECT_FALSE(IntersectRect(&overlap, &rc, &other)) << GetDlgCtrlID(c) << " " << GetDlgCtrlID(o);
        }
      }
      DestroyWindow(dialog_);
      PumpMessages();
    }
  }
  platform::gdi::ResetScreen();
}

// After a find the dialog keeps clear of the row it found: the owner selects
// a row of its tree under the dialog, and the dialog goes to the top; a row
// found up there sends it back down.
TEST_F(FindDialogTest, TheDialogKeepsClearOfTheRowItFound) {
  platform::controls::RegisterControlClasses();
  HWND tree = CreateWindowEx(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 480, 600, owner_, nullptr,
                             nullptr, nullptr);
  std::vector<HTREEITEM> rows;
  for (int i = 0; i < 40; ++i) {
    TVINSERTSTRUCT ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPTSTR>(u"milk");
    rows.push_back(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins))));
  }
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  RECT shown{};
  GetWindowRect(dialog_, &shown);
  // The row the owner will find: the one under the middle of the dialog.
  HTREEITEM found = nullptr;
  for (HTREEITEM row : rows) {
    RECT rc{};
    *reinterpret_cast<HTREEITEM*>(&rc) = row;
    SendMessage(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    if (rc.top <= (shown.top + shown.bottom) / 2 && rc.bottom > (shown.top + shown.bottom) / 2) found = row;
  }
  ASSERT_NE(found, nullptr);
  selectOnFind_ = [&] {
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found));
    SetFocus(tree);
  };
  TapControl(dialog_, IDOK);
  ASSERT_EQ(reports_.size(), 1u);
  RECT row{}, now{}, overlap{};
  *reinterpret_cast<HTREEITEM*>(&row) = found;
  SendMessage(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row));
  MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&row), 2);
  GetWindowRect(dialog_, &now);
  EXPECT_FALSE(IntersectRect(&overlap, &now, &row)) << "the found row shows";
  EXPECT_EQ(now.top, 0);

  found = rows[1];
  TapControl(dialog_, IDOK);
  GetWindowRect(dialog_, &now);
  EXPECT_EQ(now.bottom, shown.bottom) << "back at the bottom, clear of a row at the top";
  DestroyWindow(dialog_);
}

// Whether the dialog lies above the top of the input panel (or of the menu
// bar when the panel is down), and every shown control lies inside it.
::testing::AssertionResult LiesAboveThePanel(HWND dialog) {
  SIPINFO info{};
  info.cbSize = sizeof(info);
  SipGetInfo(&info);
  const int bottom = platform::shell::IsSipShown() ? static_cast<int>(info.rcSipRect.top)
                                                   : platform::gdi::CurrentScreen().height - GetSystemMetrics(SM_CYMENU);
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  if (window.bottom != bottom) return ::testing::AssertionFailure() << "the dialog ends at " << window.bottom << ", not " << bottom;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT rc{};
    GetWindowRect(c, &rc);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    if (IsWindowVisible(c) && (rc.top < 0 || rc.bottom > client.bottom))
      return ::testing::AssertionFailure() << "control " << GetDlgCtrlID(c) << " is cut off";
  }
  return ::testing::AssertionSuccess();
}

// The dialog opens above the menu bar with the last text selected. A tap
// into the text raises the input panel, and the dialog moves above it with
// every control whole; the panel button on the dialog's own bar lowers
// the panel and raises it again, the text keeping the focus. Closing the
// dialog puts the panel down.
TEST_F(FindDialogTest, ATapIntoTheTextRaisesThePanelAndTheBarsButtonLowersAndRaisesIt) {
  for (const ScreenSize screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    SCOPED_TRACE(size);
    platform::gdi::SetScreenMode(screen.width, screen.height);
    fr_.Flags = FR_DOWN;
    dialog_ = FindText(&fr_);
    ASSERT_NE(dialog_, nullptr);
    PumpMessages();
    HWND text = GetDlgItem(dialog_, kFindTextId);
    HWND button = platform::shell::BarSipButton(GetDlgItem(dialog_, AFX_IDW_TOOLBAR));
    ASSERT_NE(button, nullptr) << "the dialog's bar carries the panel button";
    EXPECT_FALSE(platform::shell::IsSipShown()) << "the dialog opens without the panel";
    EXPECT_TRUE(LiesAboveThePanel(dialog_));
    EXPECT_TRUE(ScreenMatchesPicture("platform/find_dialog_" + size + ".png"));  // the last text selected

    TapControl(dialog_, kFindTextId);
    EXPECT_TRUE(PumpUntil("the dialog above the raised panel",
                          [&] { return platform::shell::IsSipShown() && LiesAboveThePanel(dialog_); }));
    EXPECT_TRUE(ScreenMatchesPicture("platform/find_dialog_panel_up_" + size + ".png"));
    TapAt(button, RECT{0, 0, 4, 4});
    EXPECT_TRUE(PumpUntil("the dialog back on the menu bar",
                          [&] { return !platform::shell::IsSipShown() && LiesAboveThePanel(dialog_); }));
    TapAt(button, RECT{0, 0, 4, 4});
    EXPECT_TRUE(PumpUntil("the panel up again", [&] { return platform::shell::IsSipShown() && LiesAboveThePanel(dialog_); }));
    EXPECT_EQ(GetFocus(), text) << "the button takes no focus";

    SendMessage(dialog_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(platform::shell::IsSipShown()) << "the panel went with the dialog";
    PumpMessages();
  }
  platform::gdi::ResetScreen();
}

namespace {

// A window's state that counts its ends.
class CCountedState : public platform::gui::WindowState {
 public:
  explicit CCountedState(int& ends) : ends_(ends) {}
  ~CCountedState() override { ++ends_; }

 private:
  int& ends_;
};

WNDPROC ProcOf(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC)); }

WNDPROC EditClassProc() {
  WNDCLASS wc{};
  return GetClassInfo(nullptr, u"EDIT", &wc) ? wc.lpfnWndProc : nullptr;
}

}  // namespace

// What the panel keeps for a dialog's text fields (their procedures, so that
// a tap raises it) is each field's own window state, beside its control's:
// it goes with the field's window, also when the thread that made the dialog
// ends without destroying it. A dialog whose class keeps a state of its own
// keeps it, and its fields raise the panel all the same.
TEST_F(FindDialogTest, WhatThePanelKeepsForTheTextFieldsGoesWithTheirWindows) {
  using platform::gui::GetWindowState;
  const void* key = platform::shell::TapFieldKey();
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  HWND text = GetDlgItem(dialog_, kFindTextId);
  EXPECT_NE(GetWindowState(text, key), nullptr) << "kept apart from the field";
  EXPECT_NE(GetWindowState(text), nullptr) << "the control's own state beside it";
  EXPECT_NE(ProcOf(text), EditClassProc()) << "the text is watched for taps";
  SendMessage(dialog_, WM_CLOSE, 0, 0);
  PumpMessages();

  HWND left = nullptr, leftText = nullptr;
  bool leftKept = false;
  std::thread([&] {
    FINDREPLACE fr = fr_;
    fr.hwndOwner = MakeTopLevel();
    left = FindText(&fr);
    leftText = left != nullptr ? GetDlgItem(left, kFindTextId) : nullptr;
    leftKept = leftText != nullptr && GetWindowState(leftText, key) != nullptr;
  }).join();
  EXPECT_TRUE(leftKept) << "the field of the dialog made on the thread kept its record";
  EXPECT_FALSE(IsWindow(leftText)) << "and went, with its record, when the thread ended";
  EXPECT_FALSE(IsWindow(left));

  int ends = 0;
  HWND own = MakeTopLevel();
  HWND field = CreateWindow(u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, own, nullptr, nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(platform::gui::SetWindowState(own, std::make_unique<CCountedState>(ends)));
  platform::gui::WindowState* state = GetWindowState(own);
  EXPECT_NE(platform::shell::GiveDialogInputPanel(own), nullptr) << "the bar";
  EXPECT_EQ(GetWindowState(own), state);
  EXPECT_EQ(ends, 0) << "its own state stays";
  EXPECT_NE(GetWindowState(field, key), nullptr);
  EXPECT_NE(ProcOf(field), EditClassProc()) << "its field watched for taps all the same";
  SendMessage(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessage(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(platform::shell::IsSipShown()) << "a tap on the field raises the panel";
  DestroyWindow(own);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(platform::shell::IsSipShown()) << "it went down with the dialog";
  platform::shell::ResetInputPanel();
}

TEST_F(FindDialogTest, NothingIsReportedForAnEmptyTextAndBadRecordsAreRefused) {
  text_[0] = 0;
  dialog_ = FindText(&fr_);
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
  TapControl(dialog_, IDOK);
  EXPECT_TRUE(reports_.empty());
  DestroyWindow(dialog_);

  FINDREPLACE bad = fr_;
  bad.hwndOwner = nullptr;
  EXPECT_EQ(FindText(&bad), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  bad = fr_;
  bad.wFindWhatLen = 0;
  EXPECT_EQ(FindText(&bad), nullptr);
}

}  // namespace
