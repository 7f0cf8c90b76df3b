// The lists that fit their columns to their rows, with and without a header,
// at the row counts around the one that brings the vertical scroll bar: the
// columns are together exactly as wide as the rows show (no strip left empty
// beside them), no horizontal scroll bar covers the last row, and the
// vertical one shows only when the rows do not all fit below the header.
// The list control itself, the purge list (with a header), the context
// filter and the contexts page's two lists (without) on every screen.
#include "model/TodoItem.h"
#include "resources/include/purge.rh"
#include "resources/include/task_panels.rh"
#include "tests/platform/TapSupport.h"
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/ContextsPageTestSupport.h"
#include "tests/ui/DialogTestSupport.h"
#include "tests/ui/MyCtrlTestSupport.h"
#include "ui/dialogs/DlgContextFilter.h"
#include "ui/dialogs/DlgPurgeList.h"
#include "ui/pages/MyListCtrl.h"

#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

std::string CountName(int count, int fitting) {
  return std::to_string(count) + " rows, " + std::to_string(fitting) + " fit";
}

// --- the list control ----------------------------------------------------------

class MyListColumnsTest : public ControlClassTest {
 protected:
  static constexpr UINT kListId = 1228;
  static constexpr int kRowsShown = 6;

  // A list exactly kRowsShown rows high below its header; its columns start
  // wider than the list.
  void Make(bool header, int columns) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        (header ? 0 : LVS_NOCOLUMNHEADER);
    ASSERT_TRUE(list_.Create(style, {10, 10, 250, 300}, &host_, kListId));
    for (int column = 0; column < columns; ++column) list_.InsertColumn(column, u"Title", LVCFMT_LEFT, 400);
    list_.InsertItem(0, u"row");
    CRect window, client;
    list_.GetWindowRect(&window);
    list_.GetClientRect(&client);
    const int frame = window.Height() - client.Height();
    const int height = frame + HeaderHeight(list_.m_hWnd) + kRowsShown * ListRowHeight(list_.m_hWnd);
    list_.SetWindowPos(nullptr, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(RowsThatFit(list_.m_hWnd), kRowsShown);
  }
  void SetRows(int count) {
    list_.DeleteAllItems();
    for (int i = 0; i < count; ++i) list_.InsertItem(i, u"row");
  }
  // One column as wide as the rows, or two: a third and the rest.
  void Fit(int columns) {
    if (columns == 1) {
      list_.FitColumnToRows();
      return;
    }
    list_.FitColumnsToRows([&](int width) {
      list_.SetColumnWidth(0, width / 3);
      list_.SetColumnWidth(1, width - width / 3);
    });
  }

  CMyListCtrl list_;
};

TEST_F(MyListColumnsTest, TheColumnsFitTheRowsBelowTheHeaderAsRowsComeAndGo) {
  for (const bool header : {false, true}) {
    for (const int columns : {1, 2}) {
      Make(header, columns);
      const std::string list = std::string(header ? "with" : "without") + " a header, " + std::to_string(columns) +
                               " column" + (columns > 1 ? "s" : "");
      // Rows added one by one and taken away again, each time fitted from
      // the columns as they were; then each count from columns left too wide
      // (a wider list before), whose sideways bar took room from the rows.
      std::vector<int> counts;
      for (int count = kRowsShown - 1; count <= kRowsShown + 2; ++count) counts.push_back(count);
      for (int count = kRowsShown + 1; count >= kRowsShown - 1; --count) counts.push_back(count);
      for (const bool tooWide : {false, true}) {
        for (const int count : counts) {
          SetRows(count);
          if (tooWide) {
            for (int column = 0; column < columns; ++column) list_.SetColumnWidth(column, 400);
          }
          Fit(columns);
          ExpectColumnsFitTheRows(list_.m_hWnd, list + ", " + CountName(count, kRowsShown) +
                                                    (tooWide ? ", from columns too wide" : ""));
        }
      }
      list_.DestroyWindow();
    }
  }
}

// --- the purge list (with a header) ----------------------------------------------

class CPurgeColumnsSteps : public ui_test::CSteppedDialog<CPurgeColumnsSteps, CDlgPurgeList> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND List() const { return ::GetDlgItem(m_hWnd, IDC_PURGE_LIST); }
};

class PurgeListColumnsTest : public DialogTest {
 protected:
  // Opens the purge list over `count` completed tasks and runs the step on it.
  void Open(int count, const std::function<void(CPurgeColumnsSteps&)>& step) {
    std::vector<std::unique_ptr<CTodoItem>> tasks;
    for (int i = 0; i < count; ++i) {
      auto task = std::make_unique<CTodoItem>();
      CString caption;
      caption.Format(u"Task %.2i", i + 1);
      task->SetCaption(caption);
      task->SetIsComplete(TRUE);
      task->SetCompletionDateTime(COleDateTime(2010, 3, 1 + i % 28, 9, 30, 0));
      tasks.push_back(std::move(task));
    }
    CPurgeColumnsSteps dlg(
        [&](CDlgPurgeList& list) {
          for (auto& task : tasks) list.AddItem(task.get());
        },
        nullptr);
    dlg.m_steps.push_back([&](CPurgeColumnsSteps& d) {
      step(d);
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
};

// The list counted the header's height as room for rows: with the rows
// filling what lies below the header, both columns stayed as wide as the
// whole list and a sideways bar covered the last row.
TEST_F(PurgeListColumnsTest, TheColumnsFitTheRowsBelowTheHeaderOnEveryScreen) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    Screen(screen.width, screen.height);
    int fitting = 0, fittingWithoutHeader = 0;
    Open(1, [&](CPurgeColumnsSteps& d) {
      ASSERT_GT(HeaderHeight(d.List()), 0);
      fitting = RowsThatFit(d.List());
      RECT client{};
      ::GetClientRect(d.List(), &client);
      fittingWithoutHeader = client.bottom / ListRowHeight(d.List());
    });
    ASSERT_GT(fitting, 1) << size;
    for (int count = fitting - 1; count <= std::max(fitting + 2, fittingWithoutHeader + 1); ++count) {
      Open(count, [&](CPurgeColumnsSteps& d) {
        ExpectColumnsFitTheRows(d.List(), size + ", " + CountName(count, fitting));
      });
    }
  }
}

// --- the context filter (without a header) ----------------------------------------

class CFilterListSteps : public ui_test::CSteppedDialog<CFilterListSteps, CDlgContextFilter> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND List() const { return ::GetDlgItem(m_hWnd, IDC_FILTER_LIST); }
  void TapOperation() const { TapControl(m_hWnd, IDC_FILTER_OPERATION); }
};

