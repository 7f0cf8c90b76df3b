// The framework's control wrappers over their windows.
#include "tests/platform/ControlTestSupport.h"

#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "platform/gui/controls/ProgressCtrl.h"
#include "platform/gui/controls/SliderCtrl.h"
#include "platform/gui/controls/SpinButtonCtrl.h"
#include "platform/gui/controls/TabCtrl.h"

namespace vorbel::test {
namespace {

// Creates real child windows through the wrapper classes and checks that what one call sets,
// another reads back, including sorting, clamping and the old values that some calls return. The
// class adds only ways to place a control; the parent window and its setup come from ControlTest.
// Wrappers are locals of the test bodies, so they are gone before TearDown destroys the parent.
class ControlWrapperTest : public ControlTest {
 protected:
  CWnd* Parent() { return CWnd::FromHandle(parent_); }
  // The width is fixed at 300 - 10 = 290, which the combo box test relies on for its dropped
  // width.
  static RECT At(int y, int h = 30) { return {10, y, 300, y + h}; }
};

TEST_F(ControlWrapperTest, ComboBoxListsTextsAndValues) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, At(10, 200), Parent(), 90));
  int dummy = 7;
  // CBS_SORT orders these as Errands, Home, Work whatever the order of adding, so Home gets index
  // 1 and Work index 2.
  for (auto s : {u"Work", u"Home", u"Errands"}) combo.AddString(s);
  int home = combo.FindStringExact(-1, u"home");
  EXPECT_EQ(home, 1);  // sorted, found regardless of case
  combo.SetItemDataPtr(home, &dummy);
  EXPECT_EQ(combo.GetItemDataPtr(home), &dummy);
  CString text;
  combo.GetLBText(2, text);
  EXPECT_EQ(CString(u"Work"), text);
  // Index 9 is past the last item, 2. The string still holds "Work" from the call before, so an
  // empty result shows that a failed read clears it.
  combo.GetLBText(9, text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(combo.SetCurSel(home), home);
  EXPECT_EQ(combo.GetCurSel(), home);
  combo.SetDroppedWidth(200);
  EXPECT_EQ(combo.GetDroppedWidth(), 290);  // never narrower than the field
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);

  // The first field must hold the structure's size before the call; the same structure then serves
  // the later queries.
  COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
  ASSERT_TRUE(combo.GetComboBoxInfo(&info));
  EXPECT_EQ(info.hwndItem, combo.m_hWnd);  // a drop-down list has no edit of its own
  EXPECT_NE(info.hwndList, nullptr);
  CComboBox editable;
  ASSERT_TRUE(editable.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, At(60, 200), Parent(), 97));
  ASSERT_TRUE(GetComboBoxInfo(editable.m_hWnd, &info));
  EXPECT_EQ(info.hwndCombo, editable.m_hWnd);
  EXPECT_EQ(GetParent(info.hwndItem), editable.m_hWnd);  // the edit the program may subclass
  editable.ShowDropDown();
  // The structure is a snapshot, so it must be filled again to see the button state after the list
  // drops.
  GetComboBoxInfo(editable.m_hWnd, &info);
  EXPECT_EQ(info.stateButton, STATE_SYSTEM_PRESSED);
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
}

