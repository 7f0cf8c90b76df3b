// The custom date and time dialog: the stored age shown as a duration and a
// date, the two kept in step while the user types or picks, OK storing the
// age in days whichever way it was given, Cancel storing nothing; and its
// pictures.
#include "ui/dialogs/DlgCustomDateTime.h"

#include "platform/shell/Toolbar.h"
#include "resources/include/task_panels.rh"
#include "storage/DatabaseConfig.h"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {
namespace {

// The dialog with its steps, plus ways to read and set the picker and to tap the toolbar as a user
// would.
class CDateSteps : public ui_test::CSteppedDialog<CDateSteps, CDlgCustomDateTime> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  // The picker's date as days with a fraction. The conversion drops anything below a second, which
  // is why the tests compare with a tolerance of 1.0 / 86400.0, one second.
  DATE Picked() const {
    SYSTEMTIME st{};
    ::SendMessage(Item(IDC_CUSTOM_DATE_PICKER), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    DATE date = 0;
    SystemTimeToVariantTime(&st, &date);
    return date;
  }
  void Pick(DATE date) {
    SYSTEMTIME st{};
    VariantTimeToSystemTime(date, &st);
    ::SendMessage(Item(IDC_CUSTOM_DATE_PICKER), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    // Setting the picker by message is not a user's choice, so the notification of a calendar
    // closing is sent to the dialog by hand; this is what makes it take the date over.
    NMHDR closeUp{Item(IDC_CUSTOM_DATE_PICKER), IDC_CUSTOM_DATE_PICKER, DTN_CLOSEUP};
    SendMessage(WM_NOTIFY, IDC_CUSTOM_DATE_PICKER, reinterpret_cast<LPARAM>(&closeUp));
  }
  void TapButton(UINT command) {
    HWND bar = Item(AFX_IDW_TOOLBAR);
    RECT rc{};
    // TB_GETITEMRECT wants a position, not a command, so the command is turned into its index
    // first.
    const int index = static_cast<int>(::SendMessage(bar, TB_COMMANDTOINDEX, command, 0));
    ::SendMessage(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    ui_test::Tap(ui_test::ScreenPoint(bar, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  }
};

class DlgCustomDateTimeTest : public DialogTest {};

TEST_F(DlgCustomDateTimeTest, ShowsTheStoredAgeBothWaysAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    // One day, 4 hours and 15 minutes, about 1.17708 days, so that days, hours and minutes all
    // have to appear in the text.
    Config().SetHideCompletedInterval(1.0 + 4.0 / 24.0 + 15.0 / 1440.0);
    CDateSteps dlg(nullptr);
    std::u16string shown;
    DATE picked = 0;
    // Each starts as the opposite of what is expected, so a step that didn't run would fail the
    // test.
    BOOL durationEnabled = FALSE, dateEnabled = TRUE;
    dlg.m_steps.push_back([&](CDateSteps& d) {
      shown = TextOf(d.Item(IDC_CUSTOM_DURATION));
      picked = d.Picked();
      durationEnabled = ::IsWindowEnabled(d.Item(IDC_CUSTOM_DURATION));
      dateEnabled = ::IsWindowEnabled(d.Item(IDC_CUSTOM_DATE_PICKER));
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("custom_date_" + SizeName(width, height) + ".png", d.m_hWnd);
      d.TapButton(ID_CANCEL_CHANGES);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, std::u16string(CDlgCustomDateTime::AgeText(1.0 + 4.0 / 24.0 + 15.0 / 1440.0)));
    // The date shown is the present moment less the age, not the age itself.
    EXPECT_NEAR(picked, kTestNow - (1.0 + 4.0 / 24.0 + 15.0 / 1440.0), 1.0 / 86400.0);
    // The dialog opens with the duration as the editable side and the date merely following it.
    EXPECT_TRUE(durationEnabled);
    EXPECT_FALSE(dateEnabled);
  }
}

TEST_F(DlgCustomDateTimeTest, ATypedDurationMovesTheDateAndOkStoresIt) {
  Config().SetHideCompletedInterval(0.0);
  CDateSteps dlg(nullptr);
  // Not empty, since an empty text is what the dialog is expected to show.
  std::u16string shown = u"x";
  DATE picked = 0;
  dlg.m_steps.push_back([&](CDateSteps& d) {
    shown = TextOf(d.Item(IDC_CUSTOM_DURATION));
    EXPECT_NEAR(d.Picked(), kTestNow, 1.0 / 86400.0);
    // The focus is then moved out of the field and the queue run before the picker is read, so the
    // typed text has been taken over by then.
    TypeInto(d.Item(IDC_CUSTOM_DURATION), u"2d");
    ::SetFocus(d.Item(IDC_CUSTOM_AGE));
    PumpMessages();
    picked = d.Picked();
    d.TapButton(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, u"");  // an interval of 0 has no words
  EXPECT_NEAR(picked, kTestNow - 2.0, 1.0 / 86400.0);
  // Exact: a typed duration reaches the configuration without the picker's rounding to seconds.
  EXPECT_DOUBLE_EQ(Config().GetHideCompletedInterval(), 2.0);
}

TEST_F(DlgCustomDateTimeTest, APickedDateIsStoredAsItsAgeAndTheFutureIsNow) {
  Config().SetHideCompletedInterval(3.0);
  CDateSteps dlg(nullptr);
  std::u16string future, past;
  DATE afterFuture = 0;
  BOOL durationEnabled = TRUE;
  dlg.m_steps.push_back([&](CDateSteps& d) {
    // Tapping this choice swaps the sides: the duration is disabled and the picker gets the focus.
    TapOn(d.Item(IDC_CUSTOM_DATE));
    durationEnabled = ::IsWindowEnabled(d.Item(IDC_CUSTOM_DURATION));
    EXPECT_EQ(::GetFocus(), d.Item(IDC_CUSTOM_DATE_PICKER));
    // Five days ahead would be an age of -5. The dialog makes it 0 and moves the picker back to
    // now, so both are read before the next date is picked.
    d.Pick(kTestNow + 5.0);
    future = TextOf(d.Item(IDC_CUSTOM_DURATION));
    afterFuture = d.Picked();
    d.Pick(kTestNow - 7.0);
    past = TextOf(d.Item(IDC_CUSTOM_DURATION));
    d.TapButton(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(durationEnabled);
  // An age of 0 reached by picking shows as "0", unlike a stored interval of 0, which leaves the
  // field empty.
  EXPECT_EQ(future, u"0");
  EXPECT_NEAR(afterFuture, kTestNow, 1.0 / 86400.0);
  EXPECT_EQ(past, std::u16string(CDlgCustomDateTime::AgeText(7.0)));
  // Compared to within a second, because this age is worked out from the picker's date.
  EXPECT_NEAR(Config().GetHideCompletedInterval(), 7.0, 1.0 / 86400.0);
}

TEST_F(DlgCustomDateTimeTest, CancelStoresNothing) {
  Config().SetHideCompletedInterval(3.0);
  CDateSteps dlg(nullptr);
  dlg.m_steps.push_back([&](CDateSteps& d) {
    // Cancelled with the focus still in the field, so leaving it on the way to the toolbar mustn't
    // store 9 days either.
    TypeInto(d.Item(IDC_CUSTOM_DURATION), u"9d");
    d.TapButton(ID_CANCEL_CHANGES);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_DOUBLE_EQ(Config().GetHideCompletedInterval(), 3.0);
}

}  // namespace
}  // namespace vorbel::test
