// The list view driven as a user would on the offscreen screen: taps that
// select, check boxes, label edits, header taps, scrolling, owner-drawn
// and custom-drawn rows; the notifications the parent hears and the states
// the rows end in. The committed picture is tests/fixtures/platform/listview.png;
// set VORBEL_UPDATE_FIXTURES=1 to rewrite it.
#include "platform/gui/Input.h"
#include "platform/gui/controls/ListCtrl.h"
#include "platform/gui/controls/ListViewControl.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/TestColors.h"
#include "tests/support/Picture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

constexpr int kListId = 30;

// What a list told its parent.
struct ListNotice {
  UINT code;
  int item;
  int subItem;
  UINT newState;
  UINT oldState;
  std::u16string text;  // label edits: the text, or "<null>" when cancelled
  bool null = false;
};

// An image list of solid squares; `draw` may paint each picture instead.
HIMAGELIST MakeImages(int size, int count, const std::function<void(HDC, RECT, int)>& draw) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(dc, size * count, size);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, size * count, size};
  HBRUSH magenta = CreateSolidBrush(kMagenta);
  FillRect(dc, &all, magenta);
  DeleteObject(magenta);
  for (int n = 0; n < count; ++n) draw(dc, RECT{n * size, 0, (n + 1) * size, size}, n);
  SelectObject(dc, old);
  DeleteDC(dc);
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 1);
  ImageList_AddMasked(list, strip, kMagenta);
  DeleteObject(strip);
  return list;
}

HIMAGELIST SolidImages(int size, const std::vector<COLORREF>& colors) {
  return MakeImages(size, static_cast<int>(colors.size()), [&](HDC dc, RECT rc, int n) {
    HBRUSH b = CreateSolidBrush(colors[static_cast<size_t>(n)]);
    FillRect(dc, &rc, b);
    DeleteObject(b);
  });
}

// The check-box pictures the program uses: blank, empty box, ticked box.
HIMAGELIST CheckImages(int size) {
  return MakeImages(size, 3, [](HDC dc, RECT rc, int n) {
    if (n == 0) return;
    InflateRect(&rc, -2, -2);
    DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONCHECK | (n == 2 ? DFCS_CHECKED : 0));
  });
}

class ListViewTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    PaintHandlers()[parent_] = [this](HWND, UINT msg, WPARAM w, LPARAM l, LRESULT* r) { return OnParent(msg, w, l, r); };
  }

  bool OnParent(UINT msg, WPARAM w, LPARAM l, LRESULT* r) {
    if (msg == WM_MEASUREITEM && measure_) {
      measure_(reinterpret_cast<MEASUREITEMSTRUCT*>(l));
      *r = TRUE;
      return true;
    }
    if (msg == WM_DRAWITEM && draw_) {
      draw_(reinterpret_cast<DRAWITEMSTRUCT*>(l));
      *r = TRUE;
      return true;
    }
    if (msg == WM_COMMAND) notices_.push_back({msg, LOWORD(w), HIWORD(w), 0});
    if (msg != WM_NOTIFY) return false;
    auto* h = reinterpret_cast<NMHDR*>(l);
    *r = 0;
    if (h->code == LVN_GETDISPINFO) {
      auto* info = reinterpret_cast<NMLVDISPINFO*>(l);
      if (info->item.mask & LVIF_TEXT) {
        // Our own text, handed over by pointer as the program's pages do.
        dispText_ = u"Row " + std::u16string(1, static_cast<char16_t>(u'A' + info->item.lParam)) +
                    (info->item.iSubItem ? u" sub" : u"");
        info->item.pszText = dispText_.data();
      }
      return true;
    }
    if (h->code == NM_CUSTOMDRAW) {
      if (customDraw_) *r = customDraw_(reinterpret_cast<NMLVCUSTOMDRAW*>(l));
      return true;
    }
    notices_.push_back({msg, static_cast<int>(h->idFrom), h->code, 0});
    ListNotice n{h->code, -1, -1, 0, 0, {}};
    if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED || h->code == LVN_COLUMNCLICK ||
        h->code == LVN_INSERTITEM || h->code == LVN_DELETEITEM) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
      n = {h->code, nm->iItem, nm->iSubItem, nm->uNewState, nm->uOldState, {}};
    } else if (h->code == NM_CLICK || h->code == NM_DBLCLK) {
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(l);
      n = {h->code, nm->iItem, nm->iSubItem, 0, 0, {}};
    } else if (h->code == LVN_BEGINLABELEDIT || h->code == LVN_ENDLABELEDIT) {
      auto* nm = reinterpret_cast<NMLVDISPINFO*>(l);
      n.item = nm->item.iItem;
      n.null = nm->item.pszText == nullptr;
      if (nm->item.pszText) n.text = nm->item.pszText;
    } else if (h->code == LVN_KEYDOWN) {
      n.item = reinterpret_cast<NMLVKEYDOWN*>(l)->wVKey;
    }
    list_.push_back(n);
    if (answer_) *r = answer_(h);
    return true;
  }

  // A report list: columns "Name" and "Due", rows "Item i" / "Due i", item data i.
  HWND MakeList(DWORD style, int rows, int height = 200) {
    HWND l = Make(u"SysListView32", u"", LVS_REPORT | style, 10, 10, 300, height, kListId);
    AddColumn(l, 0, u"Name", 150);
    AddColumn(l, 1, u"Due", 100);
    for (int i = 0; i < rows; ++i) {
      std::u16string name = u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      AddRow(l, i, name.c_str(), i);
      std::u16string due = u"Due " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      SetText(l, i, 1, due.c_str());
    }
    list_.clear();
    notices_.clear();
    return l;
  }
  static void AddColumn(HWND l, int at, LPCTSTR text, int width) {
    LVCOLUMN c{LVCF_TEXT | LVCF_WIDTH, 0, width, const_cast<LPTSTR>(text), 0, 0, 0, 0};
    SendMessage(l, LVM_INSERTCOLUMN, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c));
  }
  static int AddRow(HWND l, int at, LPCTSTR text, LPARAM data, UINT state = 0) {
    LVITEM item{LVIF_TEXT | LVIF_PARAM | LVIF_STATE, at, 0, state, LVIS_STATEIMAGEMASK | LVIS_SELECTED, const_cast<LPTSTR>(text),
                0, 0, data, 0};
    return static_cast<int>(SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
  }
  static void SetText(HWND l, int i, int sub, LPCTSTR text) {
    LVITEM item{};
    item.iSubItem = sub;
    item.pszText = const_cast<LPTSTR>(text);
    SendMessage(l, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  static std::u16string TextAt(HWND l, int i, int sub) {
    TCHAR buf[128] = {};
    LVITEM item{};
    item.iSubItem = sub;
    item.pszText = buf;
    item.cchTextMax = 128;
    SendMessage(l, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    return buf;
  }
  static UINT State(HWND l, int i, UINT mask = 0xFFFF) {
    return static_cast<UINT>(SendMessage(l, LVM_GETITEMSTATE, static_cast<WPARAM>(i), static_cast<LPARAM>(mask)));
  }
  static RECT ItemRect(HWND l, int i, int kind) {
    RECT rc{kind, 0, 0, 0};
    SendMessage(l, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
    return rc;
  }
  static POINT Middle(const RECT& rc) { return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }
  static void TapAt(HWND h, POINT pt) { Tap(h, pt.x, pt.y); }
  static void DoubleTapAt(HWND h, POINT pt) {
    Tap(h, pt.x, pt.y);
    SendMessage(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  }
  // The double-tap time passing (the edit timer firing).
  static void Wait(HWND l) {
    SendMessage(l, WM_TIMER, platform::controls::kListViewEditTimer, 0);
  }
  int CountList(UINT code) const {
    int n = 0;
    for (auto& x : list_) n += x.code == code;
    return n;
  }
  const ListNotice* Last(UINT code) const {
    for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
      if (it->code == code) return &*it;
    }
    return nullptr;
  }

  std::vector<ListNotice> list_;
  std::function<LRESULT(NMHDR*)> answer_;
  std::function<LRESULT(NMLVCUSTOMDRAW*)> customDraw_;
  std::function<void(MEASUREITEMSTRUCT*)> measure_;
  std::function<void(DRAWITEMSTRUCT*)> draw_;
  std::u16string dispText_;
};

TEST_F(ListViewTest, ColumnsSubItemsAndTheHeaderAgree) {
  HWND l = MakeList(0, 3);
  EXPECT_EQ(SendMessage(l, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(TextAt(l, 1, 0), u"Item 1");
  EXPECT_EQ(TextAt(l, 2, 1), u"Due 2");
  EXPECT_EQ(TextAt(l, 2, 5), u"");  // a sub-item never set is empty
  HWND header = reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);
  RECT title{};
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&title));
  EXPECT_EQ(title.left, 150);
  EXPECT_EQ(title.right, 250);
  // Rows start under the header.
  EXPECT_GE(ItemRect(l, 0, LVIR_BOUNDS).top, title.bottom);

  // Auto-size fits the widest text; with the title, the last column reaches the edge.
  SendMessage(l, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  int fitted = static_cast<int>(SendMessage(l, LVM_GETCOLUMNWIDTH, 0, 0));
  int text = static_cast<int>(SendMessage(l, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(u"Item 1")));
  EXPECT_GT(fitted, text);
  EXPECT_LT(fitted, text + 40);
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
  EXPECT_EQ(title.right, fitted);
  SendMessage(l, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
  RECT client{};
  GetClientRect(l, &client);
  EXPECT_EQ(fitted + SendMessage(l, LVM_GETCOLUMNWIDTH, 1, 0), client.right);

  EXPECT_TRUE(SendMessage(l, LVM_DELETECOLUMN, 1, 0));
  EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_FALSE(SendMessage(l, LVM_DELETECOLUMN, 4, 0));
  LVITEM bad{LVIF_TEXT, -1, 0, 0, 0, nullptr, 0, 0, 0, 0};
  EXPECT_EQ(SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&bad)), -1);
  EXPECT_EQ(SendMessage(l, LVM_INSERTITEM, 0, 0), -1);
}

TEST_F(ListViewTest, TapSelectsAndFocusesOneRowAndTellsTheParent) {
  HWND l = MakeList(LVS_SINGLESEL, 3);
  TapAt(l, Middle(ItemRect(l, 1, LVIR_LABEL)));
  EXPECT_EQ(State(l, 1), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTIONMARK, 0, 0), 1);
  ASSERT_NE(Last(LVN_ITEMCHANGED), nullptr);
  EXPECT_EQ(Last(LVN_ITEMCHANGED)->newState, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_NE(Last(NM_CLICK), nullptr);
  EXPECT_EQ(Last(NM_CLICK)->item, 1);
  EXPECT_EQ(Count(WM_NOTIFY, NM_SETFOCUS), 1);

  list_.clear();
  TapAt(l, Middle(ItemRect(l, 2, LVIR_LABEL)));
  EXPECT_EQ(State(l, 1), 0u);
  EXPECT_EQ(State(l, 2), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // Row 1 lost selection and focus, row 2 gained both; each change asked first.
  EXPECT_EQ(CountList(LVN_ITEMCHANGING), CountList(LVN_ITEMCHANGED));
  auto change = std::find_if(list_.begin(), list_.end(),
                             [](const ListNotice& n) { return n.code == LVN_ITEMCHANGING || n.code == LVN_ITEMCHANGED; });
  ASSERT_NE(change, list_.end());
  EXPECT_EQ(change->code, LVN_ITEMCHANGING);
  EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);

  // The parent may refuse a change.
  answer_ = [](NMHDR* h) -> LRESULT { return h->code == LVN_ITEMCHANGING; };
  TapAt(l, Middle(ItemRect(l, 0, LVIR_LABEL)));
  EXPECT_EQ(State(l, 0, LVIS_SELECTED), 0u);
  EXPECT_EQ(State(l, 2, LVIS_SELECTED), LVIS_SELECTED);
  answer_ = nullptr;

  // A tap below the rows selects nothing and still tells the parent.
  list_.clear();
  TapAt(l, {20, 190});
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  ASSERT_NE(Last(NM_CLICK), nullptr);
  EXPECT_EQ(Last(NM_CLICK)->item, -1);
}

TEST_F(ListViewTest, KeysMoveTheSelectionAfterTellingTheParent) {
  HWND l = MakeList(LVS_SINGLESEL, 4);
  TapAt(l, Middle(ItemRect(l, 0, LVIR_LABEL)));
  Key(l, VK_DOWN);
  Key(l, VK_DOWN);
  EXPECT_EQ(State(l, 2), LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_NE(Last(LVN_KEYDOWN), nullptr);
  EXPECT_EQ(Last(LVN_KEYDOWN)->item, static_cast<int>(VK_DOWN));
  Key(l, VK_END);
  EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
  Key(l, VK_DOWN);  // stays on the last row
  EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
  list_.clear();
  Key(l, VK_SPACE);  // without LVS_EX_CHECKBOXES only the parent hears it
  EXPECT_EQ(CountList(LVN_KEYDOWN), 1);
  EXPECT_EQ(CountList(LVN_ITEMCHANGED), 0);
}

TEST_F(ListViewTest, StateImagesAreCheckBoxesDrawnFromTheEntryBefore) {
  HWND l = MakeList(LVS_SINGLESEL, 3);
  // Entry 0 red, 1 green, 2 blue: state index n must show entry n - 1.
  HIMAGELIST states = SolidImages(16, {kRed, kGreen, kBlue});
  SendMessage(l, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(states));
  LVITEM item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(2);
  SendMessage(l, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  item.state = INDEXTOSTATEIMAGEMASK(3);
  SendMessage(l, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
  LVHITTESTINFO hit{};
  hit.pt = Middle(ItemRect(l, 0, LVIR_BOUNDS));
  hit.pt.x = ItemRect(l, 0, LVIR_BOUNDS).left + 10;
  ASSERT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
  EXPECT_EQ(Pixel(l, hit.pt.x, hit.pt.y), kGreen);
  POINT second{hit.pt.x, Middle(ItemRect(l, 1, LVIR_BOUNDS)).y};
  EXPECT_EQ(Pixel(l, second.x, second.y), kBlue);
  POINT third{hit.pt.x, Middle(ItemRect(l, 2, LVIR_BOUNDS)).y};
  EXPECT_NE(Pixel(l, third.x, third.y), kRed);  // index 0: no state image

  // The program's own check toggling: a tap on the box is a click on the row
  // with the point; the list itself changes nothing but the selection.
  TapAt(l, hit.pt);
  EXPECT_EQ(State(l, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(Last(NM_CLICK)->item, 0);

  // With LVS_EX_CHECKBOXES the list flips the box itself (1 empty, 2 ticked).
  SendMessage(l, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  EXPECT_EQ(State(l, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  TapAt(l, third);
  EXPECT_EQ(State(l, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  Key(l, VK_SPACE);
  EXPECT_EQ(State(l, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  ASSERT_NE(Last(LVN_ITEMCHANGED), nullptr);
  EXPECT_EQ(Last(LVN_ITEMCHANGED)->oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(ListViewTest, CallbackTextsAreAskedForEachTime) {
  HWND l = Make(u"SysListView32", u"", LVS_REPORT | LVS_NOCOLUMNHEADER, 10, 10, 300, 200, kListId);
  AddColumn(l, 0, u"Place", 200);
  AddColumn(l, 1, u"More", 80);
  AddRow(l, 0, LPSTR_TEXTCALLBACK, 1);
  AddRow(l, 0, LPSTR_TEXTCALLBACK, 0);
  SetText(l, 1, 1, LPSTR_TEXTCALLBACK);
  EXPECT_EQ(TextAt(l, 0, 0), u"Row A");
  EXPECT_EQ(TextAt(l, 1, 0), u"Row B");
  EXPECT_EQ(TextAt(l, 1, 1), u"Row B sub");
  EXPECT_EQ(IsWindowVisible(reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0))), FALSE);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).top, 0);  // no header: rows from the top

  // Finding by item data and sorting with the program's comparison.
  LVFINDINFO find{LVFI_PARAM, nullptr, 1, {0, 0}, 0};
  EXPECT_EQ(SendMessage(l, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
  SendMessage(l, LVM_SETSELECTIONMARK, 0, 1);
  auto descending = [](LPARAM a, LPARAM b, LPARAM) -> int { return static_cast<int>(b - a); };
  EXPECT_TRUE(SendMessage(l, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+descending)));
  EXPECT_EQ(TextAt(l, 0, 0), u"Row B");
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTIONMARK, 0, 0), 0);  // the mark follows its row
  find.flags = LVFI_STRING;
  find.psz = u"row a";
  EXPECT_EQ(SendMessage(l, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
}

TEST_F(ListViewTest, SecondTapOnTheSelectedLabelEditsIt) {
  HWND l = MakeList(LVS_SINGLESEL | LVS_EDITLABELS, 3);
  POINT label = Middle(ItemRect(l, 1, LVIR_LABEL));
  TapAt(l, label);
  Wait(l);
  EXPECT_EQ(SendMessage(l, LVM_GETEDITCONTROL, 0, 0), 0);  // the first tap only selects
  TapAt(l, label);
  Wait(l);
  HWND edit = reinterpret_cast<HWND>(SendMessage(l, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(TextOf(edit), u"Item 1");
  ASSERT_NE(Last(LVN_BEGINLABELEDIT), nullptr);
  EXPECT_EQ(Last(LVN_BEGINLABELEDIT)->item, 1);

  // Enter ends it; the parent answers TRUE to keep the text.
  answer_ = [](NMHDR* h) -> LRESULT { return h->code == LVN_ENDLABELEDIT; };
  Type(edit, u"Renamed");
  Key(edit, VK_RETURN);
  EXPECT_EQ(SendMessage(l, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_FALSE(IsWindow(edit));
  ASSERT_NE(Last(LVN_ENDLABELEDIT), nullptr);
  EXPECT_EQ(Last(LVN_ENDLABELEDIT)->text, u"Renamed");
  EXPECT_EQ(TextAt(l, 1, 0), u"Renamed");
  EXPECT_EQ(GetFocus(), l);

  // Answered 0 (as the program's pages do) the row keeps its text; Escape gives no text at all.
  answer_ = nullptr;
  edit = reinterpret_cast<HWND>(SendMessage(l, LVM_EDITLABEL, 1, 0));
  ASSERT_NE(edit, nullptr);
  Type(edit, u"Other");
  Key(edit, VK_RETURN);
  EXPECT_EQ(TextAt(l, 1, 0), u"Renamed");
  edit = reinterpret_cast<HWND>(SendMessage(l, LVM_EDITLABEL, 1, 0));
  Key(edit, VK_ESCAPE);
  EXPECT_TRUE(Last(LVN_ENDLABELEDIT)->null);

  // A double tap never edits; a parent refusing the begin stops it.
  DoubleTapAt(l, label);
  Wait(l);
  EXPECT_EQ(SendMessage(l, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_EQ(Last(NM_DBLCLK)->item, 1);
  answer_ = [](NMHDR* h) -> LRESULT { return h->code == LVN_BEGINLABELEDIT; };
  TapAt(l, label);
  Wait(l);
  EXPECT_EQ(SendMessage(l, LVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(ListViewTest, EditEndsWhenTheRowGoesOrTheListIsTappedElsewhere) {
  HWND l = MakeList(LVS_EDITLABELS, 3);
  HWND edit = reinterpret_cast<HWND>(SendMessage(l, LVM_EDITLABEL, 2, 0));
  ASSERT_NE(edit, nullptr);
  TapAt(l, Middle(ItemRect(l, 0, LVIR_LABEL)));  // the edit loses the focus: it ends with its text
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(Last(LVN_ENDLABELEDIT)->null);
  edit = reinterpret_cast<HWND>(SendMessage(l, LVM_EDITLABEL, 2, 0));
  SendMessage(l, LVM_DELETEITEM, 2, 0);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(SendMessage(l, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(l, LVM_EDITLABEL, 7, 0), 0);
}

TEST_F(ListViewTest, TappingAColumnTitleTellsTheParentTheColumn) {
  HWND l = MakeList(0, 2);
  HWND header = reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0));
  RECT title{};
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&title));
  TapAt(header, Middle(title));
  ASSERT_NE(Last(LVN_COLUMNCLICK), nullptr);
  EXPECT_EQ(Last(LVN_COLUMNCLICK)->subItem, 1);
  EXPECT_EQ(Last(LVN_COLUMNCLICK)->item, -1);

  // Dragging the divider between the titles resizes the first column.
  SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
  SendMessage(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 5));
  SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(110, 5));
  EXPECT_EQ(SendMessage(l, LVM_GETCOLUMNWIDTH, 0, 0), 110);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).right, 210);

  // Without sort header the titles are not buttons.
  HWND plain = Make(u"SysListView32", u"", LVS_REPORT | LVS_NOSORTHEADER, 10, 300, 300, 100, 31);
  AddColumn(plain, 0, u"Item", 140);
  list_.clear();
  Tap(reinterpret_cast<HWND>(SendMessage(plain, LVM_GETHEADER, 0, 0)), 20, 5);
  EXPECT_EQ(CountList(LVN_COLUMNCLICK), 0);
}

TEST_F(ListViewTest, ScrollsByBarKeysAndEnsureVisible) {
  HWND l = MakeList(LVS_SINGLESEL, 30);
  int page = static_cast<int>(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 2);
  ASSERT_LT(page, 30);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);
  RECT client{};
  GetClientRect(l, &client);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The scroll bar's down arrow, then the track below the thumb.
  Tap(l, client.right - bar / 2, client.bottom - bar / 2);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 1);
  Tap(l, client.right - bar / 2, client.bottom - bar - 2);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 1 + page);
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), 0);  // the bar selects nothing

  int h = ItemRect(l, 0, LVIR_BOUNDS).bottom - ItemRect(l, 0, LVIR_BOUNDS).top;
  SendMessage(l, LVM_SCROLL, 0, -h * (page + 1));
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);
  SendMessage(l, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 30 - page);
  SendMessage(l, LVM_ENSUREVISIBLE, 3, FALSE);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 3);

  // Keys keep the focused row in view; the rows' rectangles follow the scrolling.
  TapAt(l, Middle(ItemRect(l, 3, LVIR_LABEL)));
  Key(l, VK_END);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 30 - page);
  EXPECT_LT(ItemRect(l, 29, LVIR_BOUNDS).bottom, client.bottom + 1);
  Key(l, VK_HOME);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);
  // Fewer rows than a page: no scroll bar, nothing to scroll.
  SendMessage(l, LVM_DELETEALLITEMS, 0, 0);
  AddRow(l, 0, u"Only", 0);
  SendMessage(l, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);
}

// A row cut off by the bottom edge, under a header: two taps on its box,
// both where it showed before the first, tick it and clear it again. It
// comes up just far enough to end at the edge, so the second tap lands on
// it too (the rows moved a whole row under the stylus, and the box of the
// row below was ticked). The row cut at the top now comes down whole under
// a tap on it; a line up and a row from further down put whole rows at the
// top, and a partial look leaves a cut row as it is.
TEST_F(ListViewTest, ARowCutByTheBottomEdgeComesUpUnderTheStylus) {
  HWND l = MakeList(LVS_SINGLESEL, 30);
  SendMessage(l, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  SendMessage(l, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(CheckImages(16)));
  const RECT first = ItemRect(l, 0, LVIR_BOUNDS);
  const int h = first.bottom - first.top, header = first.top;
  ASSERT_GT(h, 4);
  ASSERT_GT(header, 0);
  RECT frame{}, client{};
  GetWindowRect(l, &frame);
  GetClientRect(l, &client);
  const int border = (frame.bottom - frame.top) - client.bottom;
  SetWindowPos(l, nullptr, 0, 0, frame.right - frame.left, header + 7 * h + h / 2 + border, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(l, &client);
  ASSERT_EQ(client.bottom, header + 7 * h + h / 2);
  const RECT before = ItemRect(l, 7, LVIR_BOUNDS);
  ASSERT_LT(before.top, client.bottom);
  ASSERT_GT(before.bottom, client.bottom);
  const POINT box{(ItemRect(l, 7, LVIR_ICON).left + ItemRect(l, 7, LVIR_BOUNDS).left) / 2 + 3,
                  (before.top + client.bottom) / 2};
  LVHITTESTINFO hit{box, 0, -1, -1};
  ASSERT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 7);
  ASSERT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
  list_.clear();

  TapAt(l, box);
  EXPECT_EQ(State(l, 7, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(ItemRect(l, 7, LVIR_BOUNDS).bottom, client.bottom) << "brought up only as far as it takes";
  EXPECT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 7);
  TapAt(l, box);
  EXPECT_EQ(State(l, 7, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  for (int i = 0; i < 30; ++i) EXPECT_EQ(State(l, i, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << i;
  EXPECT_EQ(State(l, 7, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(Last(NM_CLICK)->item, 7);
  EXPECT_EQ(CountList(NM_CLICK), 2);

  // The top row is cut now: a tap on what shows of it brings it down whole
  // under the stylus; a line up does so too.
  ASSERT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);
  ASSERT_LT(ItemRect(l, 0, LVIR_BOUNDS).top, header);
  const POINT topPart{Middle(ItemRect(l, 0, LVIR_LABEL)).x, (header + ItemRect(l, 0, LVIR_BOUNDS).bottom) / 2};
  TapAt(l, topPart);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).top, header);
  EXPECT_EQ(Last(NM_CLICK)->item, 0);
  LVHITTESTINFO onTop{topPart, 0, -1, -1};
  EXPECT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&onTop)), 0);
  TapAt(l, box);
  ASSERT_LT(ItemRect(l, 0, LVIR_BOUNDS).top, header);
  SendMessage(l, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).top, header);

  // A partial look leaves a cut row; the row after it comes by whole rows.
  ASSERT_GT(ItemRect(l, 7, LVIR_BOUNDS).bottom, client.bottom);
  SendMessage(l, LVM_ENSUREVISIBLE, 7, TRUE);
  EXPECT_GT(ItemRect(l, 7, LVIR_BOUNDS).bottom, client.bottom);
  SendMessage(l, LVM_ENSUREVISIBLE, 10, FALSE);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 10 - 7 + 1);
  EXPECT_EQ(ItemRect(l, 4, LVIR_BOUNDS).top, header);
}

TEST_F(ListViewTest, ColumnsWiderThanTheListScrollSidewaysWithTheHeader) {
  HWND l = MakeList(LVS_SINGLESEL, 3);
  HWND header = reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0));
  RECT client{};
  GetClientRect(l, &client);
  int bar = GetSystemMetrics(SM_CYHSCROLL);
  auto headerLeft = [&] {
    RECT hr{};
    GetWindowRect(header, &hr);
    POINT pt{hr.left, hr.top};
    ScreenToClient(l, &pt);
    return pt.x;
  };
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).left, 0);
  SendMessage(l, LVM_SETCOLUMNWIDTH, 1, 300);  // 150 + 300 in a list 300 wide
  PumpMessages();
  // The bar along the bottom: its right arrow moves a line, the track a page.
  RECT strip{0, client.bottom - bar, client.right, client.bottom};
  EXPECT_GT(CountColor(l, strip, GetSysColor(COLOR_SCROLLBAR)), 100);
  Tap(l, client.right - bar / 2, client.bottom - bar / 2);
  int line = platform::gdi::ScalePixels(16);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).left, -line);
  EXPECT_EQ(headerLeft(), -line);
  Tap(l, client.right - bar - 4, client.bottom - bar / 2);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).left, -150);  // as far as it goes
  EXPECT_EQ(headerLeft(), -150);
  EXPECT_EQ(GetScrollPos(l, SB_HORZ), 150);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(l, SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 449);
  EXPECT_EQ(si.nPage, 300u);
  // A tap on a row now lands in the second column.
  list_.clear();
  Tap(l, 10, ItemRect(l, 1, LVIR_BOUNDS).top + 2);
  const ListNotice* click = Last(NM_CLICK);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->item, 1);
  EXPECT_EQ(click->subItem, 1);
  SendMessage(l, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).left, 0);
  SendMessage(l, LVM_SCROLL, 40, 0);
  EXPECT_EQ(headerLeft(), -40);
  // Narrow again: the bar goes and the list shows its left edge.
  SendMessage(l, LVM_SETCOLUMNWIDTH, 1, 100);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).left, 0);
  EXPECT_EQ(headerLeft(), 0);
  EXPECT_EQ(CountColor(l, strip, GetSysColor(COLOR_SCROLLBAR)), 0);
}

