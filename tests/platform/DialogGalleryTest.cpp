// A dialog from a resource script with every basic control, run modal on
// the offscreen screen and used through the screen's input as a person
// would: taps at points of the screen and keys to the focus. The picture
// of the filled-in dialog is tests/fixtures/platform/dialog-gallery.png;
// set VORBEL_UPDATE_FIXTURES=1 to rewrite it.
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Input.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/Button.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "platform/gui/controls/DropCalendar.h"
#include "platform/gui/controls/ProgressCtrl.h"
#include "platform/gui/controls/ScrollBar.h"
#include "platform/gui/controls/SliderCtrl.h"
#include "platform/gui/controls/SpinButtonCtrl.h"
#include "platform/gui/controls/TabCtrl.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/fixtures/platform/dialog_gallery.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr UINT kNextStep = WM_APP + 1;

// The screen point of a point in a window's client area (its centre by default).
POINT ScreenPoint(HWND h, int x = -1, int y = -1) {
  RECT rc{};
  GetClientRect(h, &rc);
  POINT pt{x < 0 ? rc.right / 2 : x, y < 0 ? rc.bottom / 2 : y};
  ClientToScreen(h, &pt);
  return pt;
}
void Tap(POINT pt) {
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
}
void Key(UINT vk) {
  platform::gui::PostKeyInput(vk, true);
  platform::gui::PostKeyInput(vk, false);
}
void Type(const char16_t* text) {
  for (; *text; ++text) Key(*text == u' ' ? VK_SPACE : (*text >= u'a' && *text <= u'z') ? *text - u'a' + 'A' : *text);
}
// The drop button at the right end of a date picker.
POINT DropButton(HWND picker) {
  RECT rc{};
  GetClientRect(picker, &rc);
  return ScreenPoint(picker, rc.right - 6);
}
POINT Center(const RECT& rc, HWND h) {
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(h, &pt);
  return pt;
}

// The task dialog: members shown in the controls and read back from them.
class CGalleryDialog : public CDialog {
 public:
  CGalleryDialog() : CDialog(IDD_GALLERY) {}

  CString m_strName = u"Buy milk";
  int m_bHigh = 0;
  int m_bDone = 0;
  int m_nCategory = 0;
  int m_nDay = 0;
  int m_nImportance = 50;
  int m_nCount = 3;
  int m_nProgress = 40;
  int m_nTab = 0;
  int m_nScroll = 0;
  COleDateTime m_due{2026, 12, 12, 0, 0, 0};
  COleDateTime m_time{1899, 12, 30, 14, 15, 0};

  CSliderCtrl m_slider;
  CSpinButtonCtrl m_spin;
  CProgressCtrl m_progress;
  CTabCtrl m_tabs;
  CScrollBar m_scroll;
  CDateTimeCtrl m_duePicker;
  CDateTimeCtrl m_timePicker;
  CComboBox m_category;

  // Each step runs once the previous one's input has been handled.
  std::vector<std::function<void(CGalleryDialog&)>> m_steps;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_G_IMPORTANCE, m_slider);
    DDX_Control(pDX, IDC_G_COUNT_SPIN, m_spin);
    DDX_Control(pDX, IDC_G_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_G_TABS, m_tabs);
    DDX_Control(pDX, IDC_G_SCROLL, m_scroll);
    DDX_Control(pDX, IDC_G_DUE, m_duePicker);
    DDX_Control(pDX, IDC_G_TIME, m_timePicker);
    DDX_Control(pDX, IDC_G_CATEGORY, m_category);
    DDX_Text(pDX, IDC_G_NAME, m_strName);
    DDX_Check(pDX, IDC_G_HIGH, m_bHigh);
    DDX_Check(pDX, IDC_G_DONE, m_bDone);
    DDX_CBIndex(pDX, IDC_G_CATEGORY, m_nCategory);
    DDX_LBIndex(pDX, IDC_G_DAYS, m_nDay);
    DDX_Text(pDX, IDC_G_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 1, 999);
    if (pDX->m_bSaveAndValidate) {
      m_nImportance = m_slider.GetPos();
      m_nProgress = m_progress.GetPos();
      m_nTab = m_tabs.GetCurSel();
      m_nScroll = m_scroll.GetScrollPos();
      m_duePicker.GetTime(m_due);
      m_timePicker.GetTime(m_time);
    } else {
      m_slider.SetPos(m_nImportance);
      m_spin.SetPos(m_nCount);
      m_progress.SetPos(m_nProgress);
      m_tabs.SetCurSel(m_nTab);
      m_scroll.SetScrollPos(m_nScroll);
      m_duePicker.SetTime(m_due);
      m_timePicker.SetTime(m_time);
    }
  }
  BOOL OnInitDialog() override {
    SendDlgItemMessage(IDC_G_IMPORTANCE, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
    SendDlgItemMessage(IDC_G_IMPORTANCE, TBM_SETTICFREQ, 50, 0);
    SendDlgItemMessage(IDC_G_COUNT_SPIN, UDM_SETRANGE, 0, MAKELPARAM(999, 1));
    SendDlgItemMessage(IDC_G_PROGRESS, PBM_SETRANGE32, 0, 100);
    ::SetScrollRange(Item(IDC_G_SCROLL), SB_CTL, 0, 20, FALSE);
    for (const char16_t* name : {u"General", u"Notes", u"Dates"}) {
      TCITEM tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = const_cast<LPTSTR>(name);
      SendDlgItemMessage(IDC_G_TABS, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&tab));
    }
    SendDlgItemMessage(IDC_G_LOW, BM_SETCHECK, BST_CHECKED);
    CDialog::OnInitDialog();
    PostMessage(kNextStep);
    return TRUE;
  }
  LRESULT OnNextStep(WPARAM, LPARAM) {
    if (m_next < m_steps.size()) {
      m_steps[m_next++](*this);
      PostMessage(kNextStep);
    }
    return 0;
  }
  // The scroll bar moves where its owner puts it.
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar != &m_scroll) return;  // the slider reports here too
    int now = m_scroll.GetScrollPos();
    switch (code) {
      case SB_LINERIGHT: now += 1; break;
      case SB_LINELEFT: now -= 1; break;
      case SB_PAGERIGHT: now += 5; break;
      case SB_PAGELEFT: now -= 5; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: now = static_cast<int>(pos); break;
      default: return;
    }
    m_scroll.SetScrollPos(now);
  }
  DECLARE_MESSAGE_MAP()

 private:
  size_t m_next = 0;
};

