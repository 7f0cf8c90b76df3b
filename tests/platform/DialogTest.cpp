#include "platform/gui/Activation.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/fixtures/platform/framework_dialogs.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "tests/platform/FrameworkTestControls.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace vorbel::test;

// The task editor of the tests: a name, a done flag and a count, with a
// script that plays the user once the dialog is up.
class CEditDialog : public CDialog {
 public:
  CEditDialog() : CDialog(IDD_FW_EDIT) { RegisterFrameworkTestControls(); }

  CString m_strName = u"Milk";
  int m_bDone = 0;
  int m_nCount = 3;
  int m_nMaxName = 100;
  std::function<void(CEditDialog&)> m_script;
  int m_focusAtCancel = 0;  // id of the control with the focus

  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_FW_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, m_nMaxName);
    DDX_Check(pDX, IDC_FW_DONE, m_bDone);
    DDX_Text(pDX, IDC_FW_COUNT, m_nCount);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_script) m_script(*this);
    return TRUE;
  }
  void OnCancel() override {
    m_focusAtCancel = ::GetDlgCtrlID(::GetFocus());
    CDialog::OnCancel();
  }
};

TEST(DialogTest, ModalDialogShowsTheMembersAndOkDeliversWhatTheUserChanged) {
  CEditDialog dlg;
  CString shownName;
  dlg.m_script = [&](CEditDialog& d) {
    d.GetDlgItemText(IDC_FW_NAME, shownName);
    PostText(d.Item(IDC_FW_NAME), u" and eggs");
    PostTap(d.Item(IDC_FW_DONE));
    PostKey(d.Item(IDC_FW_NAME), VK_TAB);  // focus goes on through the tab order
    ::PostMessage(d.Item(IDC_FW_COUNT), WM_CHAR, VK_BACK, 0);
    PostText(d.Item(IDC_FW_COUNT), u"42");
    PostKey(d.Item(IDC_FW_COUNT), VK_RETURN);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(CString(u"Milk"), shownName);
  EXPECT_EQ(CString(u"Milk and eggs"), dlg.m_strName);
  EXPECT_EQ(1, dlg.m_bDone);
  EXPECT_EQ(42, dlg.m_nCount);
  EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST(DialogTest, EveryWayOfCancellingDeliversNothing) {
  const std::function<void(CEditDialog&)> cancels[] = {
      [](CEditDialog& d) { PostKey(d.Item(IDC_FW_NAME), VK_ESCAPE); },
      [](CEditDialog& d) { PostTap(d.Item(IDCANCEL)); },
      [](CEditDialog& d) { ::PostMessage(d.m_hWnd, WM_CLOSE, 0, 0); },
  };
  for (const auto& cancel : cancels) {
    CEditDialog dlg;
    dlg.m_script = [&](CEditDialog& d) {
      PostText(d.Item(IDC_FW_NAME), u"xyz");
      PostTap(d.Item(IDC_FW_DONE));
      cancel(d);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CString(u"Milk"), dlg.m_strName);
    EXPECT_EQ(0, dlg.m_bDone);
  }
}

TEST(DialogTest, TappingOkOrTheDefaultButtonEndsWithIdOk) {
  CEditDialog dlg;
  dlg.m_script = [](CEditDialog& d) { PostTap(d.Item(IDOK)); };
  EXPECT_EQ(dlg.DoModal(), IDOK);

  // Enter on a push button presses that button; elsewhere the default one.
  CEditDialog other;
  other.m_script = [&](CEditDialog& d) {
    d.SetDefID(IDC_FW_ACTION);
    EXPECT_EQ(MAKELONG(IDC_FW_ACTION, DC_HASDEFID), (LONG)d.GetDefID());
    PostKey(d.Item(IDC_FW_NAME), VK_RETURN);  // presses the action button: no end
    PostKey(d.Item(IDCANCEL), VK_RETURN);
  };
  EXPECT_EQ(other.DoModal(), IDCANCEL);
}

TEST(DialogTest, ACaptionedDialogFillsTheScreenAndItsDoneButtonEndsItWithIdOk) {
  // The title strip shows the caption and "ok" at its right; a tap there
  // (screen input, as the desktop host posts it) is IDOK.
  CEditDialog dlg;
  RECT window{}, client{};
  bool done = false;
  dlg.m_script = [&](CEditDialog& d) {
    ::GetWindowRect(d.m_hWnd, &window);
    ::GetClientRect(d.m_hWnd, &client);
    done = platform::gui::HasDoneButton(d.m_hWnd);
    ::ShowWindow(d.m_hWnd, SW_SHOW);  // input finds shown windows only
    POINT ok{window.right - platform::gdi::ScalePixels(10), window.top + platform::gui::TitleStripHeight() / 2};
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, ok, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, ok, 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(done);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(window.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(client.bottom, window.bottom - platform::gui::TitleStripHeight());

  // A dialog that must be answered keeps the button off; the strip is only a title then.
  CEditDialog answer;
  answer.m_script = [&](CEditDialog& d) {
    d.ModifyStyle(0, WS_NONAVDONEBUTTON);
    done = platform::gui::HasDoneButton(d.m_hWnd);
    ::GetWindowRect(d.m_hWnd, &window);
    ::ShowWindow(d.m_hWnd, SW_SHOW);
    POINT ok{window.right - platform::gdi::ScalePixels(10), window.top + platform::gui::TitleStripHeight() / 2};
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, ok, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, ok, 0);
    PostTap(d.Item(IDCANCEL));
  };
  EXPECT_EQ(answer.DoModal(), IDCANCEL);
  EXPECT_FALSE(done);
}

// A full-screen window holding a "File" button (kOwnerButton, at 100,300
// 200x40) whose clicks it notes, and a dialog it owns.
constexpr int kOwnerButton = 77;
HWND MakeOwnerWithButton(std::vector<int>& clicks) {
  HWND main = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                              [&clicks](HWND, UINT msg, WPARAM w, LPARAM, LRESULT*) {
                                if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) clicks.push_back(LOWORD(w));
                                return false;
                              });
  platform::controls::RegisterControlClasses();
  CreateWindowEx(0, u"BUTTON", u"File", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 300, 200, 40, main,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOwnerButton)), nullptr, nullptr);
  return main;
}
struct COwnedEditDialog : CEditDialog {
  explicit COwnedEditDialog(CWnd* owner) { m_pParentWnd = owner; }
};

