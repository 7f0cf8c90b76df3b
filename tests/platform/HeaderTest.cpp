// The header control alone: titles, layout, hit testing, taps on titles and
// dragging a divider, with the notifications its parent hears.
#include "platform/gui/controls/HeaderCtrl.h"
#include "tests/platform/ControlTestSupport.h"

#include <vector>

namespace vorbel::test {
namespace {

// Drives a header control through window messages, taps and the CHeaderCtrl wrapper, and checks
// both its layout and what its parent is told. SetUp hooks the parent window so that each
// WM_NOTIFY is stored in heard_ in order of arrival and answered, while other messages fall
// through. MakeHeader supplies the same three titles to each test. Setting refuse_ to a
// notification code makes the parent answer nonzero to that code, which vetoes a change.
class HeaderTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    PaintHandlers()[parent_] = [this](HWND, UINT msg, WPARAM, LPARAM l, LRESULT* r) {
      if (msg != WM_NOTIFY) return false;
      auto* nm = reinterpret_cast<NMHEADER*>(l);
      heard_.push_back({nm->hdr.code, nm->iItem, nm->pitem && (nm->pitem->mask & HDI_WIDTH) ? nm->pitem->cxy : -1});
      *r = nm->hdr.code == refuse_;
      return true;
    };
  }
  // Widths 120, 80 and 100 put the titles at 0-120, 120-200 and 200-300, so the last 100 of the
  // 400 pixels stay empty; the coordinates in the tests rely on this.
  HWND MakeHeader(DWORD style) {
    HWND h = Make(u"SysHeader32", u"", style, 0, 0, 400, 30, 40);
    for (auto [title, width] : {std::pair{u"Name", 120}, std::pair{u"Due", 80}, std::pair{u"Note", 100}}) {
      HDITEM item{};
      item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
      item.pszText = const_cast<LPTSTR>(title);
      item.cxy = width;
      item.fmt = HDF_LEFT | HDF_STRING;
      SendMessage(h, HDM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));  // past the end appends
    }
    return h;
  }
  struct Notice {
    UINT code;
    int item;
    int width;  // the width the notification carries, -1 without one
  };
  int Heard(UINT code) const {
    int n = 0;
    for (auto& x : heard_) n += x.code == code;
    return n;
  }
  std::vector<Notice> heard_;
  // Zero equals no header notification code, so by default nothing is refused.
  UINT refuse_ = 0;
};

TEST_F(HeaderTest, TitlesLayOutLeftToRightAndAnswerHitTests) {
  HWND h = MakeHeader(HDS_BUTTONS);
  CHeaderCtrl header;
  header.Attach(h);
  EXPECT_EQ(header.GetItemCount(), 3);
  RECT rc{};
  ASSERT_TRUE(header.GetItemRect(2, &rc));
  EXPECT_EQ(rc.left, 200);
  EXPECT_EQ(rc.right, 300);
  TCHAR text[8] = {};
  HDITEM item{};
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.pszText = text;
  item.cchTextMax = 3;  // cut to fit the buffer
  ASSERT_TRUE(header.GetItem(0, &item));
  // The buffer count includes the terminating zero, so 3 leaves room for two letters.
  EXPECT_EQ(std::u16string(text), u"Na");
  EXPECT_EQ(item.cxy, 120);
  EXPECT_FALSE(header.GetItem(3, &item));

  RECT area{0, 0, 400, 300};
  WINDOWPOS pos{};
  HDLAYOUT layout{&area, &pos};
  ASSERT_TRUE(header.Layout(&layout));
  EXPECT_GT(pos.cy, 0);
  EXPECT_EQ(area.top, pos.cy);  // what is left starts below the header
  EXPECT_EQ(pos.cx, 400);

  struct Case {
    int x;
    int item;
    UINT flags;
  };
  for (Case c : {Case{10, 0, HHT_ONHEADER}, Case{121, 0, HHT_ONDIVIDER}, Case{150, 1, HHT_ONHEADER},
                 Case{350, -1, HHT_NOWHERE}}) {
    // x = 121 is already past the edge at 120 but still counts as the divider of item 0; 350 lies
    // beyond the last title, which ends at 300.
    HDHITTESTINFO hit{{c.x, 10}, 0, 0};
    EXPECT_EQ(header.HitTest(&hit), c.item) << c.x;
    EXPECT_EQ(hit.flags, c.flags) << c.x;
  }
  header.Detach();
}

TEST_F(HeaderTest, ATapOnOneTitleClicksItAndADividerDragResizes) {
  HWND h = MakeHeader(HDS_BUTTONS);
  Tap(h, 150, 10);
  ASSERT_EQ(Heard(HDN_ITEMCLICK), 1);
  EXPECT_EQ(heard_.back().item, 1);
  // Down on one title and up on another is no click.
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(250, 10));
  EXPECT_EQ(Heard(HDN_ITEMCLICK), 1);

  // Drops the click notices so that the counts below cover the drag alone.
  heard_.clear();
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 10));  // the divider after "Due"
  SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(230, 10));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(240, 10));
  EXPECT_EQ(Heard(HDN_BEGINTRACK), 1);
  // The move to 230 and the release at 240 each report a track step.
  EXPECT_EQ(Heard(HDN_TRACK), 2);
  EXPECT_EQ(Heard(HDN_ENDTRACK), 1);
  // "Due" starts at 120, so letting go at 240 makes it 240 - 120 = 120 wide and moves "Note" to
  // 240.
  EXPECT_EQ(heard_.back().width, 120);
  RECT rc{};
  SendMessage(h, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc));
  EXPECT_EQ(rc.left, 240);

  // The parent may refuse a change; a width never goes below zero.
  refuse_ = HDN_ITEMCHANGING;
  HDITEM item{};
  item.mask = HDI_WIDTH;
  item.cxy = 10;
  EXPECT_FALSE(SendMessage(h, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  refuse_ = 0;
  item.cxy = -5;
  EXPECT_TRUE(SendMessage(h, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  SendMessage(h, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
  // Item 0 starts at 0, so its right edge equals its width: -5 was stored as 0.
  EXPECT_EQ(rc.right, 0);
}

TEST_F(HeaderTest, WithoutButtonsTitlesAreNotClickedAndBadInputIsRefused) {
  HWND h = MakeHeader(0);
  Tap(h, 150, 10);
  EXPECT_EQ(Heard(HDN_ITEMCLICK), 0);
  EXPECT_EQ(SendMessage(h, HDM_INSERTITEM, 0, 0), -1);
  EXPECT_EQ(SendMessage(h, HDM_HITTEST, 0, 0), -1);
  EXPECT_FALSE(SendMessage(h, HDM_DELETEITEM, 5, 0));
  EXPECT_TRUE(SendMessage(h, HDM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 2);
}

}  // namespace
}  // namespace vorbel::test
