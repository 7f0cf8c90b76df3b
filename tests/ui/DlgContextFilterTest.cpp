// The context filter dialog: its rows (sorted by caption ignoring case, with
// the page's counts, a "(none)" row only while the rule is OR), taps that flip
// check marks, the rule, All/None/Invert, what OK stores in the file's
// settings and Cancel does not, the closed sign; and its pictures.
#include "ui/dialogs/DlgContextFilter.h"

#include "platform/gui/controls/ListCtrl.h"
#include "resources/include/task_panels.rh"
#include "storage/DatabaseConfig.h"
#include "tests/platform/TapSupport.h"
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/DialogTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {
namespace {

// What a row shows: its text and whether it is checked.
using Row = std::pair<std::u16string, bool>;

class CFilterSteps : public ui_test::CSteppedDialog<CFilterSteps, CDlgContextFilter> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND List() const { return Item(IDC_FILTER_LIST); }
  int RowCount() const { return static_cast<int>(::SendMessage(List(), LVM_GETITEMCOUNT, 0, 0)); }
  std::u16string RowText(int row) const {
    TCHAR text[512] = {};
    LVITEM item{};
    item.pszText = text;
    item.cchTextMax = 512;
    ::SendMessage(List(), LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  bool RowChecked(int row) const {
    const UINT state = static_cast<UINT>(::SendMessage(List(), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    return STATEIMAGEMASKTOINDEX(state) == CDlgContextFilter::kChecked;
  }
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int row = 0; row < RowCount(); ++row) rows.emplace_back(RowText(row), RowChecked(row));
    return rows;
  }
  RECT RowRect(int row) const {
    RECT rc{LVIR_BOUNDS, 0, 0, 0};
    ::SendMessage(List(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
    return rc;
  }
  void TapRow(int row) const { TapAt(List(), RowRect(row)); }
  void TapLink(int id) const { TapControl(m_hWnd, id); }
};

class DlgContextFilterTest : public ContextListDialogTest {
 protected:
  void SetUp() override {
    ContextListDialogTest::SetUp();
    // In file order; the list shows them by caption ignoring case.
    AddPlace(1, u"Office");
    AddPlace(2, u"errands");
    AddPlace(3, u"Home");
    AddPlace(4, u"Garage")->SetNoOpenHours();  // closed now
    counts_ = {{1, 5}, {2, 2}, {3, 12}, {NO_CONTEXT_ID, 7}};  // none for Garage
  }
  // The stored selection, in its order.
  std::vector<LONG> Selected() {
    std::vector<LONG> ids;
    const CIntList* list = Config().GetTodoSelPlaces();
    for (int i = 0; i < list->GetCount(); ++i) ids.push_back(list->GetAt(i));
    return ids;
  }
  void Select(std::initializer_list<LONG> ids) {
    CIntList* list = Config().GetTodoSelPlaces();
    list->RemoveAll();
    for (LONG id : ids) list->Add(id);
  }

  CPlaceCountMap counts_;
};

TEST_F(DlgContextFilterTest, ShowsSortedRowsWithCountsAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    // The process's context keeps the images of the screen it started on (the
    // large one); an item font of 8 pixels picks the 16-pixel closed sign that
    // a small screen's context draws.
    if (width < 480) GetAppContext().GetSettings().m_nItemFontSize = -8;
    Config().SetTodoSelPlacesOper(1);
    Select({2, NO_CONTEXT_ID});
    CFilterSteps dlg(&counts_, nullptr);
    std::vector<Row> rows;
    std::u16string operation;
    dlg.m_steps.push_back([&](CFilterSteps& d) {
      rows = d.Rows();
      operation = TextOf(d.Item(IDC_FILTER_OPERATION));
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("context_filter_" + SizeName(width, height) + ".png", d.m_hWnd);
      TapBarButton(d.m_hWnd, ID_CANCEL_CHANGES);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const std::vector<Row> expected{{u"(none) (7)", true},   {u"errands (2)", true}, {u"Garage (0)", false},
                                    {u"Home (12)", false},   {u"Office (5)", false}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(operation, u"Operation: OR");
    EXPECT_EQ(Selected(), (std::vector<LONG>{2, NO_CONTEXT_ID}));  // cancelled: as it was
  }
}

TEST_F(DlgContextFilterTest, TapsFlipRowsAndOkStoresTheCheckedOnesTopToBottom) {
  Config().SetTodoSelPlacesOper(1);
  Select({1});
  CFilterSteps dlg(&counts_, nullptr);
  std::vector<Row> rows;
  int selected = -1;
  UINT officeState = 0;
  dlg.m_steps.push_back([&](CFilterSteps& d) {
    d.TapRow(4);  // Office: checked before, unchecked now
    d.TapRow(3);  // Home
    d.TapRow(0);  // (none)
    d.TapRow(2);  // Garage
    d.TapRow(2);  // and back
    rows = d.Rows();
    selected = static_cast<int>(::SendMessage(d.List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    officeState = static_cast<UINT>(::SendMessage(d.List(), LVM_GETITEMSTATE, 4, LVIS_SELECTED | LVIS_FOCUSED));
    TapBarButton(d.m_hWnd, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  const std::vector<Row> expected{{u"(none) (7)", true}, {u"errands (2)", false}, {u"Garage (0)", false},
                                  {u"Home (12)", true},  {u"Office (5)", false}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(selected, 2);         // the row tapped last is the selected one
  EXPECT_EQ(officeState, 0u);     // and the earlier ones lost selection and focus
  EXPECT_EQ(Selected(), (std::vector<LONG>{NO_CONTEXT_ID, 3}));
  EXPECT_EQ(Config().GetTodoSelPlacesOper(), 1);
}

// The "(none)" row exists only under OR; when it comes back, its check is the
// stored one, not one given to it in between.
// More contexts than the list shows, on each screen: two taps on the box of
// the row its bottom edge cuts, both where it showed before the first, tick
// that row and clear it again, and touch no other (the list moved a whole
// row under the stylus, and the second tap ticked the row below). The
// column stays as wide as the rows as they come and go and after a re-layout.
TEST_F(DlgContextFilterTest, TwoTapsOnTheBoxOfTheHalfShownLastRowFlipItTwice) {
  for (LONG id = 11; id <= 24; ++id) {
    CString caption;
    caption.Format(u"Ctx %.2i", static_cast<int>(id - 10));
    AddPlace(id, caption);
  }
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    Screen(screen.width, screen.height);
    Config().SetTodoSelPlacesOper(0);
    Select({});
    CFilterSteps dlg(&counts_, nullptr);
    int row = -1;
    std::vector<Row> before, afterOne, afterTwo;
    bool sideways = true, fits = false;
    dlg.m_steps.push_back([&](CFilterSteps& d) {
      sideways = ScrollsSideways(d.List());
      row = CutTheLastShownRow(d.List());
      if (row < 0) {
        TapBarButton(d.m_hWnd, ID_CANCEL_CHANGES);
        return;
      }
      const POINT box = BoxOfShownPart(d.List(), row);
      before = d.Rows();
      TapList(d.List(), box);
      afterOne = d.Rows();
      TapList(d.List(), box);
      afterTwo = d.Rows();
      // The "(none)" row added, and the dialog laid out narrower: the column
      // still as wide as the rows.
      d.TapLink(IDC_FILTER_OPERATION);
      fits = !ScrollsSideways(d.List()) && ColumnWidth(d.List()) == ShownRowsWidth(d.List());
      RECT rc{};
      ::GetWindowRect(d.m_hWnd, &rc);
      d.SetWindowPos(nullptr, 0, 0, (rc.right - rc.left) * 3 / 4, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
      fits = fits && !ScrollsSideways(d.List()) && ColumnWidth(d.List()) == ShownRowsWidth(d.List());
      TapBarButton(d.m_hWnd, ID_CANCEL_CHANGES);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(sideways);
    ASSERT_GT(row, 0);
    ASSERT_EQ(before.size(), 18u);
    std::vector<Row> ticked = before;
    ticked[static_cast<size_t>(row)].second = true;
    EXPECT_EQ(afterOne, ticked);
    EXPECT_EQ(afterTwo, before) << "the second tap acted on another row";
    EXPECT_TRUE(fits) << "the column is not as wide as the rows";
  }
}

TEST_F(DlgContextFilterTest, TheNoneRowFollowsTheRuleAndAndNeverStoresIt) {
  struct Case {
    const char* name;
    std::vector<LONG> stored;
    bool noneCheckedAfterComingBack;
  };
  for (const Case& c : {Case{"stored", {NO_CONTEXT_ID, 3}, true}, Case{"not stored", {3}, false}}) {
    SCOPED_TRACE(c.name);
    Config().SetTodoSelPlacesOper(0);
    CIntList* list = Config().GetTodoSelPlaces();
    list->RemoveAll();
    for (LONG id : c.stored) list->Add(id);
    CFilterSteps dlg(&counts_, nullptr);
    std::vector<Row> underAnd, underOr, back;
    std::u16string andText, orText;
    dlg.m_steps.push_back([&](CFilterSteps& d) {
      underAnd = d.Rows();
      andText = TextOf(d.Item(IDC_FILTER_OPERATION));
      d.TapLink(IDC_FILTER_OPERATION);  // OR
      underOr = d.Rows();
      orText = TextOf(d.Item(IDC_FILTER_OPERATION));
      d.TapRow(0);                      // flip "(none)"
      d.TapLink(IDC_FILTER_OPERATION);  // AND
      d.TapLink(IDC_FILTER_OPERATION);  // OR again
      back = d.Rows();
      if (!d.RowChecked(0)) d.TapRow(0);  // checked, then AND: it must not be stored
      d.TapLink(IDC_FILTER_OPERATION);
      TapBarButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(underAnd.size(), 4u);
    EXPECT_EQ(underAnd[0].first, u"errands (2)");
    EXPECT_EQ(andText, u"Operation: AND");
    ASSERT_EQ(underOr.size(), 5u);
    EXPECT_EQ(underOr[0], (Row{u"(none) (7)", !c.stored.empty() && c.stored[0] == NO_CONTEXT_ID}));
    EXPECT_EQ(orText, u"Operation: OR");
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].second, c.noneCheckedAfterComingBack);
    EXPECT_EQ(Config().GetTodoSelPlacesOper(), 0);
    EXPECT_EQ(Selected(), (std::vector<LONG>{3}));
  }
}

TEST_F(DlgContextFilterTest, AllNoneAndInvertActOnEveryRow) {
  Config().SetTodoSelPlacesOper(1);
  Select({1, 2});
  CFilterSteps dlg(&counts_, nullptr);
  std::vector<bool> inverted, none, all;
  auto checks = [](const CFilterSteps& d) {
    std::vector<bool> marks;
    for (const Row& row : d.Rows()) marks.push_back(row.second);
    return marks;
  };
  dlg.m_steps.push_back([&](CFilterSteps& d) {
    d.TapLink(IDC_FILTER_INVERT);
    inverted = checks(d);
    d.TapLink(IDC_FILTER_NONE);
    none = checks(d);
    d.TapLink(IDC_FILTER_ALL);
    all = checks(d);
    TapBarButton(d.m_hWnd, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // (none), errands, Garage, Home, Office
  EXPECT_EQ(inverted, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(none, (std::vector<bool>(5, false)));
  EXPECT_EQ(all, (std::vector<bool>(5, true)));
  EXPECT_EQ(Selected(), (std::vector<LONG>{NO_CONTEXT_ID, 2, 4, 3, 1}));
}

// Without the page's counts a row shows the caption alone; a caption is shown
// as it stands, however it reads, and cut to the row's 255 characters.
TEST_F(DlgContextFilterTest, WithoutCountsRowsShowCaptionsAsTheyStand) {
  places_.RemoveAll();
  AddPlace(7, u"");
  AddPlace(8, u"50% of %s (%i)");
  const std::u16string longCaption(300, u'x');
  AddPlace(9, longCaption.c_str());
  Config().SetTodoSelPlacesOper(1);
  CFilterSteps dlg(nullptr, nullptr);
  std::vector<Row> rows;
  dlg.m_steps.push_back([&](CFilterSteps& d) {
    rows = d.Rows();
    d.PostMessage(WM_COMMAND, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].first, u"(none)");
  EXPECT_EQ(rows[1].first, u"<unnamed context>");
  EXPECT_EQ(rows[2].first, u"50% of %s (%i)");
  EXPECT_EQ(rows[3].first, longCaption.substr(0, 255));
}

TEST_F(DlgContextFilterTest, WithoutAContextListOnlyTheNoneRowCanAppear) {
  GetAppContext().SetPlaceItems(nullptr);
  Config().SetTodoSelPlacesOper(1);
  Select({NO_CONTEXT_ID});
  CFilterSteps dlg(&counts_, nullptr);
  int atStart = -1;
  std::vector<Row> afterToggles;
  dlg.m_steps.push_back([&](CFilterSteps& d) {
    atStart = d.RowCount();
    d.TapLink(IDC_FILTER_OPERATION);  // AND
    d.TapLink(IDC_FILTER_OPERATION);  // OR
    afterToggles = d.Rows();
    TapBarButton(d.m_hWnd, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(atStart, 0);
  EXPECT_EQ(afterToggles, (std::vector<Row>{{u"(none) (7)", true}}));
  EXPECT_EQ(Selected(), (std::vector<LONG>{NO_CONTEXT_ID}));
}

// A context closed now carries the closed sign on its background at the
// right of its row, unless the file's setting hides the sign; a context
// without open hours is always open.
TEST_F(DlgContextFilterTest, AContextClosedNowCarriesTheClosedSign) {
  constexpr COLORREF kSignBack = RGB(255, 226, 226);
  for (BOOL show : {TRUE, FALSE}) {
    SCOPED_TRACE(show);
    Config().SetShowClosedSign(show);
    Config().SetTodoSelPlacesOper(0);
    CFilterSteps dlg(&counts_, nullptr);
    COLORREF garage = 0, home = 0;
    dlg.m_steps.push_back([&](CFilterSteps& d) {
      RepaintTree(d.m_hWnd);
      auto signPixel = [&](int row) {
        const RECT rc = d.RowRect(row);
        return ScreenPixel(d.List(), POINT{rc.right - 2, rc.top + 1});
      };
      garage = signPixel(1);  // errands, Garage, Home, Office
      home = signPixel(2);
      d.PostMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(garage == kSignBack, static_cast<bool>(show));
    EXPECT_NE(home, kSignBack);
  }
}

}  // namespace
}  // namespace vorbel::test
