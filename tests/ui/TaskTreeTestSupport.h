// Helpers for the tests of the task tree and its row painter: a screen of a
// chosen size with its own application context (images loaded, a file's
// settings behind a stub store, a frozen clock), a framework window that
// owns a CMyTreeCtrl and paints it with a CTodoItemPainter, recording what
// the tree sends, and a small builder of task trees.
#pragma once

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "platform/base/Clock.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "storage/DatabaseConfig.h"
#include "storage/ScreenMetrics.h"
#include "tests/support/FixedScreen.h"
#include "tests/support/Picture.h"
#include "tests/support/StubDataProvider.h"
#include "tests/ui/MyCtrlTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/TaskDialogs.h"
#include "ui/pages/TodoItemPainter.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

// Wednesday 15 May 2024, 10:00 local time.
constexpr DATE kTestNow = 45427.0 + 10.0 / 24.0;
constexpr DATE kToday = 45427.0;
// Days around it, and 9:00 as a time of day.
constexpr DATE kMon13May = 45425.0;
constexpr DATE kMon20May = 45432.0;
constexpr DATE kNine = 9.0 / 24.0;

// A store that holds no file: the per-file settings read their defaults and
// keep what the test sets in their cache.
class CSettingsOnlyProvider : public CStubDataProvider<CDataProvider> {
 public:
  LPCTSTR GetProviderName() override { return u"settings only"; }
  BOOL IsOpen() override { return TRUE; }
  HRESULT Close() override { return S_OK; }
  HRESULT Open(LPCTSTR, LPCTSTR, LPCTSTR, LONG, BOOL) override { return S_OK; }
  HRESULT OpenWithoutCheck(LPCTSTR, LPCTSTR, LPCTSTR, LONG, BOOL) override { return S_OK; }
  HRESULT Reopen(BOOL) override { return S_OK; }
  HRESULT GetSysProperty(LPCTSTR, BSTR*) override { return E_FAIL; }
  HRESULT SetSysProperty(LPCTSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT DumpSysProperties() override { return E_NOTIMPL; }
  HRESULT SaveDeletedItem(BSTR, SHORT, DATE, LONGLONG) override { return E_NOTIMPL; }
  HRESULT RemoveDeletedItem(BSTR) override { return E_NOTIMPL; }
  HRESULT PurgeDeletedItems(DATE) override { return E_NOTIMPL; }
  BSTR GetEngineVersionInfo() override { return nullptr; }
  HRESULT InitCounters() override { return S_OK; }
  void* GetConnection() override { return this; }
};

// The window that shows tasks: a painter bound to its tree, which it
// answers as a page would, recording the tree's messages.
class CTaskTreeHost : public CWnd, public CTodoItemPainter {
 public:
  static constexpr UINT kTreeId = 1003;

  explicit CTaskTreeHost(CAppContext& context) : CTodoItemPainter(&m_tree, context), m_tree(context) {}
  ~CTaskTreeHost() override { DestroyWindow(); }

  CMyTreeCtrl m_tree;
  std::vector<std::pair<UINT, HTREEITEM>> zoneTaps;  // zone message, item
  std::vector<DROP_ITEM_DATA> drops;
  std::vector<POINT> menuPoints;
  std::vector<WPARAM> details;
  std::vector<int> adjacentAnswers;
  int toolbarUpdates = 0;
  bool trackMenu = false;  // OnContextMenuManual opens the row menu
  UINT chosenCommand = 0;