BEGIN_MESSAGE_MAP(CGalleryDialog, CDialog)
ON_MESSAGE(kNextStep, &CGalleryDialog::OnNextStep)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

class DialogGalleryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::gdi::OffscreenScreen::Start(); }
  platform::ScopedTestLocale locale_{LCID_EN_US};
  // The calendar frames today: the picture keeps it on Sunday 13 December 2026.
  platform::ScopedTestClock clock_{SYSTEMTIME{2026, 12, 0, 13, 10, 0, 0, 0}};
};

// What a person does to every control; the dialog's own buttons come after.
// Input goes to the focus (keys) or the window under the point or holding
// the capture (taps) of the moment it is sent, so whatever depends on an
// earlier tap waits for the next step.
void UseEveryControl(CGalleryDialog& dlg) {
  auto& s = dlg.m_steps;
  s.push_back([](CGalleryDialog& d) {
    HWND name = d.Item(IDC_G_NAME);
    RECT rc{};
    GetClientRect(name, &rc);
    Tap(ScreenPoint(name, rc.right - 4));  // the caret goes after the text
  });
  s.push_back([](CGalleryDialog& d) {
    Type(u" and eggs");
    Tap(ScreenPoint(d.Item(IDC_G_DONE), 8));
    Tap(ScreenPoint(d.Item(IDC_G_HIGH), 8));
    Tap(ScreenPoint(d.Item(IDC_G_CATEGORY)));  // drops the list
  });
  s.push_back([](CGalleryDialog& d) {
    RECT field{};
    GetWindowRect(d.Item(IDC_G_CATEGORY), &field);
    int item = d.m_category.GetItemHeight(0);
    Tap({field.left + 10, field.bottom + item * 2 + item / 2 + 1});  // "Errands"
  });
  s.push_back([](CGalleryDialog& d) {  // the dropped list held the mouse until the pick
    RECT day{};
    SendMessage(d.Item(IDC_G_DAYS), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&day));
    Tap(Center(day, d.Item(IDC_G_DAYS)));  // "Wednesday"
  });
  s.push_back([](CGalleryDialog& d) {
    RECT thumb{}, channel{};
    d.m_slider.GetThumbRect(&thumb);
    d.m_slider.GetChannelRect(&channel);
    HWND slider = d.Item(IDC_G_IMPORTANCE);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, Center(thumb, slider), MK_LBUTTON);
  });
  s.push_back([](CGalleryDialog& d) {  // the slider holds the capture now
    RECT thumb{}, channel{};
    d.m_slider.GetThumbRect(&thumb);
    d.m_slider.GetChannelRect(&channel);
    POINT to = ScreenPoint(d.Item(IDC_G_IMPORTANCE), channel.left + (channel.right - channel.left) * 3 / 4,
                           (thumb.top + thumb.bottom) / 2);
    platform::gui::PostMouseInput(WM_MOUSEMOVE, to, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, to, 0);
  });
  s.push_back([](CGalleryDialog& d) {
    HWND spin = d.Item(IDC_G_COUNT_SPIN);
    Tap(ScreenPoint(spin, -1, 2));  // the up arrow, twice
    Tap(ScreenPoint(spin, -1, 2));
    Tap(ScreenPoint(d.Item(IDC_G_COUNT), 4));
  });
  s.push_back([](CGalleryDialog& d) {
    Key(VK_UP);  // the buddy's arrow key steps the spin
    RECT notes{};
    d.m_tabs.GetItemRect(1, &notes);
    Tap(Center(notes, d.Item(IDC_G_TABS)));
    HWND bar = d.Item(IDC_G_SCROLL);
    RECT rc{};
    GetClientRect(bar, &rc);
    Tap(ScreenPoint(bar, rc.right - 3));  // the right arrow, twice
    Tap(ScreenPoint(bar, rc.right - 3));
    Tap(DropButton(d.Item(IDC_G_DUE)));  // opens the calendar
  });
  s.push_back([](CGalleryDialog& d) {
    HWND calendar = reinterpret_cast<HWND>(SendMessage(d.Item(IDC_G_DUE), DTM_GETMONTHCAL, 0, 0));
    ASSERT_NE(nullptr, calendar);
    EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("platform/dialog-gallery-calendar.png"));
    RECT day{};
    ASSERT_TRUE(SendMessage(calendar, platform::controls::kDropCalendarDayRect, 24, reinterpret_cast<LPARAM>(&day)));
    Tap(Center(day, calendar));
  });
  s.push_back([](CGalleryDialog& d) { Tap(ScreenPoint(d.Item(IDC_G_TIME), 8)); });  // the hour field
  s.push_back([](CGalleryDialog&) { Type(u"930"); });  // 9, then 30 minutes
}

