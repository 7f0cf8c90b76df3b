// Drawing task rows: a task tree whose rows carry every kind of decoration
// (date labels, stars, notes, reminders, completed and project styles) is
// painted on the offscreen screen until 1,000 rows have been drawn, page by
// page, on a high-resolution (480 x 640) and a normal (240 x 320) screen.
// The row painter gives each row its text, colours and decorations; the
// tree control lays the rows out and draws their check boxes and captions.
#include "app/AppContext.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "platform/base/Clock.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "storage/DatabaseConfig.h"
#include "storage/ScreenMetrics.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/TodoItemPainter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DATE kToday = 45427.0;  // Wednesday 15 May 2024
// The page loop rounds this up to whole pages: with 250 rows a page it makes four passes, with 240
// it makes five and draws 1,200.
constexpr int kRowsPerRun = 1000;
// More than one run draws, so the fourth page of 250 ends at row 1,000 with 200 rows still below
// it.
constexpr int kTasks = 1200;
constexpr int kPageRows = 250;  // rows on one page of the tall tree

class CScreen : public IScreenMetrics {
 public:
  CScreen(int width, int height) : width_(width), height_(height) {}
  int GetScreenWidth() override { return width_; }
  int GetScreenHeight() override { return height_; }

 private:
  int width_, height_;
};

// Parent window and row painter in one object, so the tree's notifications arrive where the
// painting code is. The painter base gets the address of m_tree before that member is constructed,
// so its constructor may keep the pointer but not use the tree.
class CRowsWindow : public CWnd, public CTodoItemPainter {
 public:
  explicit CRowsWindow(CAppContext& context) : CTodoItemPainter(&m_tree, context), m_tree(context) {}
  // Destroying the window here, while m_tree and the overrides still exist, keeps messages sent
  // during the teardown from reaching a half-destroyed object.
  ~CRowsWindow() override { DestroyWindow(); }
  void OnContextMenuManual(int, int) override {}
  void UpdateToolbars() override {}
  CMyTreeCtrl m_tree;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // The base class goes first; only what it leaves unhandled reaches the painter.
    if (CWnd::OnNotify(wParam, lParam, pResult)) return TRUE;
    return OnTreeNotify(reinterpret_cast<NMHDR*>(lParam), pResult);
  }
};

// Tasks of every look, in groups of twelve under projects of ten.
std::vector<std::unique_ptr<CTodoItem>> MakeTasks() {
  std::vector<std::unique_ptr<CTodoItem>> top;
  CTodoItem* project = nullptr;
  for (int i = 0; i < kTasks; ++i) {
    CTodoItem* task;
    if (i % 10 == 0) {
      top.push_back(std::make_unique<CTodoItem>());
      project = top.back().get();
      project->SetIsProject(TRUE);
      task = project;
    } else {
      auto child = std::make_unique<CTodoItem>(project);
      task = child.get();
      project->AddChild(std::move(child));
    }
    task->SetID(i + 1);
    task->SetCaption((std::u16string(u"Task number ") + std::u16string(1, u'A' + i % 26)).c_str());
    // The look follows i % 12 and the projects i % 10, so the mix repeats every 60 tasks. Projects
    // sit at even i and meet only the even cases: i = 20 is a project with a reminder.
    switch (i % 12) {
      case 1: task->SetDueDateTime(COleDateTime(kToday - 3)); break;
      // 14:30 today, still ahead of the 10:00 that DrawRows sets on the test clock.
      case 2: task->SetDueDateTime(COleDateTime(kToday + 14.5 / 24)); break;
      case 3: task->SetDueDateTime(COleDateTime(kToday + 1)); break;
      case 4: task->SetDueDateTime(COleDateTime(kToday + 2)); task->SetNoteID(5); break;
      case 5: task->SetDueDateTime(COleDateTime(kToday + 12)); break;
      case 6: task->SetDueDateTime(COleDateTime(kToday + 60)); task->SetStarred(TRUE); break;
      case 7: task->SetIsComplete(TRUE); task->SetDueDateTime(COleDateTime(kToday - 1)); break;
      case 8: {
        auto reminder = std::make_unique<CReminderItem>();
        reminder->SetReminderState(REMINDER_STATE_ACTIVE);
        task->SetReminder(std::move(reminder));
        task->SetRecType(2);
        break;
      }
      case 9: task->SetStartDateTime(COleDateTime(kToday + 3)); break;
      default: break;
    }
  }
  return top;
}