TEST_F(ListViewTest, OwnerDrawnRowsAreMeasuredAndDrawnByTheParent) {
  std::vector<DRAWITEMSTRUCT> drawn;
  measure_ = [](MEASUREITEMSTRUCT* m) {
    EXPECT_EQ(m->CtlType, ODT_LISTVIEW);
    m->itemHeight = 40;
  };
  draw_ = [&](DRAWITEMSTRUCT* d) {
    drawn.push_back(*d);
    HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? kBlue : kGreen);
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
  };
  HWND l = Make(u"SysListView32", u"", LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                                            LVS_SHOWSELALWAYS, 10, 10, 300, 200, kListId);
  AddColumn(l, 0, u"Task", 300);
  for (int i = 0; i < 3; ++i) AddRow(l, i, u"task", 100 + i);
  EXPECT_EQ(ItemRect(l, 1, LVIR_BOUNDS).top, 40);
  TapAt(l, {50, 60});
  PumpMessages();
  ASSERT_GE(drawn.size(), 3u);
  bool sawSelected = false;
  for (auto& d : drawn) {
    EXPECT_EQ(d.CtlType, ODT_LISTVIEW);
    EXPECT_EQ(d.itemData, 100 + d.itemID);
    if (d.itemID == 1 && (d.itemState & ODS_SELECTED)) sawSelected = true;
  }
  EXPECT_TRUE(sawSelected);
  EXPECT_EQ(Pixel(l, 50, 60), kBlue);
  EXPECT_EQ(Pixel(l, 50, 20), kGreen);
}