TEST_F(DialogGalleryTest, OkDeliversWhatTheUserDidToEveryControl) {
  CGalleryDialog dlg;
  UseEveryControl(dlg);
  dlg.m_steps.push_back([](CGalleryDialog&) { EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("platform/dialog-gallery.png")); });
  dlg.m_steps.push_back([](CGalleryDialog& d) { Tap(ScreenPoint(d.Item(IDOK))); });
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(CString(u"Buy milk and eggs"), dlg.m_strName);
  EXPECT_EQ(1, dlg.m_bDone);
  EXPECT_EQ(1, dlg.m_bHigh);
  EXPECT_EQ(2, dlg.m_nCategory);
  EXPECT_EQ(2, dlg.m_nDay);
  EXPECT_NEAR(150, dlg.m_nImportance, 2);  // three quarters along, as near as a finger gets
  EXPECT_EQ(6, dlg.m_nCount);
  EXPECT_EQ(40, dlg.m_nProgress);
  EXPECT_EQ(1, dlg.m_nTab);
  EXPECT_EQ(2, dlg.m_nScroll);
  EXPECT_EQ(COleDateTime(2026, 12, 24, 0, 0, 0), dlg.m_due);
  EXPECT_EQ(21, dlg.m_time.GetHour());
  EXPECT_EQ(30, dlg.m_time.GetMinute());
}

TEST_F(DialogGalleryTest, CancelDeliversNothing) {
  CGalleryDialog dlg;
  UseEveryControl(dlg);
  HWND calendar = nullptr;
  dlg.m_steps.push_back([](CGalleryDialog& d) { Tap(DropButton(d.Item(IDC_G_DUE))); });
  dlg.m_steps.push_back([&](CGalleryDialog& d) {
    calendar = reinterpret_cast<HWND>(SendMessage(d.Item(IDC_G_DUE), DTM_GETMONTHCAL, 0, 0));
    Key(VK_ESCAPE);  // closes the calendar, not the dialog
  });
  dlg.m_steps.push_back([&](CGalleryDialog& d) {
    EXPECT_TRUE(IsWindow(calendar) && !IsWindowVisible(calendar));
    EXPECT_TRUE(d.IsWindowVisible());
    Tap(ScreenPoint(d.Item(IDCANCEL)));
  });
  ASSERT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(CString(u"Buy milk"), dlg.m_strName);
  EXPECT_EQ(0, dlg.m_bDone);
  EXPECT_EQ(0, dlg.m_bHigh);
  EXPECT_EQ(0, dlg.m_nCategory);
  EXPECT_EQ(50, dlg.m_nImportance);
  EXPECT_EQ(3, dlg.m_nCount);
  EXPECT_EQ(0, dlg.m_nTab);
  EXPECT_EQ(COleDateTime(2026, 12, 12, 0, 0, 0), dlg.m_due);
}

TEST_F(DialogGalleryTest, TheNoDateStateComesBackAsANullTime) {
  CGalleryDialog dlg;
  dlg.m_due.SetStatus(COleDateTime::null);
  dlg.m_steps.push_back([](CGalleryDialog& d) {
    SYSTEMTIME st{};
    EXPECT_EQ(GDT_NONE, d.m_duePicker.GetTime(&st));
    Key(VK_RETURN);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(COleDateTime::null, dlg.m_due.GetStatus());
}

// In a fresh process nothing has registered the control classes before the
// dialog is made: the dialog manager does it.
TEST(DialogControlClassesTest, ADialogMakesEveryControlWithoutEarlierSetUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::gdi::OffscreenScreen::Start();
        CDialog dlg;
        bool made = dlg.Create(IDD_GALLERY, nullptr) && ::GetDlgItem(dlg.m_hWnd, IDC_G_DUE) &&
                    ::GetDlgItem(dlg.m_hWnd, IDC_G_COUNT_SPIN) && ::GetDlgItem(dlg.m_hWnd, IDC_G_TABS);
        std::_Exit(made ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
