// Owner-draw messages reflected to the control's own object: the parent's
// default handling offers WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and
// WM_DELETEITEM to the child's CWnd first (CButton::DrawItem,
// CListCtrl::DrawItem); a parent that handles them itself comes first.
#include "platform/gui/MessageMap.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/Button.h"
#include "platform/gui/controls/ListCtrl.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vorbel::test::PumpMessages;

// Keeps the state of each draw request and fills the item black, so a test can tell whether
// WM_DRAWITEM reached the button's own object and what the control looked like at that moment.
class CDrawnButton : public CButton {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    // itemState is a set of flags, so the whole value is kept and the test masks out the one it
    // wants.
    drawn.push_back(item->itemState);
    // A stock brush is shared and needs no DeleteObject.
    FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  std::vector<UINT> drawn;
};

class CDrawnList : public CListCtrl {
 public:
  // For a list view itemID is the row index, so the vector shows which rows were drawn and in what
  // order.
  void DrawItem(LPDRAWITEMSTRUCT item) override { rows.push_back(item->itemID); }
  std::vector<UINT> rows;
};

// A control that answers the other three reflected messages itself.
class CSortedThing : public CWnd {
 public:
  // TRUE means the control has answered and the parent's default handling goes no further. Other
  // messages go on to CWnd, but they too are noted in seen first.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    seen.push_back(message);
    // The height travels back in the caller's structure through lParam, not through result.
    if (message == WM_MEASUREITEM) reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->itemHeight = 33;
    // result may be null, so it is checked before the write. The value -1 means the first item
    // sorts before the second.
    if (message == WM_COMPAREITEM && result) *result = -1;
    if (message == WM_MEASUREITEM || message == WM_COMPAREITEM || message == WM_DELETEITEM) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
  }
  std::vector<UINT> seen;
};

// A parent that draws its controls itself.
class CDrawingParent : public CWnd {
 public:
  // The base class is not called, so the message ends here and the button's DrawItem never runs.
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT) { ids.push_back(id); }
  std::vector<int> ids;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDrawingParent, CWnd)
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

class OwnerDrawReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::gdi::OffscreenScreen::Start(); }
  template <class W>
  void MakeParent(W& parent) {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
  }
};

TEST_F(OwnerDrawReflectionTest, AnOwnerDrawnButtonDrawsItselfUnlessItsParentDoes) {
  CWnd plain;
  MakeParent(plain);
  CDrawnButton button;
  ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &plain, 7));
  PumpMessages();
  // Only the presence of a draw is checked, because the number of paints during creation is not
  // part of the contract.
  ASSERT_FALSE(button.drawn.empty());
  // The pressed look arrives with a later repaint, so the queue is pumped again and the newest
  // entry, back(), is examined.
  button.SetState(TRUE);
  PumpMessages();
  EXPECT_EQ(button.drawn.back() & ODS_SELECTED, ODS_SELECTED);
  // The child goes before its parent, and both windows go while their C++ objects are still alive.
  button.DestroyWindow();
  plain.DestroyWindow();

  CDrawingParent drawing;
  MakeParent(drawing);
  CDrawnButton second;
  ASSERT_TRUE(second.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &drawing, 8));
  PumpMessages();
  EXPECT_TRUE(second.drawn.empty());
  EXPECT_FALSE(drawing.ids.empty());
  EXPECT_EQ(drawing.ids.back(), 8);
  second.DestroyWindow();
  drawing.DestroyWindow();
}

TEST_F(OwnerDrawReflectionTest, OwnerDrawnListRowsReachTheListsDrawItem) {
  CWnd parent;
  MakeParent(parent);
  CDrawnList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 200, 200), &parent, 9));
  list.InsertColumn(0, u"Place", LVCFMT_LEFT, 150);
  list.InsertItem(0, u"Home");
  list.InsertItem(1, u"Office");
  PumpMessages();
  // The exact comparison requires one draw for each of the two rows, top row first: 0, then 1.
  EXPECT_EQ(list.rows, (std::vector<UINT>{0, 1}));
  list.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(OwnerDrawReflectionTest, MeasureCompareAndDeleteGoToTheControlFirst) {
  CWnd parent;
  MakeParent(parent);
  CSortedThing thing;
  ASSERT_TRUE(thing.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent.m_hWnd,
                             reinterpret_cast<HMENU>(12)));
  // Measuring names no window: the control is found by its id.
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, 12, 0, 0, 10, 0};
  // The structure starts with a height of 10, so reading 33 afterwards proves that the control
  // with id 12 changed it.
  parent.SendMessage(WM_MEASUREITEM, 12, reinterpret_cast<LPARAM>(&mis));
  EXPECT_EQ(mis.itemHeight, 33u);
  COMPAREITEMSTRUCT cis{ODT_LISTBOX, 12, thing.m_hWnd, 0, 1, 1, 2};
  // The -1 that OnChildNotify stored in result comes back as the return value of SendMessage.
  EXPECT_EQ(parent.SendMessage(WM_COMPAREITEM, 12, reinterpret_cast<LPARAM>(&cis)), -1);
  DELETEITEMSTRUCT dis{ODT_LISTBOX, 12, 0, thing.m_hWnd, 5};
  parent.SendMessage(WM_DELETEITEM, 12, reinterpret_cast<LPARAM>(&dis));
  // Each message must have arrived once, in sending order, with no other reflected message in
  // between.
  EXPECT_EQ(thing.seen, (std::vector<UINT>{WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM}));
  // A structure naming no control is left to the default handling.
  COMPAREITEMSTRUCT none{ODT_LISTBOX, 99, nullptr, 0, 1, 1, 2};
  // No child has id 99 and the window handle is null, so the answer is 0 and not the -1 that the
  // control would give.
  EXPECT_EQ(parent.SendMessage(WM_COMPAREITEM, 99, reinterpret_cast<LPARAM>(&none)), 0);
  thing.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