TEST_F(ListViewTest, CustomDrawColoursSubItemsAndDrawsAfterEachRow) {
  std::vector<DWORD> stages;
  customDraw_ = [&](NMLVCUSTOMDRAW* cd) -> LRESULT {
    stages.push_back(cd->nmcd.dwDrawStage);
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (cd->iSubItem == 1) cd->clrTextBk = kGreen;
        return CDRF_DODEFAULT;
      case CDDS_ITEMPOSTPAINT: {
        // A sign at the right edge of each row, as the contexts page draws its icons.
        RECT sign{cd->nmcd.rc.right - 10, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom};
        HBRUSH b = CreateSolidBrush(kRed);
        FillRect(cd->nmcd.hdc, &sign, b);
        DeleteObject(b);
        return CDRF_DODEFAULT;
      }
      default: return CDRF_DODEFAULT;
    }
  };
  HWND l = MakeList(0, 2);
  PumpMessages();
  int posts = 0, subs = 0;
  for (DWORD s : stages) {
    posts += s == CDDS_ITEMPOSTPAINT;
    subs += s == (CDDS_ITEMPREPAINT | CDDS_SUBITEM);
  }
  EXPECT_GE(posts, 2);
  EXPECT_GE(subs, 4);
  EXPECT_EQ(stages.front(), CDDS_PREPAINT);
  RECT due{1, 1, 0, 0};
  due.top = 1;
  due.left = LVIR_BOUNDS;
  SendMessage(l, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&due));
  EXPECT_EQ(due.left, 150);
  EXPECT_EQ(Pixel(l, due.right - 30, due.top + 2), kGreen);
  EXPECT_EQ(Pixel(l, due.right - 3, due.top + 2), kRed);
  EXPECT_NE(Pixel(l, 40, due.top + 2), kGreen);
}