class FilterListColumnsTest : public ContextListDialogTest {
 protected:
  void SetPlaces(int count) {
    GetAppContext().SetPlaceItems(nullptr);
    places_.RemoveAll();
    for (int i = 1; i <= count; ++i) {
      CString caption;
      caption.Format(u"Ctx %.2i", i);
      AddPlace(i, caption);
    }
  }
  // Opens the filter under the AND rule (no "(none)" row) and runs the step on it.
  void Open(const std::function<void(CFilterListSteps&)>& step) {
    Config().SetTodoSelPlacesOper(0);
    Config().GetTodoSelPlaces()->RemoveAll();
    CFilterListSteps dlg(&counts_, nullptr);
    dlg.m_steps.push_back([&](CFilterListSteps& d) {
      step(d);
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }

  CPlaceCountMap counts_;
};

// The "(none)" row that the OR rule adds, and takes away again, brings and
// takes away the vertical scroll bar where the rows nearly fill the list.
TEST_F(FilterListColumnsTest, TheColumnFitsTheRowsAsTheRuleAddsAndRemovesTheNoneRow) {
  for (const ScreenSize& screen : {ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}}) {
    const std::string size = SizeName(screen.width, screen.height);
    Screen(screen.width, screen.height);
    SetPlaces(1);
    int fitting = 0;
    Open([&](CFilterListSteps& d) { fitting = RowsThatFit(d.List()); });
    ASSERT_GT(fitting, 2) << size;
    for (int count = fitting - 2; count <= fitting + 1; ++count) {
      SetPlaces(count);
      Open([&](CFilterListSteps& d) {
        const std::string where = size + ", " + CountName(count, fitting);
        ExpectColumnsFitTheRows(d.List(), where + ", AND");
        d.TapOperation();
        ExpectColumnsFitTheRows(d.List(), where + ", OR with the (none) row");
        d.TapOperation();
        ExpectColumnsFitTheRows(d.List(), where + ", AND again");
      });
    }
  }
}

// --- the contexts page's two lists (without a header) -----------------------------

class PlacesListColumnsTest : public ContextsPageTest {
 protected:
  // Contexts are added one by one (the file keeps them): each count around
  // the one that brings either list's vertical scroll bar is shown, the
  // first context selected, so that the inclusions list the others.
  void AroundTheScrollBar(const ScreenSize& screen) {
    const std::string size = SizeName(screen.width, screen.height);
    StartPlacesScreen(screen.width, screen.height);
    CString caption;
    auto addUpTo = [&](int count) {
      for (int i = static_cast<int>(context_->GetPlaces()->GetCount()) + 1; i <= count; ++i) {
        caption.Format(u"Ctx %.2i", i);
        AddContext(caption);
      }
    };
    addUpTo(2);
    MakePlacesPage();
    SelectContext(u"Ctx 01");
    const int listFit = RowsThatFit(places_->GetList().m_hWnd);
    const int inclusionsFit = RowsThatFit(places_->GetInclusionList().m_hWnd);
    DestroyPlacesPage();
    ASSERT_GT(listFit, 1) << size;
    ASSERT_GT(inclusionsFit, 1) << size;
    for (int count = std::min(listFit, inclusionsFit + 1) - 1; count <= std::max(listFit, inclusionsFit + 1) + 1;
         ++count) {
      const bool nearList = count >= listFit - 1 && count <= listFit + 1;
      const bool nearInclusions = count - 1 >= inclusionsFit - 1 && count - 1 <= inclusionsFit + 1;
      if (!nearList && !nearInclusions) continue;
      addUpTo(count);
      MakePlacesPage();
      SelectContext(u"Ctx 01");
      const std::string where = size + ", " + std::to_string(count) + " contexts, ";
      ExpectColumnsFitTheRows(places_->GetList().m_hWnd, where + std::to_string(listFit) + " fit in the list");
      ExpectColumnsFitTheRows(places_->GetInclusionList().m_hWnd,
                              where + std::to_string(inclusionsFit) + " fit in the inclusions");
      DestroyPlacesPage();
    }
  }
};

TEST_F(PlacesListColumnsTest, Vga) { AroundTheScrollBar({480, 640}); }
TEST_F(PlacesListColumnsTest, Qvga) { AroundTheScrollBar({240, 320}); }
TEST_F(PlacesListColumnsTest, QvgaLandscape) { AroundTheScrollBar({320, 240}); }

}  // namespace
}  // namespace vorbel::test