// Escape closes a dialog, and the tap that came right after it (before the
// dialog was gone) goes where it lands: to the window under the dialog, once.
TEST(DialogTest, ATapRightAfterTheKeyThatClosesADialogGoesToTheWindowUnderIt) {
  std::vector<int> clicks;
  HWND main = MakeOwnerWithButton(clicks);
  HWND under = ::GetDlgItem(main, kOwnerButton);
  COwnedEditDialog dlg(CWnd::FromHandle(main));
  dlg.m_script = [&](CEditDialog& d) {
    ::ShowWindow(d.m_hWnd, SW_SHOW);  // as the modal loop shows it
    ::SetFocus(d.Item(IDC_FW_NAME));
    POINT at{200, 320};
    ASSERT_NE(::WindowFromPoint(at), under) << "the dialog covers the button";
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, at, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, at, 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  PumpMessages();
  EXPECT_EQ(clicks, std::vector<int>{77});
  DestroyWindow(main);
  PumpMessages();
}

// A tap made once a dialog has ended (hidden at once) but before its loop has
// returned and enabled its owner again lands on the held owner: it waits and
// goes to the window under it once the owner takes input, once.
TEST(DialogTest, ATapWhileAnEndedDialogStillHoldsItsOwnerGoesToTheOwnerOnceItIsFree) {
  std::vector<int> clicks;
  HWND main = MakeOwnerWithButton(clicks);
  COwnedEditDialog dlg(CWnd::FromHandle(main));
  bool held = false;
  dlg.m_script = [&](CEditDialog& d) {
    ::ShowWindow(d.m_hWnd, SW_SHOW);  // as the modal loop shows it
    d.EndDialog(IDCANCEL);
    held = !::IsWindowVisible(d.m_hWnd) && !::IsWindowEnabled(main);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, POINT{200, 320}, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, POINT{200, 320}, 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(held) << "the ended dialog is hidden and its owner held until its loop returns";
  PumpMessages();
  EXPECT_EQ(clicks, std::vector<int>{77});
  DestroyWindow(main);
  PumpMessages();
}

TEST(DialogTest, ADialogFromATemplateLargerThanTheScreenIsKeptOnIt) {
  // A template of 1000 x 800 units at (300, 300), shown as it is (not the framework's full-screen dialog).
  platform::rc::DialogTemplate big{};
  big.style = WS_POPUP | WS_CAPTION;
  big.x = 300;
  big.y = 300;
  big.cx = 1000;
  big.cy = 800;
  big.caption = u"Big";
  big.class_name = u"";
  big.face = u"";
  HWND h = CreateDialogIndirectParam(nullptr, &big, nullptr, nullptr, 0);
  ASSERT_NE(h, nullptr);
  RECT r{};
  ::GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  DestroyWindow(h);
}

TEST(DialogTest, AFailedCheckKeepsTheDialogOpenWithTheFocusOnTheControl) {
  CEditDialog dlg;
  dlg.m_nMaxName = 6;
  LONG_PTR limit = 0;
  dlg.m_script = [&](CEditDialog& d) {
    limit = ::GetWindowLong(d.Item(IDC_FW_NAME), kLimitSlot);
    PostText(d.Item(IDC_FW_NAME), u" and bread");
    PostKey(d.Item(IDC_FW_COUNT), VK_RETURN);  // refused: the name is too long
    PostKey(d.Item(IDC_FW_COUNT), VK_ESCAPE);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(6, limit);
  EXPECT_EQ(IDC_FW_NAME, dlg.m_focusAtCancel);
}

// Whichever EndDialog ends it, the member or the window function (as code
// that holds only the window does), the modal loop answers its value.
TEST(DialogTest, DoModalAnswersTheValueEitherEndDialogGives) {
  for (const bool byHandle : {false, true}) {
    CEditDialog dlg;
    dlg.m_script = [byHandle](CEditDialog& d) {
      if (byHandle)
        ::EndDialog(d.m_hWnd, 42);
      else
        d.EndDialog(42);
    };
    EXPECT_EQ(dlg.DoModal(), 42) << (byHandle ? "::EndDialog" : "CDialog::EndDialog");
  }
}

TEST(DialogTest, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
  CEditDialog dlg;
  RECT count{}, units{7, 40, 47, 52};
  dlg.m_script = [&](CEditDialog& d) {
    ::GetWindowRect(d.Item(IDC_FW_COUNT), &count);
    ::ScreenToClient(d.m_hWnd, (LPPOINT)&count.left);
    ::ScreenToClient(d.m_hWnd, (LPPOINT)&count.right);
    d.MapDialogRect(&units);
    EXPECT_NE(nullptr, (void*)d.SendMessage(WM_GETFONT));
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(units.left, count.left);
  EXPECT_EQ(units.top, count.top);
  EXPECT_EQ(units.right, count.right);
  EXPECT_EQ(units.bottom, count.bottom);
  EXPECT_GT(units.right - units.left, 40);  // a unit is more than a pixel wide
  LONG base = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(base), 2);
  EXPECT_GT(HIWORD(base), 6);
}

TEST(DialogTest, TabWalksTheTabStopsInOrderSkippingDisabledOnesAndWraps) {
  CEditDialog dlg;
  std::vector<HWND> order, expected;
  dlg.m_script = [&](CEditDialog& d) {
    ::EnableWindow(d.Item(IDC_FW_COUNT), FALSE);
    HWND h = d.Item(IDC_FW_NAME);
    for (int i = 0; i < 5; ++i) order.push_back(h = ::GetNextDlgTabItem(d.m_hWnd, h, FALSE));
    expected = {d.Item(IDC_FW_DONE), d.Item(IDC_FW_ACTION), d.Item(IDOK), d.Item(IDCANCEL), d.Item(IDC_FW_NAME)};
    EXPECT_EQ(d.Item(IDCANCEL), ::GetNextDlgTabItem(d.m_hWnd, d.Item(IDC_FW_NAME), TRUE));
    PostKey(d.Item(IDC_FW_NAME), VK_ESCAPE);
  };
  dlg.DoModal();
  EXPECT_EQ(expected, order);
  EXPECT_EQ(IDC_FW_NAME, dlg.m_focusAtCancel);  // OnInitDialog TRUE: the first tab stop
}

TEST(DialogTest, AMissingTemplateOrControlClassFailsCleanly) {
  CDialog missing(0x7FFF);
  EXPECT_EQ(-1, missing.DoModal());
  CDialog modeless;
  EXPECT_FALSE(modeless.Create(0x7FFF, nullptr));
  EXPECT_EQ(nullptr, modeless.m_hWnd);
}

// A page: a child dialog inside another dialog, with its control bound to a
// wrapper object.
class CPage : public CDialog {
 public:
  CWnd m_edit;
  CString m_strText = u"page";

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_FW_PAGE_TEXT, m_edit);
    DDX_Text(pDX, IDC_FW_PAGE_TEXT, m_strText);
  }
};

class CHostDialog : public CDialog {
 public:
  CHostDialog() : CDialog(IDD_FW_HOST) { RegisterFrameworkTestControls(); }
  CPage m_page;
  std::function<void(CHostDialog&)> m_script;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_page.Create(IDD_FW_PAGE, this);
    m_page.ShowWindow(SW_SHOW);
    if (m_script) m_script(*this);
    return TRUE;
  }
  void OnOK() override {
    m_page.UpdateData(TRUE);
    CDialog::OnOK();
  }
};

