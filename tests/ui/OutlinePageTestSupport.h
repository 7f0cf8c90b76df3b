// What the outline page's tests share: the page made in a window that covers
// the screen (its bars along that window's bottom, as in the main window),
// the task tree it shows held by the test's application context, a user
// interface that delivers the context's messages to the window's
// descendants and keeps what the page posts to the main window, the note
// and custom-period dialogs answered by the test, and the rows of the tree
// read back as text.
#pragma once

#include "model/TodoTree.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Window.h"
#include "resources/include/outline_page.rh"
#include "tests/ui/TaskTreeTestSupport.h"
#include "ui/pages/DlgPageOutline.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Rectangles print as their edges in failure messages.
inline void PrintTo(const CRect& rc, std::ostream* os) {
  *os << "(" << rc.left << ", " << rc.top << ")-(" << rc.right << ", " << rc.bottom << ")";
}

namespace vorbel::test {

// The context's messages: sent to every window under the test's main window
// as the framework's main window would, posted ones kept.
class CPageTestUi : public IAppContextUi {
 public:
  explicit CPageTestUi(HWND main) : m_main(main) {}
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> sent;
  std::vector<Message> posted;

  void ShowInformation(LPCTSTR) override {}
  int ShowPurgeList(const std::function<void(IPurgeListFill&)>&) override { return 2; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) override {
    sent.push_back({message, wParam, lParam});
    CWnd::SendMessageToDescendants(m_main, message, wParam, lParam, TRUE, FALSE);
  }
  void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) override {
    posted.push_back({message, wParam, lParam});
  }
  int CountSent(UINT message) const {
    int n = 0;
    for (const Message& m : sent) n += m.message == message ? 1 : 0;
    return n;
  }
  std::vector<WPARAM> PostedCommands() const {
    std::vector<WPARAM> commands;
    for (const Message& m : posted)
      if (m.message == WM_COMMAND) commands.push_back(m.wParam);
    return commands;
  }

 private:
  HWND m_main;
};

// The rows of a page's task tree as the person sees them in order, one per
// row: two blanks a level, then the task's caption or the header's text; a
// header row is marked with '#'. With visibleOnly the children of collapsed
// rows are left out.
std::vector<std::u16string> TreeRows(const CTodoItemPainter& painter, CMyTreeCtrl& tree, bool visibleOnly);

// The dialogs the pages open, answered by the test.
class CPageTestDialogs : public CScriptedTaskDialogs {
 public:
  // The note editor: the text it leaves (null: cancelled) and the headings it was shown.
  const char16_t* noteText = nullptr;
  std::vector<std::u16string> headings;
  INT_PTR customPeriodAnswer = IDCANCEL;
  double customPeriod = 0;  // stored by the "dialog" on OK
  CAppContext* context = nullptr;

  // The to-do list's context filter: what it leaves in the file's settings
  // on OK (the chosen IDs and the rule), or a cancel when unset.
  std::function<INT_PTR(const CPlaceCountMap* counts)> contextFilter;
  int skipRecurrenceShown = 0;

  INT_PTR ShowNote(CNoteItem* note, LPCTSTR heading, BOOL* modified) override;
  INT_PTR ShowHideCompletedPeriod() override;
  INT_PTR ShowContextFilter(const CPlaceCountMap* counts) override {
    return contextFilter ? contextFilter(counts) : IDCANCEL;
  }
  INT_PTR ShowSkipRecurrence(CTodoItem*) override {
    ++skipRecurrenceShown;
    return IDCANCEL;
  }
  // The recurrence wizard: what it does to the pattern and its answer (a
  // cancel when unset); *datesChanged is left FALSE.
  std::function<INT_PTR(CTodoItem* task, CRecurrencePattern* pattern)> recurrenceWizard;
  int recurrenceWizardShown = 0;
  INT_PTR ShowRecurrenceWizard(CTodoItem* task, CRecurrencePattern* pattern, CWnd*, BOOL* datesChanged) override {
    ++recurrenceWizardShown;
    if (datesChanged) *datesChanged = FALSE;
    return recurrenceWizard ? recurrenceWizard(task, pattern) : IDCANCEL;
  }
  // Task Properties: the page it opened on, each time.
  std::vector<LONG> openedOnPage;
  BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                          CPlaceItems* places) override;
};

// Enables, checks and names like a menu item, for asking the page's rules.
// (A command with a handler and no rule stays enabled, as a menu item does.)
class CRecordingCmdUI : public CCmdUI {
 public:
  BOOL enabled = TRUE;
  int checked = -1;  // -1: not set
  std::u16string text;
  void Enable(BOOL on) override {
    enabled = on;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override { checked = check; }
  void SetRadio(BOOL on) override { checked = on ? 1 : 0; }
  void SetText(LPCTSTR value) override { text = value != nullptr ? value : u""; }
};

class OutlinePageTest : public TaskTreeTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The test's tree, user interface and dialogs in the context.
  void AttachToContext();

  // Starts again on a screen of that size (a new context and an empty tree).
  void StartScreen(int width, int height);
  // A new tree for the context (the context owns it); tasks go in with Add.
  CTodoItem* Add(LPCTSTR caption, CTodoItem* parent = nullptr);
  // A small household and work file with something for every view (the
  // pictures' file), relative to the frozen today.
  void AddSampleTasks();
  std::vector<CTodoItem*> AllTasks() const;
  static void Complete(CTodoItem* task, DATE when);
  // The page on the whole screen above the menu bar strip, shown and focused.
  CDlgPageOutline& MakePage();
  void DestroyPage();
  // Lays the page out as the main view does: above the menu bar strip and,
  // when it is shown, the additional toolbar.
  void FitPage();
  // Handles what is queued (the page posts its selection and toolbar updates).
  static void Pump() { PumpMessages(); }
  // The file read again from `store` as the pages see it (File > Refresh, a
  // sync's end): every window lets go of the tasks, the lists are read
  // afresh and handed to the context, and the windows hear of them.
  void ReadTheFileAgain(CDataProvider& store);

  // The rows as the person sees them in order, one per row (hidden children
  // of collapsed rows included): two blanks a level, then the task's caption
  // or the header's text; a header row is marked with '#'.
  std::vector<std::u16string> Rows() const;
  // The same for the rows a person sees now (collapsed rows' children left out).
  std::vector<std::u16string> VisibleRows() const;
  HTREEITEM RowOf(LPCTSTR caption) const;
  void Select(LPCTSTR caption);
  // The page's rule for a command: enabled?
  bool Enabled(UINT command);
  CRecordingCmdUI Update(UINT command);

  CTodoTree* tree_ = nullptr;  // owned by the context
  LONG nextId_ = 0;
  std::unique_ptr<CDlgPageOutline> page_;
  std::unique_ptr<CPageTestUi> ui_;
  CPageTestDialogs pageDialogs_;
};

}  // namespace vorbel::test
