// The to-do list page's context selector in the menu bar: the font it draws
// with, its place when the screen turns, and its entries as the contexts
// change on other pages, by import and by undo.
#include "tests/ui/TodoPageTestSupport.h"

#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/shell/CommandBar.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"

#include <gtest/gtest.h>

#include <ostream>

namespace vorbel::test {
namespace {

class TodoPageSelectorTest : public TodoPageTest {
 protected:
  CComboBox& Selector() { return *todo_->GetContextSelector(); }
  HGDIOBJ SelectorFont() { return reinterpret_cast<HGDIOBJ>(Selector().SendMessage(WM_GETFONT)); }
  // Where the selector reaches across the bar, how tall it is (the bar
  // centres its windows in its height when it lays itself out again) and
  // how wide its list opens.
  struct Extent {
    LONG left, right, height, list;
    bool operator==(const Extent&) const = default;
    friend void PrintTo(const Extent& e, std::ostream* os) {
      *os << "x " << e.left << ".." << e.right << ", " << e.height << " high, list " << e.list << " wide";
    }
  };
  Extent SelectorExtent() {
    CRect rc;
    Selector().GetWindowRect(&rc);
    return {rc.left, rc.right, rc.Height(), Selector().GetDroppedWidth()};
  }
  // Tools > Screen Orientation on the page; the test's window then does what
  // the main window does when the screen turns: it covers the new screen,
  // lays out the command bars along its bottom and tells every window in it.
  void Turn(UINT command) {
    todo_->SendMessage(WM_COMMAND, command);
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    host_.MoveWindow(0, 0, width_, height_);
    for (HWND child = ::GetWindow(host_.m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      TCHAR name[32] = {};
      ::GetClassName(child, name, 32);
      if (CString(name).CompareNoCase(kCommandBarClass) == 0) ::SendMessage(child, TB_AUTOSIZE, 0, 0);
    }
    host_.SendMessageToDescendants(WM_SETTINGCHANGE, 0, 0, TRUE, TRUE);
    FitTodoPage();
  }
  void ToggleToolbar() {
    todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
    FitTodoPage();
  }
};

// The selector draws with a copy of the page's font that the page keeps; a
// new font, or none, takes the selector off the copy before the copy goes,
// so that it never holds a font that is gone.
TEST_F(TodoPageSelectorTest, TheSelectorNeverHoldsAFontThatIsGone) {
  Context(u"Office");
  MakeTodoPage();
  auto live = [](HGDIOBJ font) { return font == nullptr || GetObjectType(font) == OBJ_FONT; };
  const HGDIOBJ first = SelectorFont();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(live(first));

  CFont larger;
  ASSERT_TRUE(larger.CreatePointFont(120, u"DejaVu Sans"));
  todo_->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(larger.GetSafeHandle()), TRUE);
  const HGDIOBJ second = SelectorFont();
  EXPECT_NE(second, first);
  EXPECT_NE(second, larger.GetSafeHandle()) << "a copy of its own";
  EXPECT_TRUE(live(second));

  todo_->SendMessage(WM_SETFONT, 0, TRUE);
  EXPECT_TRUE(live(SelectorFont())) << "the selector holds the deleted copy";
  EXPECT_NE(SelectorFont(), second);
  Selector().Invalidate();
  Selector().UpdateWindow();
  Pump();
}

// Turned from landscape to portrait at run time, the selector in the menu
// bar has the place and size it has on a portrait start: within the screen,
// its arrow showing, clear of the input panel's button; also after the
// additional toolbar came and went; and back again in landscape.
TEST_F(TodoPageSelectorTest, TheSelectorFitsTheScreenAfterItTurns) {
  auto fresh = [&](int width, int height) {
    StartScreen(width, height);
    UseFile();
    Context(u"Office");
    MakeTodoPage();
    const Extent extent = SelectorExtent();
    DestroyTodoPage();
    return extent;
  };
  const Extent portrait = fresh(240, 320);
  const Extent landscape = fresh(320, 240);
  EXPECT_LE(portrait.right, 240);
  EXPECT_LE(landscape.right, 320);

  StartScreen(320, 240);
  UseFile();
  Context(u"Office");
  MakeTodoPage();
  ASSERT_EQ(SelectorExtent(), landscape);
  Turn(ID_ORIENTATION_PORTRAIT);
  ASSERT_EQ(width_, 240);
  EXPECT_EQ(SelectorExtent(), portrait) << "turned to portrait";
  for (const char* step : {"toolbar shown", "toolbar hidden"}) {
    SCOPED_TRACE(step);
    ToggleToolbar();
    EXPECT_EQ(SelectorExtent(), portrait);
  }
  Turn(ID_ORIENTATION_RIGHT);
  ASSERT_EQ(width_, 320);
  EXPECT_EQ(SelectorExtent(), landscape) << "turned back to landscape";
}

}  // namespace
}  // namespace vorbel::test