TEST_F(ControlWrapperTest, SliderSpinAndProgressKeepTheirRanges) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, At(10, 40), Parent(), 91));
  slider.SetRange(0, 6000, TRUE);
  slider.SetTicFreq(1000);
  slider.SetPageSize(1000);
  slider.SetLineSize(100);
  // Beyond the upper end on purpose: the position is held at 6000, so the range must be set first.
  slider.SetPos(7000);
  int lo = -1, hi = -1;
  slider.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 6000);
  EXPECT_EQ(slider.GetPos(), 6000);
  // Both ends count: 0, 1000 and so on up to 6000 make seven ticks.
  EXPECT_EQ(slider.GetNumTics(), 7u);
  EXPECT_EQ(slider.GetLineSize(), 100);

  CWnd buddy;
  ASSERT_TRUE(buddy.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE, At(60), Parent(), 92));
  CSpinButtonCtrl spin;
  // UDS_SETBUDDYINT ties the position to the buddy's text, which is why SetPos(5) below shows up
  // as "5" in the edit.
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, {300, 60, 320, 90}, Parent(), 93));
  EXPECT_EQ(spin.SetBuddy(&buddy), nullptr);
  EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
  spin.SetRange(1, 999);
  spin.GetRange(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 999);
  EXPECT_EQ(spin.SetPos(5), 1);  // the old position, clamped into the range
  EXPECT_EQ(TextOf(buddy.m_hWnd), u"5");
  EXPECT_EQ(spin.GetPos(), 5);
  buddy.SetWindowText(u"x");
  BOOL error = FALSE;
  // "x" is no number, so the call reports an error and gives the last good position, 5.
  EXPECT_EQ(spin.GetPos32(&error), 5);
  EXPECT_TRUE(error);

  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, At(100, 10), Parent(), 94));
  progress.SetRange32(0, 50);
  progress.SetStep(20);
  // Each of these three calls returns the position before its change: 0 becomes 10, then 10 + 5 =
  // 15, then 15 + 20 = 35.
  EXPECT_EQ(progress.SetPos(10), 0);
  EXPECT_EQ(progress.OffsetPos(5), 10);
  EXPECT_EQ(progress.StepIt(), 15);
  EXPECT_EQ(progress.GetPos(), 35);
  progress.GetRange(lo, hi);
  EXPECT_EQ(hi, 50);
}

TEST_F(ControlWrapperTest, TabsCarryTheirPagesAsValues) {
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM, At(10, 200), Parent(), 95));
  int pageA = 0, pageB = 0;
  tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, u"General", 0, reinterpret_cast<LPARAM>(&pageA));
  tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, u"Notes", 0, reinterpret_cast<LPARAM>(&pageB));
  // Index 5 lies past the two tabs present, so the new one is appended at index 2.
  EXPECT_EQ(tabs.InsertItem(5, u"Dates"), 2);
  TCITEM item{};
  item.mask = TCIF_PARAM;
  ASSERT_TRUE(tabs.GetItem(1, &item));
  EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(&pageB));
  // The return value is the tab selected before: the first one, though nothing here selected it.
  EXPECT_EQ(tabs.SetCurSel(1), 0);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  CImageList images;
  images.Create(16, 16, 0, 1, 1);
  EXPECT_EQ(tabs.SetImageList(&images), nullptr);
  EXPECT_EQ(tabs.GetImageList()->m_hImageList, images.m_hImageList);
  // Detached while both objects exist: images is declared after tabs and so is destroyed first.
  tabs.SetImageList(nullptr);
}

TEST_F(ControlWrapperTest, DateTimeGivesOleDatesAndANullForNoDate) {
  CDateTimeCtrl picker;
  // DTS_SHOWNONE lets the picker hold no date, which the null case below needs.
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, At(10), Parent(), 96));
  COleDateTime due(2026, 12, 24, 18, 30, 0), got;
  EXPECT_TRUE(picker.SetTime(due));
  EXPECT_TRUE(picker.GetTime(got));
  EXPECT_EQ(due, got);
  COleDateTime none;
  none.SetStatus(COleDateTime::null);
  EXPECT_TRUE(picker.SetTime(none));
  EXPECT_TRUE(picker.GetTime(got));
  EXPECT_EQ(COleDateTime::null, got.GetStatus());
  // Unlike null, which clears the date, an invalid one is refused.
  COleDateTime bad;
  bad.SetStatus(COleDateTime::invalid);
  EXPECT_FALSE(picker.SetTime(bad));

  COleDateTime low(2020, 1, 1, 0, 0, 0), from, to;
  // A null upper limit leaves that side open, so GetRange reports GDTR_MIN alone and gives a null
  // date for it.
  EXPECT_TRUE(picker.SetRange(&low, nullptr));
  EXPECT_EQ(picker.GetRange(&from, &to), GDTR_MIN);
  EXPECT_EQ(from, low);
  EXPECT_EQ(COleDateTime::null, to.GetStatus());
  EXPECT_TRUE(picker.SetTime(COleDateTime(2019, 5, 5, 0, 0, 0)));
  picker.GetTime(got);
  EXPECT_EQ(low, got);  // pulled into the range
}

}  // namespace
}  // namespace vorbel::test
