// The tree view driven as a person would on the offscreen screen: taps,
// second taps, check boxes, buttons, drags, keys and the scroll bar, with the
// notifications the parent sees and the states the items end in. The
// picture is kept in tests/fixtures/platform/treeview.png; set
// VORBEL_UPDATE_FIXTURES=1 to rewrite it.
#include "platform/base/Utf.h"
#include "platform/gui/Input.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/controls/TreeCtrl.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/TestColors.h"
#include "tests/support/Picture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

constexpr COLORREF kTreeRed = RGB(220, 0, 0);
constexpr COLORREF kTreeBlue = RGB(0, 0, 220);
constexpr COLORREF kYellow = RGB(230, 200, 0);

// What the parent saw of one tree notification.
struct TreeNotice {
  UINT code = 0;
  UINT action = 0;
  HTREEITEM item = nullptr;  // itemNew, or the display-info item
  HTREEITEM old = nullptr;
  UINT newState = 0;
  POINT pt{};
  bool hasText = false;
  std::u16string text;
};

class TreeViewTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    PaintHandler base = PaintHandlers()[parent_];
    PaintHandlers()[parent_] = [this, base](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* r) {
      bool done = base(h, msg, w, l, r);
      if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        Record(hdr);
        auto it = answers_.find(hdr->code);
        if (it != answers_.end()) *r = it->second(hdr);
      }
      return done;
    };
  }
  void TearDown() override {
    for (HIMAGELIST list : lists_) ImageList_Destroy(list);
    ControlTest::TearDown();
  }

  void Record(NMHDR* hdr) {
    TreeNotice n;
    n.code = hdr->code;
    switch (hdr->code) {
      case TVN_SELCHANGING: case TVN_SELCHANGED: case TVN_ITEMEXPANDING: case TVN_ITEMEXPANDED:
      case TVN_BEGINDRAG: case TVN_DELETEITEM: {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
        n.action = nm->action;
        n.item = nm->itemNew.hItem;
        n.old = nm->itemOld.hItem;
        n.newState = nm->itemNew.state;
        n.pt = nm->ptDrag;
        break;
      }
      case TVN_BEGINLABELEDIT: case TVN_ENDLABELEDIT: {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
        n.item = di->item.hItem;
        n.hasText = di->item.pszText != nullptr;
        if (n.hasText) n.text = di->item.pszText;
        break;
      }
      default: break;
    }
    tree_notices_.push_back(n);
  }
  std::vector<TreeNotice> Of(UINT code) const {
    std::vector<TreeNotice> out;
    for (auto& n : tree_notices_) if (n.code == code) out.push_back(n);
    return out;
  }
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (auto& n : tree_notices_) if (n.code != NM_CUSTOMDRAW && n.code != TVN_GETDISPINFO) out.push_back(n.code);
    return out;
  }
  void Forget() { tree_notices_.clear(); notices_.clear(); }

  HWND MakeTree(DWORD style, int x = 10, int y = 10, int w = 300, int h = 300) {
    return Make(WC_TREEVIEW, u"", style | WS_BORDER, x, y, w, h, 1003);
  }
  static HTREEITEM Add(HWND tree, LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                       LPARAM data = 0, UINT state = 0, int image = 0) {
    TVINSERTSTRUCT tvi{parent, after, {}};
    tvi.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tvi.item.pszText = const_cast<LPTSTR>(text);
    tvi.item.lParam = data;
    tvi.item.state = state;
    tvi.item.stateMask = state;
    tvi.item.iImage = tvi.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tvi)));
  }
  static HTREEITEM Next(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  static UINT State(HWND tree, HTREEITEM item, UINT mask = 0xFFFF) {
    return static_cast<UINT>(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
  }
  static std::u16string Text(HWND tree, HTREEITEM item) {
    TCHAR buf[128] = {};
    TVITEM tvi{TVIF_TEXT, item, 0, 0, buf, 128, 0, 0, 0, 0};
    return SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tvi)) ? std::u16string(buf) : u"<none>";
  }
  static RECT LabelRect(HWND tree, HTREEITEM item) {
    RECT rc{};
    *reinterpret_cast<HTREEITEM*>(&rc) = item;
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc)));
    return rc;
  }
  static POINT LabelMiddle(HWND tree, HTREEITEM item) {
    RECT rc = LabelRect(tree, item);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  static TVHITTESTINFO Hit(HWND tree, POINT pt) {
    TVHITTESTINFO info{pt, 0, nullptr};
    SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    return info;
  }
  // The first point left of the label on the item's row whose hit test gives `flags`.
  static POINT FindPart(HWND tree, HTREEITEM item, UINT flags) {
    POINT mid = LabelMiddle(tree, item);
    for (int x = 0; x < mid.x; ++x) {
      TVHITTESTINFO hit = Hit(tree, {x, mid.y});
      if (hit.hItem == item && (hit.flags & flags)) return {x + 2, mid.y};
    }
    ADD_FAILURE() << "no such part";
    return mid;
  }
  static void TapAt(HWND tree, POINT pt) { Tap(tree, pt.x, pt.y); }
  static HTREEITEM Caret(HWND tree) { return Next(tree, nullptr, TVGN_CARET); }

  // An image list of `count` squares; entry i painted by paint(dc, rect, i).
  HIMAGELIST MakeList(int size, int count, const std::function<void(HDC, RECT, int)>& paint) {
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(dc, size * count, size);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all{0, 0, size * count, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < count; ++i) paint(dc, {i * size, 0, (i + 1) * size, size}, i);
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_AddMasked(list, strip, RGB(255, 255, 255));
    DeleteObject(strip);
    lists_.push_back(list);
    return list;
  }
  static void Square(HDC dc, RECT rc, COLORREF c) {
    InflateRect(&rc, -2, -2);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &rc, b);
    DeleteObject(b);
  }
  // State images: 0 blank, 1 empty box, 2 ticked box, 3 a red square.
  HIMAGELIST CheckBoxList(int size = 24) {
    return MakeList(size, 4, [](HDC dc, RECT rc, int i) {
      if (i == 0) return;
      if (i == 3) return Square(dc, rc, kTreeRed);
      InflateRect(&rc, -3, -3);
      DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (i == 2 ? DFCS_CHECKED : 0));
    });
  }
  // Icons: 0 a folder-ish yellow square, 1 a blue one, 2 a green one.
  HIMAGELIST IconList(int size = 24) {
    return MakeList(size, 3, [](HDC dc, RECT rc, int i) { Square(dc, rc, i == 0 ? kYellow : i == 1 ? kTreeBlue : kGreen); });
  }

  std::vector<TreeNotice> tree_notices_;
  std::map<UINT, std::function<LRESULT(NMHDR*)>> answers_;
  std::vector<HIMAGELIST> lists_;
};