TEST(DialogTest, AChildDialogIsAPageOfItsHostWithBoundControls) {
  CHostDialog host;
  host.m_script = [](CHostDialog& h) {
    ASSERT_NE(nullptr, h.m_page.m_hWnd);
    EXPECT_EQ(h.m_hWnd, ::GetParent(h.m_page.m_hWnd));
    EXPECT_EQ(&h.m_page.m_edit, CWnd::FromHandlePermanent(h.m_page.GetDlgItem(IDC_FW_PAGE_TEXT)->m_hWnd));
    // The page's edit is in the host's tab order, and the host takes Enter.
    HWND edit = h.m_page.m_edit.m_hWnd;
    EXPECT_EQ(edit, ::GetNextDlgTabItem(h.m_hWnd, h.GetDlgItem(IDOK)->m_hWnd, FALSE));
    PostText(edit, u"!");
    PostKey(edit, VK_RETURN);
  };
  EXPECT_EQ(IDOK, host.DoModal());
  EXPECT_EQ(CString(u"page!"), host.m_page.m_strText);
  EXPECT_EQ(nullptr, host.m_page.m_hWnd);  // went with its host
}

// Pages held by a control, as a tab strip holds its panels: the strip, then
// the shown page's fields, in the host's tab order; Tab into an edit field
// selects its text, so that typing replaces it.
class CTabHostDialog : public CDialog {
 public:
  CTabHostDialog() : CDialog(IDD_FW_HOST) { RegisterFrameworkTestControls(); }
  CPage m_page;
  HWND m_tabs = nullptr;
  HWND m_field = nullptr;
  std::function<void(CTabHostDialog&)> m_script;
  int m_focusAtCancel = 0;
  DWORD m_selectionAtCancel = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_tabs = ::CreateWindowEx(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 200, 100, m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(90)), nullptr, nullptr);
    m_page.Create(IDD_FW_PAGE, CWnd::FromHandle(m_tabs));
    m_page.ShowWindow(SW_SHOW);
    m_field = ::CreateWindowEx(0, u"EDIT", u"Milk", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 40, 100, 24, m_page.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(91)), nullptr, nullptr);
    if (m_script) m_script(*this);
    return TRUE;
  }
  void OnCancel() override {
    m_focusAtCancel = ::GetDlgCtrlID(::GetFocus());
    m_selectionAtCancel = static_cast<DWORD>(::SendMessage(::GetFocus(), EM_GETSEL, 0, 0));
    CDialog::OnCancel();
  }
};

