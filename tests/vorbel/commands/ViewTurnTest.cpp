// The main window after the screen turned while the program runs: every
// page, with its first row selected, and every window its commands open
// (the task and context dialogs, the options, the data file's information,
// the find dialog, the file dialogs) shows as it shows in a main window made
// on the screen as it is now: the same windows in the same places, and the
// same picture. Turned sideways and back, from each screen the program runs
// on, on the offscreen screen with the real view, pages and a data file.
#include "app/AppContext.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ListViewMessages.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/file_commands.rh"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "tests/support/Picture.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/dialogs/TaskPropertiesDialogs.h"
#include "ui/pages/DlgPagePlaces.h"
#include "ui/pages/TaskPage.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Named, not anonymous: the unity build puts this file beside others.
namespace view_turn_test {

using namespace vorbel::test;

// A window a person sees: its class and where it lies on the screen.
struct Placed {
  std::u16string cls;
  RECT rect;
  bool operator==(const Placed& o) const { return cls == o.cls && EqualRect(&rect, &o.rect); }
  friend void PrintTo(const Placed& p, std::ostream* os) {
    *os << std::string(p.cls.begin(), p.cls.end()) << " (" << p.rect.left << ", " << p.rect.top << ")-("
        << p.rect.right << ", " << p.rect.bottom << ")";
  }
};

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};

// What shows at one moment: every shown window, the top-level ones in their
// order with their children, and the screen's picture.
struct Sight {
  std::string name;
  std::vector<Placed> windows;
  std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter> picture;
};

void AddShown(HWND hwnd, std::vector<Placed>& out) {
  if (!IsWindowVisible(hwnd)) return;
  TCHAR cls[64] = {};
  GetClassName(hwnd, cls, 64);
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  out.push_back({cls, rc});
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    AddShown(child, out);
}

Sight See(std::string name) {
  PumpMessages();
  Sight sight{std::move(name), {}, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM out) -> BOOL {
        AddShown(hwnd, *reinterpret_cast<std::vector<Placed>*>(out));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&sight.windows));
  sight.picture.reset(platform::gdi::OffscreenScreen::Capture());
  return sight;
}

// Looks for the window a command opens in front of the main window, from
// inside its loop (a modal dialog) or once the command is done (the find
// dialog); sees it and cancels it. Asks again until it is there.
class CDialogLooker : public CWnd {
 public:
  static constexpr UINT kLook = WM_APP + 0x72;
  BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
  void Start(HWND main, std::string name) {
    m_hMain = main;
    m_name = std::move(name);
    m_nLooks = 0;
    m_seen.reset();
    m_bLooking = true;
    PostMessage(kLook);
  }
  void Stop() { m_bLooking = false; }
  std::unique_ptr<Sight> m_seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kLook) return CWnd::WindowProc(message, wParam, lParam);
    if (!m_bLooking) return 0;
    HWND dialog = ::GetActiveWindow();
    if (dialog == nullptr || dialog == m_hMain || dialog == m_hWnd || !::IsWindowVisible(dialog)) {
      if (++m_nLooks < 20000) PostMessage(kLook);
      return 0;
    }
    m_bLooking = false;
    m_seen = std::make_unique<Sight>(See(m_name));
    ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }

 private:
  HWND m_hMain = nullptr;
  std::string m_name;
  int m_nLooks = 0;
  bool m_bLooking = false;
};

// A command of a page's menus that opens a window: the page's own, or one
// the page passes on to the main window.
struct Opener {
  int page;
  UINT command;
  bool mainWindow;
  const char* name;
};
constexpr Opener kOpeners[] = {
    {0, ID_OUTLINE_TASK_DETAILS, false, "Task Properties"},
    {0, ID_EDIT_FIND, false, "Find"},
    {0, ID_TOOLS_OPTIONS, true, "Options"},
    {0, ID_TOOLS_DATABASE_INFO, true, "Database Info"},
    {0, ID_FILE_EXPORT, true, "Export"},
    {1, ID_TODO_TASK_DETAILS, false, "the to-do page's Task Properties"},
    {2, ID_CONTEXTS_DETAILS, false, "Context Properties"},
    {2, ID_CONTEXTS_EDIT_NOTE, false, "the context's note"},
};