TEST_F(ListViewTest, HitTestNamesThePartsOfARow) {
  HWND l = MakeList(0, 2);
  SendMessage(l, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(SolidImages(16, {kRed})));
  SendMessage(l, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(SolidImages(16, {kBlue, kGreen})));
  struct Case {
    int x;
    UINT flags;
    int subItem;
  };
  RECT icon = ItemRect(l, 1, LVIR_ICON);
  RECT label = ItemRect(l, 1, LVIR_LABEL);
  int y = Middle(label).y;
  for (Case c : {Case{3, LVHT_ONITEMSTATEICON, 0}, Case{Middle(icon).x, LVHT_ONITEMICON, 0},
                 Case{label.left + 5, LVHT_ONITEMLABEL, 0}, Case{200, LVHT_ONITEMLABEL, 1}}) {
    LVHITTESTINFO hit{{c.x, y}, 0, -1, -1};
    EXPECT_EQ(SendMessage(l, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1) << c.x;
    EXPECT_EQ(hit.flags, c.flags) << c.x;
    EXPECT_EQ(hit.iSubItem, c.subItem) << c.x;
  }
  LVHITTESTINFO below{{20, 180}, 0, 0, 0};
  EXPECT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), -1);
  EXPECT_EQ(below.flags, LVHT_NOWHERE);
  LVHITTESTINFO right{{280, y}, 0, 0, 0};
  EXPECT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&right)), -1);
  EXPECT_EQ(SendMessage(l, LVM_HITTEST, 0, 0), -1);
}