TEST_F(TreeViewTest, InsertPlacesItemsAndRelationsFollow) {
  HWND t = MakeTree(TVS_HASLINES);
  HTREEITEM b = Add(t, u"beta");
  HTREEITEM a = Add(t, u"alpha", TVI_ROOT, TVI_FIRST);
  HTREEITEM d = Add(t, u"delta");
  HTREEITEM c = Add(t, u"Charlie", TVI_ROOT, TVI_SORT);
  HTREEITEM b2 = Add(t, u"beta two", TVI_ROOT, b);
  HTREEITEM child = Add(t, u"child", c);
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 6);
  std::vector<std::u16string> order;
  for (HTREEITEM i = Next(t, nullptr, TVGN_ROOT); i; i = Next(t, i, TVGN_NEXT)) order.push_back(Text(t, i));
  EXPECT_EQ(order, (std::vector<std::u16string>{u"alpha", u"beta", u"beta two", u"Charlie", u"delta"}));
  EXPECT_EQ(Next(t, d, TVGN_PREVIOUS), c);
  EXPECT_EQ(Next(t, child, TVGN_PARENT), c);
  EXPECT_EQ(Next(t, c, TVGN_CHILD), child);
  EXPECT_EQ(Next(t, a, TVGN_PARENT), nullptr);
  // A collapsed parent hides its child from the visible order.
  EXPECT_EQ(Next(t, c, TVGN_NEXTVISIBLE), d);
  SendMessage(t, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c));
  EXPECT_EQ(Next(t, c, TVGN_NEXTVISIBLE), child);
  EXPECT_TRUE(Of(TVN_ITEMEXPANDING).empty());  // only a person's expansion notifies
  // Deleting a parent deletes its subtree, each item announced once.
  EXPECT_TRUE(SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c)));
  EXPECT_EQ(Of(TVN_DELETEITEM).size(), 2u);
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 4);
  // A handle that is gone is refused, not followed.
  EXPECT_EQ(Text(t, child), u"<none>");
  EXPECT_FALSE(SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child)));
  EXPECT_EQ(Add(t, u"orphan", child), nullptr);
  EXPECT_EQ(Next(t, b2, TVGN_NEXT), d);
  // The caret moves to a neighbour when its item goes.
  SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b2));
  SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b2));
  EXPECT_EQ(Next(t, nullptr, TVGN_CARET), d);
  EXPECT_TRUE(State(t, d) & TVIS_SELECTED);
  // A parent that deletes again while told of a deletion is refused.
  answers_[TVN_DELETEITEM] = [t, d](NMHDR*) -> LRESULT {
    EXPECT_FALSE(SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(d)));
    return 0;
  };
  SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Of(TVN_DELETEITEM).size(), 6u);
  EXPECT_EQ(Next(t, nullptr, TVGN_CARET), nullptr);
}

// Items live in blocks of the tree's own: handles stay valid across many
// blocks, freed places are taken again, and a handle that is no item (gone,
// inside an item, from a cleared tree) is refused.
TEST_F(TreeViewTest, ThousandsOfItemsKeepTheirHandlesAndFreedOnesAreRefused) {
  HWND t = MakeTree(TVS_HASLINES | TVS_HASBUTTONS);
  constexpr int kCount = 3000;
  std::vector<HTREEITEM> items;
  HTREEITEM parent = TVI_ROOT;
  for (int i = 0; i < kCount; ++i) {
    const std::u16string text = u"item " + platform::Utf8ToUtf16(std::to_string(i));
    // Every tenth item a parent of the nine after it, expanded or not in turn.
    HTREEITEM item = Add(t, text.c_str(), i % 10 == 0 ? TVI_ROOT : parent, TVI_LAST, i,
                         i % 20 == 0 ? TVIS_EXPANDED : 0);
    ASSERT_NE(item, nullptr);
    if (i % 10 == 0) parent = item;
    items.push_back(item);
  }
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), kCount);
  EXPECT_EQ(Text(t, items[0]), u"item 0");
  EXPECT_EQ(Text(t, items[kCount - 1]), u"item 2999");
  EXPECT_EQ(Next(t, items[1], TVGN_PARENT), items[0]);
  // Visible order: an expanded parent's children follow it, a collapsed one's do not.
  EXPECT_EQ(Next(t, items[0], TVGN_NEXTVISIBLE), items[1]);
  EXPECT_EQ(Next(t, items[10], TVGN_NEXTVISIBLE), items[20]);
  EXPECT_EQ(Next(t, items[15], TVGN_NEXTVISIBLE), nullptr);
  // A pointer into an item, not at its start, is no handle.
  auto inside = reinterpret_cast<HTREEITEM>(reinterpret_cast<char*>(items[500]) + 8);
  EXPECT_EQ(Text(t, inside), u"<none>");

  // Freed items are refused; their places are taken by new items.
  for (int i = 1; i < 10; ++i) EXPECT_TRUE(SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[i])));
  EXPECT_EQ(Text(t, items[5]), u"<none>");
  EXPECT_EQ(Next(t, items[0], TVGN_CHILD), nullptr);
  HTREEITEM again = Add(t, u"again", items[0]);
  EXPECT_EQ(Text(t, again), u"again");
  EXPECT_EQ(Next(t, items[0], TVGN_CHILD), again);
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), kCount - 8);

  // A cleared tree refuses every old handle and takes new items.
  SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Text(t, items[2999]), u"<none>");
  EXPECT_EQ(Text(t, again), u"<none>");
  EXPECT_EQ(Add(t, u"orphan", items[20]), nullptr);
  HTREEITEM fresh = Add(t, u"fresh");
  EXPECT_EQ(Text(t, fresh), u"fresh");
  EXPECT_EQ(Next(t, nullptr, TVGN_ROOT), fresh);
}