  void OnContextMenuManual(int x, int y) override {
    menuPoints.push_back({x, y});
    if (trackMenu) chosenCommand = TrackContextMenu(this, x, y);
  }
  void UpdateToolbars() override { ++toolbarUpdates; }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (CWnd::OnNotify(wParam, lParam, pResult)) return TRUE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (OnTreeNotify(header, pResult)) return TRUE;
    if (header->code == TVN_BEGINLABELEDIT) {  // as the outline page does
      PrepareLabelEdit(m_tree.GetEditControl());
      *pResult = 0;
      return TRUE;
    }
    return FALSE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_STAR_ICON_TAPPED:
      case WM_NOTE_ICON_TAPPED:
      case WM_REMINDER_ICON_TAPPED:
      case WM_DUE_DATE_TAPPED:
      case WM_RECURRENCE_ICON_TAPPED:
        zoneTaps.emplace_back(message, reinterpret_cast<HTREEITEM>(wParam));
        return 0;
      case WM_DROP_ITEM:
        drops.push_back(*reinterpret_cast<DROP_ITEM_DATA*>(lParam));
        return 0;
      case WM_SHOW_ITEM_DETAILS:
        details.push_back(wParam);
        return 0;
      case WM_GET_ADJACENT_ITEM: {
        BOOL moved = MoveToAdjacentItem(static_cast<int>(wParam), reinterpret_cast<ADJACENT_ITEM_DATA*>(lParam));
        adjacentAnswers.push_back(moved);
        return moved;
      }
      default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
  }
};

// Task Properties as a test answers it: records what it was shown and runs
// the steps it was given (pressing Previous or Next through the record).
class CScriptedTaskDialogs : public ITaskDialogs {
 public:
  struct Shown {
    CTodoItem* task;
    BOOL hasPrevious;
    BOOL hasNext;
  };
  std::vector<Shown> shown;
  std::vector<int> presses;  // 0 Previous, 1 Next, in order
  BOOL createsContext = FALSE;

  BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider*, CTodoTree*, CPlaceItems*) override {
    auto note = [&] { shown.push_back({static_cast<CTodoItem*>(record->pItem), record->bHasPrevious, record->bHasNext}); };
    note();
    for (int press : presses) {
      if ((press == 0 && !record->bHasPrevious) || (press == 1 && !record->bHasNext)) continue;
      record->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, static_cast<WPARAM>(press), reinterpret_cast<LPARAM>(record));
      note();
    }
    return createsContext;
  }
};

// Tasks for a test: top-level tasks owned here, children owned by their parents.
class TaskBuilder {
 public:
  CTodoItem* Add(LPCTSTR caption, CTodoItem* parent = nullptr) {
    auto* task = new CTodoItem(parent);
    task->SetID(++lastId_);
    task->SetItemIndex(lastId_);
    task->SetCaption(caption);
    if (parent) {
      parent->AddChild(std::unique_ptr<CTodoItem>(task));
    } else {
      top_.emplace_back(task);
    }
    return task;
  }
  static void Due(CTodoItem* task, DATE date) { task->SetDueDateTime(COleDateTime(date)); }
  static void Start(CTodoItem* task, DATE date) { task->SetStartDateTime(COleDateTime(date)); }
  // Recurring every day from `from`.
  static void Daily(CTodoItem* task, DATE from) {
    CRecurrencePattern pattern;
    pattern.LoadFromTodoItem(task);
    pattern.SetRecurrenceType(RecurrenceDaily);
    pattern.SetPatternStartDate(from);
    pattern.SaveToTodoItem(task);
  }
  static void Remind(CTodoItem* task, LONG state) {
    auto* reminder = new CReminderItem();
    reminder->SetReminderState(state);
    task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  }
  const std::vector<std::unique_ptr<CTodoItem>>& TopLevel() const { return top_; }

 private:
  std::vector<std::unique_ptr<CTodoItem>> top_;
  LONG lastId_ = 0;
};

// Makes `page` just short enough that its tree's bottom edge cuts the last
// row it shows in half (in the program the tab strip takes the room), and
// answers that row and its text rectangle (null when there is none).
inline HTREEITEM CutLastRowInHalf(CWnd& page, CMyTreeCtrl& tree, CRect* text) {
  CRect client;
  tree.GetClientRect(&client);
  const int rowHeight = tree.GetItemHeight();
  CRect frame;
  page.GetWindowRect(&frame);
  page.GetParent()->ScreenToClient(&frame);
  page.MoveWindow(frame.left, frame.top, frame.Width(), frame.Height() - client.bottom % rowHeight - rowHeight / 2);
  PumpMessages();
  tree.GetClientRect(&client);
  for (HTREEITEM row = tree.GetFirstVisibleItem(); row != nullptr; row = tree.GetNextVisibleItem(row)) {
    if (tree.GetItemRect(row, text, TRUE) && text->top < client.bottom && text->bottom > client.bottom) return row;
  }
  return nullptr;
}