class ViewTurnTest : public ScreenViewFrameTest {
 protected:
  void SetUp() override {
    ScreenViewFrameTest::SetUp();
    MakeDataFile(DocPath("Work.vbd"), 3, 3);
    OpenFile(DocPath("Work.vbd"));
    CTaskPropertiesDialogs::Install();
    ASSERT_TRUE(m_looker.Make());
  }
  void TearDown() override {
    m_looker.DestroyWindow();
    CTaskPropertiesDialogs::Uninstall();
    platform::shell::ResetInputPanel();
    ScreenViewFrameTest::TearDown();
  }

  // The page shown, its first row selected and its list taking the keys.
  void ShowWithFirstRow(int page) {
    m_view->ShowPage(page);
    CWnd* shown = m_view->GetActivePage();
    if (auto* tasks = dynamic_cast<CTaskPage*>(shown)) {
      CMyTreeCtrl& tree = tasks->GetTree();
      tree.SelectItem(tree.GetRootItem());
      tree.SetFocus();
    } else if (auto* contexts = dynamic_cast<CDlgPagePlaces*>(shown)) {
      CMyListCtrl& list = contexts->GetList();
      list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      list.SetFocus();
    }
    PumpMessages();
  }

  // Each page, and what each command opens.
  std::vector<Sight> SeeEverything() {
    std::vector<Sight> sights;
    for (int page = 0; page < CVorbelView::kPageCount; ++page) {
      ShowWithFirstRow(page);
      sights.push_back(See("page " + std::to_string(page)));
    }
    for (const Opener& opener : kOpeners) {
      ShowWithFirstRow(opener.page);
      std::unique_ptr<Sight> answered;
      platform::ScopedDialogAutoAnswer answer([&](const platform::DialogQuestion&) {
        answered = std::make_unique<Sight>(See(opener.name));
        platform::DialogAnswer cancel;
        cancel.button = IDCANCEL;
        return std::optional<platform::DialogAnswer>(cancel);
      });
      m_looker.Start(m_frame->m_hWnd, opener.name);
      CWnd* target = opener.mainWindow ? static_cast<CWnd*>(m_frame) : m_view->GetActivePage();
      target->SendMessage(WM_COMMAND, opener.command, 0);
      PumpMessages();
      if (answered != nullptr) {
        sights.push_back(std::move(*answered));
      } else if (m_looker.m_seen != nullptr) {
        sights.push_back(std::move(*m_looker.m_seen));
      } else {
        ADD_FAILURE() << opener.name << " opened nothing";
      }
      m_looker.Stop();
      PumpMessages();
    }
    return sights;
  }

  // The page's Tools > Screen Orientation: landscape from portrait, portrait from landscape.
  void Turn() {
    const auto m = platform::gdi::CurrentScreen();
    const bool portrait = m.width < m.height;
    m_view->GetActivePage()->SendMessage(WM_COMMAND, portrait ? ID_ORIENTATION_RIGHT : ID_ORIENTATION_PORTRAIT, 0);
    PumpMessages();
    const auto turned = platform::gdi::CurrentScreen();
    ASSERT_NE(turned.width < turned.height, portrait);
  }

  static void ExpectAlike(const std::vector<Sight>& turned, const std::vector<Sight>& made, const std::string& how) {
    ASSERT_EQ(turned.size(), made.size()) << how;
    for (size_t i = 0; i < turned.size(); ++i) {
      SCOPED_TRACE(how + ": " + turned[i].name);
      EXPECT_EQ(turned[i].windows, made[i].windows);
      EXPECT_TRUE(BitmapsMatch(turned[i].picture.get(), made[i].picture.get()));
    }
  }

  CDialogLooker m_looker;
};

// A main window made on one screen, turned sideways: everything shows as in
// a main window made sideways; that one turned back: as in the first.
TEST_P(ViewTurnTest, EveryPageAndWindowAfterATurnShowsAsInAMainWindowMadeOnThatScreen) {
  MakeFrame();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<Sight> madeHere = SeeEverything();

  Turn();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<Sight> turned = SeeEverything();
  DestroyFrame();
  MakeFrame();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<Sight> madeSideways = SeeEverything();
  ExpectAlike(turned, madeSideways, "turned sideways");

  Turn();
  ASSERT_FALSE(HasFatalFailure());
  ExpectAlike(SeeEverything(), madeHere, "turned back");
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewTurnTest, ProgramScreens(), ScreenName);

}  // namespace view_turn_test