TEST_F(TreeViewTest, TapSelectsAndTheParentMayRefuse) {
  HWND t = MakeTree(TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM one = Add(t, u"one", TVI_ROOT, TVI_LAST, 11);
  HTREEITEM two = Add(t, u"two", TVI_ROOT, TVI_LAST, 22);
  TapAt(t, LabelMiddle(t, two));
  EXPECT_EQ(Caret(t), two);
  EXPECT_EQ(GetFocus(), t);
  EXPECT_EQ(Codes(), (std::vector<UINT>{NM_SETFOCUS, TVN_SELCHANGING, TVN_SELCHANGED, NM_RECOGNIZEGESTURE, NM_CLICK}));
  auto changed = Of(TVN_SELCHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].item, two);
  EXPECT_EQ(changed[0].old, nullptr);
  EXPECT_EQ(changed[0].action, TVC_BYMOUSE);
  EXPECT_TRUE(State(t, two) & TVIS_SELECTED);
  RECT label = LabelRect(t, two);
  EXPECT_GT(CountColor(t, label, GetSysColor(COLOR_HIGHLIGHT)), 20);
  // A refused change leaves the caret where it was.
  answers_[TVN_SELCHANGING] = [](NMHDR*) -> LRESULT { return TRUE; };
  TapAt(t, LabelMiddle(t, one));
  EXPECT_EQ(Caret(t), two);
  EXPECT_FALSE(State(t, one) & TVIS_SELECTED);
  // Keys move it once the parent lets go.
  answers_.erase(TVN_SELCHANGING);
  Forget();
  Key(t, VK_UP);
  EXPECT_EQ(Caret(t), one);
  ASSERT_EQ(Of(TVN_SELCHANGED).size(), 1u);
  EXPECT_EQ(Of(TVN_SELCHANGED)[0].action, TVC_BYKEYBOARD);
  EXPECT_EQ(Of(TVN_KEYDOWN).size(), 1u);
  SendMessage(t, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  SendMessage(t, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Of(NM_RCLICK).size(), 1u);
}

// A parent that unmarks every row and then selects the one it remembers
// finds it selected and highlighted, also when it was the caret already;
// nobody hears of a change that did not happen.
TEST_F(TreeViewTest, TheCaretSelectedAgainAfterItsStateWasClearedShowsSelected) {
  HWND t = MakeTree(TVS_HASLINES | TVS_LINESATROOT);
  Add(t, u"one", TVI_ROOT, TVI_LAST, 11);
  HTREEITEM two = Add(t, u"two", TVI_ROOT, TVI_LAST, 22);
  SetFocus(t);
  ASSERT_TRUE(SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(two)));
  TVITEM item{};
  item.mask = TVIF_STATE;
  item.hItem = two;
  item.stateMask = TVIS_SELECTED;
  ASSERT_TRUE(SendMessage(t, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  ASSERT_FALSE(State(t, two) & TVIS_SELECTED);
  Forget();
  ASSERT_TRUE(SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(two)));
  EXPECT_EQ(Caret(t), two);
  EXPECT_TRUE(State(t, two) & TVIS_SELECTED);
  EXPECT_GT(CountColor(t, LabelRect(t, two), GetSysColor(COLOR_HIGHLIGHT)), 20);
  EXPECT_TRUE(Of(TVN_SELCHANGED).empty());
}

TEST_F(TreeViewTest, ButtonTapExpandsAndCollapsesWithNotifications) {
  HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM home = Add(t, u"Home");
  HTREEITEM paint = Add(t, u"Paint the fence", home);
  HTREEITEM work = Add(t, u"Work");
  POINT button = FindPart(t, home, TVHT_ONITEMBUTTON);
  TapAt(t, button);
  EXPECT_TRUE(State(t, home) & TVIS_EXPANDED);
  auto expanded = Of(TVN_ITEMEXPANDED);
  ASSERT_EQ(expanded.size(), 1u);
  EXPECT_EQ(expanded[0].action, TVE_EXPAND);
  EXPECT_EQ(expanded[0].item, home);
  EXPECT_TRUE(expanded[0].newState & TVIS_EXPANDED);
  EXPECT_EQ(Next(t, home, TVGN_NEXTVISIBLE), paint);
  EXPECT_EQ(Caret(t), nullptr);  // a button tap does not select
  // Collapsing hides the child; a caret inside moves up to the parent.
  TapAt(t, LabelMiddle(t, paint));
  ASSERT_EQ(Caret(t), paint);
  TapAt(t, button);
  EXPECT_FALSE(State(t, home) & TVIS_EXPANDED);
  EXPECT_EQ(Caret(t), home);
  EXPECT_EQ(Next(t, home, TVGN_NEXTVISIBLE), work);
  // The parent may refuse an expansion.
  answers_[TVN_ITEMEXPANDING] = [](NMHDR*) -> LRESULT { return TRUE; };
  Forget();
  TapAt(t, button);
  EXPECT_FALSE(State(t, home) & TVIS_EXPANDED);
  EXPECT_TRUE(Of(TVN_ITEMEXPANDED).empty());
  // A double tap on the label toggles it too (when the parent lets it).
  answers_.erase(TVN_ITEMEXPANDING);
  POINT mid = LabelMiddle(t, home);
  TapAt(t, mid);
  SendMessage(t, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(mid.x, mid.y));
  EXPECT_EQ(Of(NM_DBLCLK).size(), 1u);
  EXPECT_TRUE(State(t, home) & TVIS_EXPANDED);
  // A button on a row without children is not drawn or hit.
  EXPECT_NE(Hit(t, {button.x, LabelMiddle(t, work).y}).flags, TVHT_ONITEMBUTTON);
}

// A quick second tap counts as a double tap only when both taps land on one
// item; after a tap on the scroll bar or on another row it is a tap of its
// own (the row under it expanded, or its page opened something).
TEST_F(TreeViewTest, ADoubleTapActsOnlyWhenBothTapsLandOnOneItem) {
  HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 10, 10, 300, 200);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 30; ++i) {
    const std::u16string text = u"Task " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    items.push_back(Add(t, text.c_str()));
    Add(t, u"Step", items.back());
  }
  RECT client{};
  GetClientRect(t, &client);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const POINT downArrow{client.right - bar / 2, client.bottom - bar / 2};
  auto first = [&] { return Next(t, nullptr, TVGN_FIRSTVISIBLE); };
  auto doubleTap = [&](POINT pt) { SendMessage(t, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y)); };
  struct Case {
    const char* what;
    std::function<void()> firstTap;
    std::function<POINT()> second;
    bool opens;
  };
  const Case cases[] = {
      {"both on one row", [&] { TapAt(t, LabelMiddle(t, items[1])); }, [&] { return LabelMiddle(t, items[1]); }, true},
      {"the first on another row", [&] { TapAt(t, LabelMiddle(t, items[0])); },
       [&] { return LabelMiddle(t, items[1]); }, false},
      {"the first on the scroll bar", [&] { TapAt(t, downArrow); }, [&] { return LabelMiddle(t, items[2]); }, false},
      {"both on the scroll bar's arrow", [&] { TapAt(t, downArrow); }, [&] { return downArrow; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessage(t, WM_VSCROLL, SB_TOP, 0);
    for (HTREEITEM item : items) SendMessage(t, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
    TapAt(t, {client.right - bar - 2, client.bottom - 2});  // below the rows' captions: no item
    Forget();
    c.firstTap();
    const HTREEITEM top = first();
    const POINT pt = c.second();
    const TVHITTESTINFO hit = Hit(t, pt);
    doubleTap(pt);
    EXPECT_EQ(Of(NM_DBLCLK).size(), c.opens ? 1u : 0u);
    if (hit.hItem != nullptr) {
      EXPECT_EQ(Caret(t), hit.hItem) << "the second tap selects the row under it";
      EXPECT_EQ((State(t, hit.hItem) & TVIS_EXPANDED) != 0, c.opens);
    } else {
      EXPECT_EQ(first(), Next(t, top, TVGN_NEXTVISIBLE)) << "the second tap on the arrow scrolls a row more";
    }
  }
}

TEST_F(TreeViewTest, HitTestNamesEveryPartOfARow) {
  HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 10, 10, 300, 200);
  SendMessage(t, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(CheckBoxList()));
  SendMessage(t, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(IconList()));
  HTREEITEM parent = Add(t, u"Parent", TVI_ROOT, TVI_LAST, 0, INDEXTOSTATEIMAGEMASK(1));
  Add(t, u"Kid", parent);
  RECT label = LabelRect(t, parent);
  int y = (label.top + label.bottom) / 2;
  struct Case {
    POINT pt;
    UINT flags;
    bool item;
  };
  const Case cases[] = {
      {{label.left + 2, y}, TVHT_ONITEMLABEL, true},
      {{label.right + 5, y}, TVHT_ONITEMRIGHT, true},
      {{label.left - 10, y}, TVHT_ONITEMICON, true},
      {{label.left - 35, y}, TVHT_ONITEMSTATEICON, true},
      {{label.left - 28, y}, TVHT_ONITEMSTATEICON, true},  // right against the icon
      {{2, y}, TVHT_ONITEMBUTTON, true},
      {{5, 150}, TVHT_NOWHERE, false},
      {{5, -3}, TVHT_ABOVE, false},
      {{5, 400}, TVHT_BELOW, false},
      {{-4, y}, TVHT_TOLEFT, false},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO hit = Hit(t, c.pt);
    EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hit.hItem, c.item ? parent : nullptr) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(TreeViewTest, StateImageNComesFromEntryNAndACheckBoxTapArrivesAsAClick) {
  HWND t = MakeTree(TVS_HASLINES);
  SendMessage(t, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(CheckBoxList()));
  HTREEITEM task = Add(t, u"Call the bank", TVI_ROOT, TVI_LAST, 0, INDEXTOSTATEIMAGEMASK(3));
  POINT box = FindPart(t, task, TVHT_ONITEMSTATEICON);
  RECT around{box.x, box.y - 6, box.x + 14, box.y + 6};
  EXPECT_GT(CountColor(t, around, kTreeRed), 40);  // entry 3 is the red square
  // Without TVS_CHECKBOXES the tree leaves the state to its parent.
  TVITEM clear{TVIF_STATE, task, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK, nullptr, 0, 0, 0, 0, 0};
  SendMessage(t, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&clear));
  TapAt(t, box);
  EXPECT_EQ(Of(NM_CLICK).size(), 1u);
  EXPECT_EQ(State(t, task, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(CountColor(t, around, kTreeRed), 0);
}

TEST_F(TreeViewTest, CheckBoxStyleTicksOnTapAndSpace) {
  HWND t = MakeTree(TVS_CHECKBOXES | TVS_HASLINES);
  HTREEITEM milk = Add(t, u"Buy milk");
  HTREEITEM eggs = Add(t, u"Buy eggs");
  EXPECT_EQ(State(t, milk, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));  // an empty box to start
  TapAt(t, FindPart(t, milk, TVHT_ONITEMSTATEICON));
  EXPECT_EQ(State(t, milk, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  TapAt(t, LabelMiddle(t, eggs));
  Key(t, VK_SPACE);
  EXPECT_EQ(State(t, eggs, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  answers_[TVN_KEYDOWN] = [](NMHDR*) -> LRESULT { return TRUE; };  // the parent swallows the space
  Key(t, VK_SPACE);
  EXPECT_EQ(State(t, eggs, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  // A parent that handles the click keeps the box as it was.
  answers_[NM_CLICK] = [](NMHDR*) -> LRESULT { return TRUE; };
  TapAt(t, FindPart(t, milk, TVHT_ONITEMSTATEICON));
  EXPECT_EQ(State(t, milk, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(TreeViewTest, SecondTapOnTheSelectedLabelEditsIt) {
  HWND t = MakeTree(TVS_EDITLABELS | TVS_HASLINES);
  HTREEITEM item = Add(t, u"Old name");
  HTREEITEM other = Add(t, u"Other");
  answers_[TVN_ENDLABELEDIT] = [](NMHDR*) -> LRESULT { return TRUE; };
  HWND editSeen = nullptr;  // the parent reaches the editor while it is asked
  answers_[TVN_BEGINLABELEDIT] = [&editSeen](NMHDR* hdr) -> LRESULT {
    editSeen = reinterpret_cast<HWND>(SendMessage(hdr->hwndFrom, TVM_GETEDITCONTROL, 0, 0));
    return FALSE;
  };
  TapAt(t, LabelMiddle(t, item));
  EXPECT_EQ(SendMessage(t, TVM_GETEDITCONTROL, 0, 0), 0);  // the first tap only selects
  // Focus elsewhere: the next tap on the selected item only brings the tree back.
  SetFocus(parent_);
  TapAt(t, LabelMiddle(t, item));
  EXPECT_EQ(SendMessage(t, TVM_GETEDITCONTROL, 0, 0), 0);
  TapAt(t, LabelMiddle(t, item));
  auto edit = reinterpret_cast<HWND>(SendMessage(t, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(Of(TVN_BEGINLABELEDIT).size(), 1u);
  EXPECT_EQ(Of(TVN_BEGINLABELEDIT)[0].text, u"Old name");
  EXPECT_EQ(editSeen, edit);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(TextOf(edit), u"Old name");
  Type(edit, u"New name");  // replaces the selected text
  Key(edit, VK_RETURN);
  EXPECT_EQ(SendMessage(t, TVM_GETEDITCONTROL, 0, 0), 0);
  auto ended = Of(TVN_ENDLABELEDIT);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].hasText);
  EXPECT_EQ(ended[0].text, u"New name");
  EXPECT_EQ(Text(t, item), u"New name");
  EXPECT_EQ(GetFocus(), t);
  PumpMessages();
  EXPECT_FALSE(IsWindow(edit));

  // Escape cancels: null text, the label stays.
  Forget();
  TapAt(t, LabelMiddle(t, item));
  edit = reinterpret_cast<HWND>(SendMessage(t, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  Type(edit, u"Scrap");
  Key(edit, VK_ESCAPE);
  ASSERT_EQ(Of(TVN_ENDLABELEDIT).size(), 1u);
  EXPECT_FALSE(Of(TVN_ENDLABELEDIT)[0].hasText);
  EXPECT_EQ(Text(t, item), u"New name");

  // A parent answering 0 ("don't keep") leaves the label as it was; a tap
  // elsewhere ends the edit.
  answers_[TVN_ENDLABELEDIT] = [](NMHDR*) -> LRESULT { return FALSE; };
  TapAt(t, LabelMiddle(t, item));
  edit = reinterpret_cast<HWND>(SendMessage(t, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  Type(edit, u"Ignored");
  TapAt(t, LabelMiddle(t, other));
  EXPECT_EQ(SendMessage(t, TVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_EQ(Of(TVN_ENDLABELEDIT).back().text, u"Ignored");
  EXPECT_EQ(Text(t, item), u"New name");
  EXPECT_EQ(Caret(t), other);

  // The parent may refuse to start; a double tap never starts one.
  answers_[TVN_BEGINLABELEDIT] = [](NMHDR*) -> LRESULT { return TRUE; };
  TapAt(t, LabelMiddle(t, other));
  EXPECT_EQ(SendMessage(t, TVM_GETEDITCONTROL, 0, 0), 0);
  answers_.erase(TVN_BEGINLABELEDIT);
  POINT mid = LabelMiddle(t, other);
  SendMessage(t, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(mid.x, mid.y));
  SendMessage(t, WM_LBUTTONUP, 0, MAKELPARAM(mid.x, mid.y));
  EXPECT_EQ(SendMessage(t, TVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(TreeViewTest, TextCallbackAsksTheParentEachTime) {
  HWND t = MakeTree(TVS_HASLINES);
  int asked = 0;
  static char16_t shared[64];
  answers_[TVN_GETDISPINFO] = [&asked](NMHDR* hdr) -> LRESULT {
    auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
    if (di->item.mask & TVIF_TEXT) {
      ++asked;
      std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + di->item.lParam));
      std::copy_n(text.c_str(), text.size() + 1, shared);
      di->item.pszText = shared;  // the owner's buffer, valid until copied
    }
    return 0;
  };
  TVINSERTSTRUCT tvi{TVI_ROOT, TVI_LAST, {}};
  tvi.item.mask = TVIF_TEXT | TVIF_PARAM;
  tvi.item.pszText = LPSTR_TEXTCALLBACK;
  tvi.item.lParam = 7;
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(t, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tvi)));
  EXPECT_EQ(Text(t, item), u"Row 7");
  PumpMessages();
  EXPECT_GE(asked, 2);
  RECT label = LabelRect(t, item);
  EXPECT_GT(label.right - label.left, 20);
}

TEST_F(TreeViewTest, CustomDrawStagesColourRowsAndDrawAfter) {
  HWND t = MakeTree(TVS_HASLINES);
  HTREEITEM a = Add(t, u"Overdue task", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM folder = Add(t, u"Folder task", TVI_ROOT, TVI_LAST, 2);
  std::vector<DWORD> stages;
  answers_[NM_CUSTOMDRAW] = [&stages](NMHDR* hdr) -> LRESULT {
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(hdr);
    stages.push_back(cd->nmcd.dwDrawStage);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      if (cd->nmcd.lItemlParam == 1) cd->clrTextBk = kTreeRed;
      if (cd->nmcd.lItemlParam == 2) {  // repairs the item while it is drawn, as a row painter does
        TVITEM bold{TVIF_STATE, reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec), TVIS_BOLD, TVIS_BOLD, nullptr, 0, 0, 0, 0, 0};
        SendMessage(cd->nmcd.hdr.hwndFrom, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&bold));
      }
      return CDRF_NOTIFYPOSTPAINT;
    }
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
      // A decoration at the right edge of the row.
      RECT mark{cd->nmcd.rc.right - 12, cd->nmcd.rc.top + 2, cd->nmcd.rc.right - 2, cd->nmcd.rc.bottom - 2};
      HBRUSH b = CreateSolidBrush(kGreen);
      FillRect(cd->nmcd.hdc, &mark, b);
      DeleteObject(b);
    }
    return CDRF_DODEFAULT;
  };
  InvalidateRect(t, nullptr, TRUE);
  // The parent, the tree, and the tree once more for the repaired row: it settles.
  EXPECT_LE(PumpMessages(), 3);
  stages.clear();
  InvalidateRect(t, nullptr, TRUE);
  PumpMessages();
  EXPECT_EQ(stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT, CDDS_ITEMPREPAINT,
                                        CDDS_ITEMPOSTPAINT}));
  EXPECT_GT(CountColor(t, LabelRect(t, a), kTreeRed), 50);
  RECT row{0, 0, 298, 2 * static_cast<int>(SendMessage(t, TVM_GETITEMHEIGHT, 0, 0))};
  EXPECT_GT(CountColor(t, row, kGreen), 100);
  EXPECT_TRUE(State(t, folder) & TVIS_BOLD);
}

TEST_F(TreeViewTest, SortingByTextAndByCallback) {
  HWND t = MakeTree(0);
  HTREEITEM p = Add(t, u"parent");
  Add(t, u"pear", p, TVI_LAST, 3);
  Add(t, u"Apple", p, TVI_LAST, 1);
  Add(t, u"fig", p, TVI_LAST, 2);
  auto children = [&] {
    std::vector<std::u16string> out;
    for (HTREEITEM i = Next(t, p, TVGN_CHILD); i; i = Next(t, i, TVGN_NEXT)) out.push_back(Text(t, i));
    return out;
  };
  SendMessage(t, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(p));
  EXPECT_EQ(children(), (std::vector<std::u16string>{u"Apple", u"fig", u"pear"}));
  TVSORTCB sort{p, [](LPARAM a, LPARAM b, LPARAM descending) -> int {
                  return descending ? static_cast<int>(b - a) : static_cast<int>(a - b);
                }, 1};
  SendMessage(t, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  EXPECT_EQ(children(), (std::vector<std::u16string>{u"pear", u"fig", u"Apple"}));
}

TEST_F(TreeViewTest, DraggingAnItemBeginsADragAndTheTargetIsHighlighted) {
  HWND t = MakeTree(TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM source = Add(t, u"Move me");
  Add(t, u"Between");
  HTREEITEM target = Add(t, u"Drop here");
  POINT from = LabelMiddle(t, source);
  POINT to = LabelMiddle(t, target);
  SendMessage(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessage(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 1, from.y));  // a tremble is no drag
  EXPECT_TRUE(Of(TVN_BEGINDRAG).empty());
  SendMessage(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, from.y + 30));
  auto drags = Of(TVN_BEGINDRAG);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].item, source);
  EXPECT_EQ(drags[0].pt.x, from.x);
  EXPECT_EQ(drags[0].pt.y, from.y);
  // The parent tracks the drag: it hit-tests and highlights the target.
  TVHITTESTINFO hit = Hit(t, to);
  ASSERT_EQ(hit.hItem, target);
  SendMessage(t, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(hit.hItem));
  EXPECT_EQ(Next(t, nullptr, TVGN_DROPHILITE), target);
  EXPECT_TRUE(State(t, target) & TVIS_DROPHILITED);
  EXPECT_GT(CountColor(t, LabelRect(t, target), GetSysColor(COLOR_HIGHLIGHT)), 20);
  SendMessage(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  SendMessage(t, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  EXPECT_TRUE(Of(NM_CLICK).empty());  // a drag is not a click
  EXPECT_EQ(Of(TVN_BEGINDRAG).size(), 1u);
  SendMessage(t, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  EXPECT_FALSE(State(t, target) & TVIS_DROPHILITED);
  EXPECT_EQ(Next(t, nullptr, TVGN_DROPHILITE), nullptr);
  // A drag image of the item: its icon and label in one picture.
  auto image = reinterpret_cast<HIMAGELIST>(SendMessage(t, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(source)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(image), 1);
  ImageList_Destroy(image);
}

TEST_F(TreeViewTest, ScrollBarTapsAndEnsureVisibleMoveTheRows) {
  HWND t = MakeTree(TVS_HASLINES, 10, 10, 300, 200);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 40; ++i) {
    std::u16string text = u"Task " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + (i >= 26 ? u"2" : u"");
    items.push_back(Add(t, text.c_str()));
  }
  int visible = static_cast<int>(SendMessage(t, TVM_GETVISIBLECOUNT, 0, 0));
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 40);
  RECT client{};
  GetClientRect(t, &client);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_GT(CountColor(t, {client.right - bar, 0, client.right, client.bottom}, GetSysColor(COLOR_BTNFACE)), 50);
  auto first = [&] { return Next(t, nullptr, TVGN_FIRSTVISIBLE); };
  Tap(t, client.right - bar / 2, client.bottom - bar / 2);  // the down arrow
  EXPECT_EQ(first(), items[1]);
  Tap(t, client.right - bar / 2, client.bottom - bar - 3);  // the track below the thumb
  EXPECT_EQ(first(), items[1 + static_cast<size_t>(visible)]);
  Tap(t, client.right - bar / 2, bar / 2);  // the up arrow
  EXPECT_EQ(first(), items[static_cast<size_t>(visible)]);
  SendMessage(t, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
  EXPECT_EQ(first(), items[5]);
  SendMessage(t, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(first(), items[40 - static_cast<size_t>(visible)]);
  SendMessage(t, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[2]));
  EXPECT_EQ(first(), items[2]);
  // Rows are tapped where they are shown now.
  Tap(t, 40, 3);
  EXPECT_EQ(Caret(t), items[2]);
  // The keyboard keeps the caret on screen.
  Key(t, VK_END);
  EXPECT_EQ(Caret(t), items[39]);
  EXPECT_EQ(first(), items[40 - static_cast<size_t>(visible)]);
}

// A row cut off by the bottom edge is tapped on its caption, then twice on
// its check box, each tap where it showed before the first: it comes up
// just far enough to end at the edge, so every tap lands on it (the rows
// moved a whole row under the stylus, and the box of the next task was
// ticked). A line up then puts a whole row at the top again.
TEST_F(TreeViewTest, ARowCutByTheBottomEdgeComesUpUnderTheStylus) {
  HWND t = MakeTree(TVS_CHECKBOXES | TVS_HASLINES);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 30; ++i) items.push_back(Add(t, (u"Task " + platform::Utf8ToUtf16(std::to_string(i))).c_str()));
  const int h = static_cast<int>(SendMessage(t, TVM_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 4);
  RECT frame{};
  GetWindowRect(t, &frame);
  RECT client{};
  GetClientRect(t, &client);
  const int border = (frame.bottom - frame.top) - client.bottom;
  SetWindowPos(t, nullptr, 0, 0, frame.right - frame.left, 7 * h + h / 2 + border, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(t, &client);
  ASSERT_EQ(client.bottom, 7 * h + h / 2);
  const HTREEITEM cut = items[7];
  const RECT before = LabelRect(t, cut);
  ASSERT_LT(before.top, client.bottom);
  ASSERT_GT(before.bottom, client.bottom);
  const int y = (before.top + client.bottom) / 2;
  const POINT caption{(before.left + before.right) / 2, y};
  const POINT box{FindPart(t, items[0], TVHT_ONITEMSTATEICON).x, y};  // every row's box is there

  TapAt(t, caption);
  EXPECT_EQ(Caret(t), cut);
  EXPECT_EQ(LabelRect(t, cut).bottom, client.bottom) << "brought up only as far as it takes";
  EXPECT_EQ(Hit(t, caption).hItem, cut);
  TapAt(t, box);
  EXPECT_EQ(State(t, cut, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  TapAt(t, box);
  EXPECT_EQ(State(t, cut, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(Caret(t), cut);
  for (HTREEITEM item : items) EXPECT_EQ(State(t, item, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(Of(TVN_SELCHANGED).size(), 1u) << "no other row was selected on the way";

  // The top row is cut now; a line up shows it whole.
  const HTREEITEM first = Next(t, nullptr, TVGN_FIRSTVISIBLE);
  ASSERT_LT(LabelRect(t, first).top, 0);
  SendMessage(t, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(Next(t, nullptr, TVGN_FIRSTVISIBLE), first);
  EXPECT_EQ(LabelRect(t, first).top, 0);
}

TEST_F(TreeViewTest, HorizontalScrollShiftsRowsAndThumbPositionZeroResets) {
  HWND t = MakeTree(TVS_HASLINES | TVS_LINESATROOT, 10, 10, 120, 100);
  HTREEITEM item = Add(t, u"A caption much wider than the tree is");
  PumpMessages();  // painting measures the rows
  LONG left = LabelRect(t, item).left;
  SendMessage(t, WM_HSCROLL, SB_LINERIGHT, 0);
  LONG indent = static_cast<LONG>(SendMessage(t, TVM_GETINDENT, 0, 0));
  EXPECT_EQ(LabelRect(t, item).left, left - indent);
  EXPECT_EQ(GetScrollPos(t, SB_HORZ), indent);  // the painter reads it so
  SendMessage(t, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(LabelRect(t, item).left, left);
  EXPECT_EQ(GetScrollPos(t, SB_HORZ), 0);
  SendMessage(t, WM_HSCROLL, SB_LINELEFT, 0);  // never left of the start
  EXPECT_EQ(LabelRect(t, item).left, left);
}

TEST_F(TreeViewTest, TapAndHoldGoesToTheShellUnlessTheParentDeclines) {
  HWND t = MakeTree(TVS_HASLINES);
  HTREEITEM item = Add(t, u"Hold me");
  static std::vector<std::pair<HWND, DWORD_PTR>> held;
  held.clear();
  platform::controls::ScopedHoldRecognizer recognizer([](HWND control, POINT, DWORD_PTR spec) -> BOOL {
    held.push_back({control, spec});
    return TRUE;
  });
  TapAt(t, LabelMiddle(t, item));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].first, t);
  EXPECT_EQ(held[0].second, reinterpret_cast<DWORD_PTR>(item));
  EXPECT_EQ(Caret(t), item);
  EXPECT_TRUE(Of(NM_CLICK).empty());  // a held tap is not a click
  answers_[NM_RECOGNIZEGESTURE] = [](NMHDR*) -> LRESULT { return TRUE; };
  TapAt(t, LabelMiddle(t, item));
  EXPECT_EQ(held.size(), 1u);
  EXPECT_EQ(Of(NM_CLICK).size(), 1u);
}

TEST_F(TreeViewTest, TheFrameworkWrapperReachesEveryPart) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_EDITLABELS, RECT{10, 10, 310, 310},
                          CWnd::FromHandle(parent_), 1003));
  HTREEITEM root = tree.InsertItem(u"Projects");
  HTREEITEM kid = tree.InsertItem(u"Garden", root);
  tree.SetItemData(kid, 0x1234);
  EXPECT_EQ(tree.GetItemData(kid), 0x1234u);
  EXPECT_EQ(tree.GetItemText(kid), CString(u"Garden"));
  EXPECT_TRUE(tree.ItemHasChildren(root));
  EXPECT_FALSE(tree.ItemHasChildren(kid));
  tree.SetCheck(kid, TRUE);
  EXPECT_TRUE(tree.GetCheck(kid));
  tree.SetItemState(root, TVIS_BOLD, TVIS_BOLD);
  EXPECT_EQ(tree.GetItemState(root, TVIS_BOLD), TVIS_BOLD);
  EXPECT_TRUE(tree.SelectItem(kid));  // selecting opens the way to it
  EXPECT_EQ(tree.GetSelectedItem(), kid);
  EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED));
  RECT rc{};
  EXPECT_TRUE(tree.GetItemRect(kid, &rc, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(POINT{rc.left + 2, rc.top + 2}, &flags), kid);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);
  tree.SetIndent(32);
  EXPECT_EQ(tree.GetIndent(), 32u);
  CEdit* edit = tree.EditLabel(kid);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(tree.GetEditControl()->GetSafeHwnd(), edit->GetSafeHwnd());
  EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
  EXPECT_EQ(tree.GetEditControl(), nullptr);
  EXPECT_EQ(tree.GetCount(), 2u);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

// A tree shaped like the program's own: it answers its reflected gesture
// question itself and watches its drags.
class CHoldlessTree : public CTreeCtrl {
 public:
  std::vector<HTREEITEM> dragged;

 protected:
  afx_msg BOOL OnGesture(NMHDR*, LRESULT* result) {
    *result = 1;  // no tap-and-hold on this tree
    return TRUE;
  }
  afx_msg BOOL OnBeginDrag(NMHDR* hdr, LRESULT*) {
    dragged.push_back(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem);
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHoldlessTree, CTreeCtrl)
ON_NOTIFY_REFLECT_EX(NM_RECOGNIZEGESTURE, &CHoldlessTree::OnGesture)
ON_NOTIFY_REFLECT_EX(TVN_BEGINDRAG, &CHoldlessTree::OnBeginDrag)
END_MESSAGE_MAP()

TEST_F(TreeViewTest, ADerivedTreeSeesItsOwnNotificationsReflected) {
  static int holds = 0;
  holds = 0;
  platform::controls::ScopedHoldRecognizer recognizer([](HWND, POINT, DWORD_PTR) -> BOOL { return ++holds, TRUE; });
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr));
  CHoldlessTree tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, RECT{0, 0, 480, 600}, &frame, 1003));
  HTREEITEM a = tree.InsertItem(u"Drag me");
  tree.InsertItem(u"Onto me");
  RECT rc{};
  tree.GetItemRect(a, &rc, TRUE);
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 5, rc.top + 5));
  EXPECT_EQ(holds, 0);  // the tree declined the gesture itself
  EXPECT_EQ(tree.GetSelectedItem(), a);
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.left + 5, rc.top + 60));
  EXPECT_EQ(tree.dragged, std::vector<HTREEITEM>{a});
  tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 5, rc.top + 60));
  tree.DestroyWindow();
  frame.DestroyWindow();
}

// The wheel under the pointer scrolls the rows, three a notch, as far as the
// last row allows.
TEST_F(TreeViewTest, TheWheelScrollsTheRows) {
  HWND t = MakeTree(TVS_HASBUTTONS, 10, 10, 300, 150);
  std::vector<HTREEITEM> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(Add(t, u"task"));
  POINT over{50, 50};
  ClientToScreen(t, &over);
  platform::gui::PostWheelInput(over, -WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(Next(t, nullptr, TVGN_FIRSTVISIBLE), rows[3]);
  platform::gui::PostWheelInput(over, -20 * WHEEL_DELTA);
  PumpMessages();
  const HTREEITEM lastTop = Next(t, nullptr, TVGN_FIRSTVISIBLE);
  EXPECT_NE(lastTop, rows[3]);
  EXPECT_NE(Next(t, lastTop, TVGN_NEXTVISIBLE), nullptr);  // no empty page below the last row
  platform::gui::PostWheelInput(over, 40 * WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(Next(t, nullptr, TVGN_FIRSTVISIBLE), rows[0]);
}

TEST_F(TreeViewTest, PictureOfATaskTree) {
  HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 10, 10, 460, 400);
  SendMessage(t, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(CheckBoxList(26)));
  SendMessage(t, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(IconList(26)));
  auto add = [&](LPCTSTR text, HTREEITEM parent, int check, int icon, UINT extra = 0) {
    return Add(t, text, parent, TVI_LAST, 0, INDEXTOSTATEIMAGEMASK(check) | extra, icon);
  };
  HTREEITEM home = add(u"Home", TVI_ROOT, 1, 0, TVIS_BOLD | TVIS_EXPANDED);
  add(u"Fix the gate", home, 2, 1);
  HTREEITEM garden = add(u"Garden", home, 1, 0, TVIS_EXPANDED);
  add(u"Plant tulips", garden, 1, 2);
  add(u"Mow the lawn", garden, 2, 2);
  add(u"Call plumber", home, 1, 1);
  HTREEITEM work = add(u"Work", TVI_ROOT, 1, 0, TVIS_BOLD | TVIS_EXPANDED);
  HTREEITEM report = add(u"Quarterly report", work, 1, 1);
  add(u"Book flights", work, 2, 2);
  HTREEITEM later = add(u"Someday", TVI_ROOT, 1, 0);
  add(u"Learn the cello", later, 1, 2);
  SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(report));
  SetFocus(t);
  PumpMessages();
  EXPECT_GT(CountColor(t, LabelRect(t, report), GetSysColor(COLOR_HIGHLIGHT)), 20);
  EXPECT_TRUE(ScreenMatchesPicture("platform/treeview.png"));
}

}  // namespace
}  // namespace vorbel::test