// The tree's caption editor is open and shown, whole inside the tree and
// above the input panel, which is up.
inline void ExpectEditorAboveThePanel(CMyTreeCtrl& tree) {
  CEdit* edit = tree.GetEditControl();
  ASSERT_NE(edit, nullptr) << "no caption edit";
  ASSERT_TRUE(platform::shell::IsSipShown());
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  ASSERT_TRUE(SipGetInfo(&sip));
  CRect editor, shown;
  edit->GetWindowRect(&editor);
  tree.GetWindowRect(&shown);
  EXPECT_TRUE(edit->IsWindowVisible());
  EXPECT_LE(editor.bottom, sip.rcSipRect.top) << "the editor is under the input panel";
  EXPECT_GE(editor.top, shown.top);
  EXPECT_LE(editor.bottom, shown.bottom) << "the editor is cut by the tree's edge";
}

// As a person renames the last task of a long list: the tree scrolled to
// its end, a tap on the last row's caption (it is selected, no edit yet), a
// second tap (the edit opens, above the input panel), the new caption typed
// over the old and Enter. *task is the row's task.
inline void RenameLastRowByTaps(const CTodoItemPainter& painter, CMyTreeCtrl& tree, const std::u16string& caption,
                                CTodoItem** task) {
  tree.SendMessage(WM_VSCROLL, SB_BOTTOM);
  PumpMessages();
  const HTREEITEM last = tree.GetLastVisibleItem();
  *task = painter.GetEntryTask(last);
  ASSERT_NE(*task, nullptr);
  CRect text;
  ASSERT_TRUE(tree.GetItemRect(last, &text, TRUE));
  const POINT point = ui_test::ScreenPoint(tree.m_hWnd, text.left + 10, text.CenterPoint().y);
  ui_test::Tap(point);
  PumpMessages();
  ASSERT_EQ(painter.GetSelectedItem(), *task);
  ASSERT_EQ(tree.GetEditControl(), nullptr) << "the first tap only selects";
  ui_test::Tap(point);
  PumpMessages();
  ASSERT_NO_FATAL_FAILURE(ExpectEditorAboveThePanel(tree));
  CEdit* edit = tree.GetEditControl();
  edit->SendMessage(EM_SETSEL, 0, -1);
  for (char16_t c : caption) edit->SendMessage(WM_CHAR, c, 1);
  edit->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  PumpMessages();
  EXPECT_EQ(tree.GetEditControl(), nullptr);
}

// A screen of width x height with an application context made for it.
class TaskTreeTest : public ControlClassTest {
 protected:
  void SetUp() override { Screen(480, 640); }