TEST(DialogTest, APageHeldByATabStripFollowsItInTheTabOrderAndTabSelectsAFieldsText) {
  CTabHostDialog dlg;
  std::vector<HWND> order, expected, back;
  dlg.m_script = [&](CTabHostDialog& d) {
    HWND pageText = d.m_page.GetDlgItem(IDC_FW_PAGE_TEXT)->m_hWnd;
    HWND h = d.GetDlgItem(IDOK)->m_hWnd;
    for (int i = 0; i < 4; ++i) order.push_back(h = ::GetNextDlgTabItem(d.m_hWnd, h, FALSE));
    expected = {d.m_tabs, pageText, d.m_field, d.GetDlgItem(IDC_FW_NAME)->m_hWnd};
    for (HWND from : {d.m_field, pageText}) back.push_back(::GetNextDlgTabItem(d.m_hWnd, from, TRUE));
    ::PostMessage(d.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pageText), TRUE);
    PostKey(pageText, VK_TAB);
    PostKey(d.m_field, VK_ESCAPE);
  };
  dlg.DoModal();
  EXPECT_EQ(expected, order);
  EXPECT_EQ(back, (std::vector<HWND>{expected[1], expected[0]}));
  EXPECT_EQ(dlg.m_focusAtCancel, 91);
  EXPECT_EQ(dlg.m_selectionAtCancel, static_cast<DWORD>(MAKELONG(0, 4)));  // "Milk" selected
}