TEST_F(ListViewTest, TapAndHoldRecognitionCanTakeATapUnlessTheParentRefuses) {
  static int asked = 0;
  asked = 0;
  platform::controls::ScopedHoldRecognizer recognizer([](HWND, POINT, DWORD_PTR item) -> BOOL {
    EXPECT_EQ(item, 1u);
    ++asked;
    return TRUE;  // as if the pen stayed down: the gesture took the tap
  });
  HWND l = MakeList(LVS_SINGLESEL, 3);
  POINT row = Middle(ItemRect(l, 1, LVIR_LABEL));
  TapAt(l, row);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  EXPECT_EQ(Count(WM_NOTIFY, NM_RECOGNIZEGESTURE), 1);
  answer_ = [](NMHDR* h) -> LRESULT { return h->code == NM_RECOGNIZEGESTURE; };  // a list with no tap-and-hold
  TapAt(l, row);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(State(l, 1, LVIS_SELECTED), LVIS_SELECTED);
}

TEST_F(ListViewTest, SortedStylesPlaceNewRowsByTheirText) {
  struct Case {
    DWORD style;
    std::u16string first, last;
  };
  for (const Case& c : {Case{0, u"pear", u"banana"}, Case{LVS_SORTASCENDING, u"Apple", u"pear"},
                        Case{LVS_SORTDESCENDING, u"pear", u"Apple"}}) {
    HWND l = Make(u"SysListView32", u"", LVS_REPORT | c.style, 10, 10, 300, 200, kListId);
    AddColumn(l, 0, u"Fruit", 200);
    for (auto text : {u"pear", u"Apple", u"banana"}) AddRow(l, 99, text, 0);
    EXPECT_EQ(TextAt(l, 0, 0), c.first) << c.style;
    EXPECT_EQ(TextAt(l, 2, 0), c.last) << c.style;
    list_.clear();
    SendMessage(l, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(CountList(LVN_DELETEALLITEMS), 1);
    EXPECT_EQ(CountList(LVN_DELETEITEM), 3);  // the parent did not ask to be spared them
    DestroyWindow(l);
  }
}

TEST_F(ListViewTest, TheFrameworkWrapperDrivesTheList) {
  CWnd parent;
  parent.Attach(parent_);
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 310, 210), &parent, kListId));
  EXPECT_EQ(list.InsertColumn(0, u"Place", LVCFMT_LEFT, 150), 0);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 1);
  EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, u"Home", INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK,
                            0, 7),
            0);
  EXPECT_EQ(list.InsertItem(1, u"Work"), 1);
  EXPECT_EQ(list.GetItemData(0), 7u);
  EXPECT_TRUE(list.SetItemData(1, 9));
  EXPECT_EQ(list.GetItemData(1), 9u);
  EXPECT_TRUE(list.GetCheck(0));
  list.SetCheck(0, FALSE);
  EXPECT_FALSE(list.GetCheck(0));
  EXPECT_EQ(list.GetItemText(1, 0), CString(u"Work"));
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(1);
  EXPECT_EQ(list.GetSelectionMark(), 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  CEdit* edit = list.EditLabel(1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(list.GetEditControl(), edit);
  list.CancelEditLabel();
  EXPECT_EQ(list.GetEditControl(), nullptr);
  EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
  EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  list.DestroyWindow();
  parent.Detach();
}

// A report list as the program's pages show one, for a person to look at.
// The wheel under the pointer scrolls the rows, three a notch.
TEST_F(ListViewTest, TheWheelScrollsTheRows) {
  HWND l = MakeList(0, 30);
  POINT over{50, 100};
  ClientToScreen(l, &over);
  platform::gui::PostWheelInput(over, -2 * WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 6);
  platform::gui::PostWheelInput(over, WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 3);
}

TEST_F(ListViewTest, PictureOfAReportList) {
  HWND l = Make(u"SysListView32", u"", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER, 10, 10, 460, 300,
                kListId);
  SendMessage(l, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  int size = platform::gdi::ScalePixels(16);
  SendMessage(l, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(CheckImages(size)));
  HIMAGELIST icons = MakeImages(size, 3, [size](HDC dc, RECT rc, int n) {
    COLORREF colors[] = {RGB(230, 160, 0), RGB(40, 120, 220), RGB(200, 40, 40)};
    HBRUSH b = CreateSolidBrush(colors[n]);
    HGDIOBJ old = SelectObject(dc, b);
    InflateRect(&rc, -size / 8, -size / 8);
    if (n == 1) Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
    else RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, size / 3, size / 3);
    SelectObject(dc, old);
    DeleteObject(b);
  });
  SendMessage(l, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
  AddColumn(l, 0, u"Task", 280);
  AddColumn(l, 1, u"Due", 150);
  const char16_t* tasks[] = {u"Call the plumber", u"Buy milk", u"Write the report", u"Renew passport",
                             u"Book flights",     u"Water plants"};
  const char16_t* dues[] = {u"Today", u"Tomorrow", u"Fri 18/12", u"Jan 2027", u"", u"Every week"};
  for (int i = 0; i < 6; ++i) {
    LVITEM item{LVIF_TEXT | LVIF_STATE | LVIF_IMAGE, i, 0, INDEXTOSTATEIMAGEMASK(i % 3 == 1 ? 3 : 2),
                LVIS_STATEIMAGEMASK, const_cast<LPTSTR>(tasks[i]), 0, i % 3, i, 0};
    SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    SetText(l, i, 1, dues[i]);
  }
  TapAt(l, Middle(ItemRect(l, 2, LVIR_LABEL)));
  PumpMessages();
  EXPECT_GT(CountColor(l, ItemRect(l, 2, LVIR_BOUNDS), GetSysColor(COLOR_HIGHLIGHT)), 100);
  EXPECT_TRUE(ScreenMatchesPicture("platform/listview.png"));
}

}  // namespace
}  // namespace vorbel::test