  // Starts (again) on a screen of that size: new screen, new context, new window.
  void Screen(int width, int height) {
    if (host_.m_hWnd) TearDownScreen();
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    ::setenv("VORBEL_SCREEN_SIZE", size.c_str(), 1);
    metrics_ = std::make_unique<FixedScreen>(width, height);
    screenInstalled_.emplace(metrics_.get());
    ControlClassTest::SetUp();
    clock_ = std::make_unique<platform::ScopedTestClock>(kTestNow);
    context_ = std::make_unique<CAppContext>();
    context_->LoadImages();
    context_->LendDataProvider(&provider_);
    CAppSettings& settings = context_->GetSettings();
    settings.ResetDefaults();
    CDatabaseConfig* config = context_->GetDatabaseConfig();
    config->SetShowDueDates(TRUE);
    config->SetShowNoteSign(TRUE);
    config->SetShowReminderSign(TRUE);
    config->SetShowStarSign(TRUE);
    config->SetShowRecurSign(TRUE);
    config->SetShowFixedLabels(FALSE);
    config->SetShowFixedDueLabels(FALSE);
    dialogsInstalled_.emplace(&dialogs_);
    autoAnswer_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      messages_.push_back(q.text);
      return platform::DialogAnswer{IDOK, {}, 0};
    });
    width_ = width;
    height_ = height;
  }

  void TearDown() override {
    TearDownScreen();
    ::unsetenv("VORBEL_SCREEN_SIZE");
    platform::gdi::ResetScreen();
  }

  void TearDownScreen() {
    autoAnswer_.reset();
    dialogsInstalled_.reset();
    window_.reset();
    if (context_) context_->SetDataProvider(nullptr);
    context_.reset();
    clock_.reset();
    ControlClassTest::TearDown();
    screenInstalled_.reset();
  }

  // The host window covering the screen with its tree, appearance applied.
  CTaskTreeHost& MakeWindow(DWORD treeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS) {
    window_ = std::make_unique<CTaskTreeHost>(*context_);
    EXPECT_TRUE(window_->CreateEx(0, AfxRegisterWndClass(0), u"Tasks", WS_POPUP | WS_VISIBLE, 0, 0, width_, height_,
                                  nullptr, nullptr));
    RECT rc{0, 0, width_, height_};
    EXPECT_TRUE(window_->m_tree.Create(WS_CHILD | WS_VISIBLE | treeStyle, rc, window_.get(), CTaskTreeHost::kTreeId));
    window_->ApplyAppearance();
    window_->ApplyTapZones();
    window_->SetForegroundWindow();
    return *window_;
  }

  // Inserts the tasks and their subtrees as an outline does, expanded.
  HTREEITEM Insert(CTodoItem* task, HTREEITEM parent = TVI_ROOT) {
    CMyTreeCtrl& tree = window_->m_tree;
    const LONG type = task->GetRecType();
    const BOOL recurringBox = type >= 0 && type <= 7 && !context_->GetDatabaseConfig()->GetShowRecurSign();
    const int image = CTodoItemPainter::GetCheckStateImage(task->GetHideInToDoThisTask(), task->GetIsComplete(),
                                                           TRUE, recurringBox);
    const BOOL bold = task->GetHideInToDoThisTask() && context_->GetSettings().m_bFolderBold;
    HTREEITEM entry = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, LPSTR_TEXTCALLBACK, 0, 0,
                                      INDEXTOSTATEIMAGEMASK(image) | TVIS_EXPANDED | (bold ? TVIS_BOLD : 0),
                                      TVIS_STATEIMAGEMASK | TVIS_EXPANDED | TVIS_BOLD,
                                      reinterpret_cast<LPARAM>(task), parent, TVI_LAST);
    for (int i = 0; i < task->GetChildCount(); ++i) Insert(task->GetChild(i), entry);
    return entry;
  }
  void InsertAll(const TaskBuilder& tasks) {
    for (const auto& top : tasks.TopLevel()) Insert(top.get());
  }

  // The entry's row rectangle and text rectangle.
  RECT RowRect(HTREEITEM entry) const {
    RECT rc{};
    window_->m_tree.GetItemRect(entry, &rc, FALSE);
    return rc;
  }
  RECT TextRect(HTREEITEM entry) const {
    RECT rc{};
    window_->m_tree.GetItemRect(entry, &rc, TRUE);
    return rc;
  }

  // A colour whose green stands out (antialiased green text).
  static bool Greenish(COLORREF c) { return GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40; }

  // Compares the screen with the committed picture tests/fixtures/ui/<name>
  // (tests/support/Picture.h; VORBEL_UPDATE_FIXTURES=1 rewrites it).
  static void KeepPicture(const std::string& name) {
    EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("ui/" + name));
  }

  CSettingsOnlyProvider provider_;
  std::unique_ptr<FixedScreen> metrics_;
  std::optional<CScopedScreenMetrics> screenInstalled_;
  std::unique_ptr<platform::ScopedTestClock> clock_;
  std::unique_ptr<CAppContext> context_;
  std::unique_ptr<CTaskTreeHost> window_;
  CScriptedTaskDialogs dialogs_;
  std::optional<CScopedTaskDialogs> dialogsInstalled_;
  std::optional<platform::ScopedDialogAutoAnswer> autoAnswer_;
  std::vector<std::u16string> messages_;
  int width_ = 480;
  int height_ = 640;
};

}  // namespace vorbel::test