TEST(DialogTest, AModelessDialogRunsInTheCallersLoop) {
  RegisterFrameworkTestControls();
  CEditDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_FW_EDIT));
  EXPECT_FALSE(dlg.IsWindowVisible());  // the template has no WS_VISIBLE
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(CString(u"Milk"), [&] {
    CString s;
    dlg.GetDlgItemText(IDC_FW_NAME, s);
    return s;
  }());
  MSG msg{};
  msg.hwnd = dlg.Item(IDC_FW_NAME);
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(dlg.PreTranslateMessage(&msg));
  INT_PTR result = 0;
  EXPECT_TRUE(platform::gui::IsDialogEnded(dlg.m_hWnd, &result));
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_FALSE(dlg.IsWindowVisible());
  dlg.DestroyWindow();
}

// Colours of a dialog's controls come from its OnCtlColor.
class CColorDialog : public CEditDialog {
 public:
  UINT m_nKind = 99;
  HWND m_hCtl = nullptr;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    m_nKind = nCtlColor;
    m_hCtl = pWnd ? pWnd->m_hWnd : nullptr;
    EXPECT_NE(nullptr, pDC);
    return (HBRUSH)(UINT_PTR)0x1234;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColorDialog, CEditDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(DialogTest, ControlColoursComeFromTheDialogsOnCtlColor) {
  CColorDialog dlg;
  LRESULT brush = 0;
  dlg.m_script = [&](CEditDialog& d) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    brush = ::SendMessage(d.m_hWnd, WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)d.Item(IDC_FW_NAME));
    ::DeleteDC(dc);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(0x1234, brush);
  EXPECT_EQ(CTLCOLOR_EDIT, dlg.m_nKind);
  EXPECT_NE(nullptr, dlg.m_hCtl);
}

}  // namespace