// Adds the task, then its subtree, because a child row needs its parent's handle. Each row keeps a
// bare task pointer, so the tasks must outlive the rows.
void Insert(CMyTreeCtrl& tree, CTodoItem* task, HTREEITEM parent) {
  const int image = CTodoItemPainter::GetCheckStateImage(FALSE, task->GetIsComplete(), TRUE, FALSE);
  // The text is not stored but asked for through a notification to the parent window. Setting the
  // expanded state at insertion lets the child rows show without a separate expand call.
  HTREEITEM entry = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, LPSTR_TEXTCALLBACK, 0, 0,
                                    INDEXTOSTATEIMAGEMASK(image) | TVIS_EXPANDED, TVIS_STATEIMAGEMASK | TVIS_EXPANDED,
                                    reinterpret_cast<LPARAM>(task), parent, TVI_LAST);
  for (int i = 0; i < task->GetChildCount(); ++i) Insert(tree, task->GetChild(i), entry);
}

void DrawRows(benchmark::State& state, int width, int height) {
  std::string home = (std::filesystem::temp_directory_path() / "vorbel-bench-XXXXXX").string();
  if (!::mkdtemp(home.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("VORBEL_HOME", home.c_str(), 1);
  ::setenv("VORBEL_SCREEN_SIZE", (std::to_string(width) + "x" + std::to_string(height)).c_str(), 1);
  CScreen screen(width, height);
  SetScreenMetrics(&screen);
  platform::gdi::OffscreenScreen::Start();
  platform::ScopedTestClock clock(kToday + 10.0 / 24);
  {
    // Locals die in reverse order: the window with its rows first, then the tasks those rows point
    // to, then the context the window was built with.
    CAppContext context;
    context.LoadImages();
    context.GetSettings().m_bDrawStartText = TRUE;
    auto tasks = MakeTasks();
    CRowsWindow window(context);
    // At 250 rows the window is 8,500 or 5,000 pixels tall, far beyond the screen height, so one
    // repaint covers many rows.
    const int rowHeight = width >= 480 ? 34 : 20;
    window.CreateEx(0, AfxRegisterWndClass(0), u"Rows", WS_POPUP | WS_VISIBLE, 0, 0, width, kPageRows * rowHeight,
                    nullptr, nullptr);
    RECT rc{0, 0, width, kPageRows * rowHeight};
    window.m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS, rc, &window, 1003);
    window.ApplyAppearance();
    window.ApplyTapZones();
    for (auto& top : tasks) Insert(window.m_tree, top.get(), TVI_ROOT);
    const int page = static_cast<int>(window.m_tree.GetVisibleCount());
    // A page of zero would keep the row loop below from ever ending.
    if (page < 1) {
      state.SkipWithError("the tree shows no rows");
      return;
    }
    long long drawn = 0;
    for (auto _ : state) {
      window.m_tree.SendMessage(WM_VSCROLL, SB_TOP, 0);
      for (int rows = 0; rows < kRowsPerRun; rows += page) {
        window.m_tree.Invalidate();
        // Paints at once; no message loop runs here to deliver a pending WM_PAINT.
        window.m_tree.UpdateWindow();
        window.m_tree.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
        drawn += page;
      }
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
    state.counters["rows/page"] = page;
  }
  SetScreenMetrics(nullptr);
  std::filesystem::remove_all(home);
}

void BM_DrawRowsHighResolution(benchmark::State& state) { DrawRows(state, 480, 640); }
void BM_DrawRowsNormal(benchmark::State& state) { DrawRows(state, 240, 320); }

BENCHMARK(BM_DrawRowsHighResolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRowsNormal)->Unit(benchmark::kMillisecond);

}  // namespace
