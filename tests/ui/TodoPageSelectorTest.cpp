// The to-do list page's context selector in the menu bar: the font it draws
// with, its place when the screen turns, and its entries as the contexts
// change on other pages, by import and by undo.
#include "tests/ui/TodoPageTestSupport.h"

#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/Gdi.h"
#include "resources/include/todo_page.rh"

#include <gtest/gtest.h>

namespace vorbel::test {
namespace {

class TodoPageSelectorTest : public TodoPageTest {
 protected:
  CComboBox& Selector() { return *todo_->GetContextSelector(); }
  HGDIOBJ SelectorFont() { return reinterpret_cast<HGDIOBJ>(Selector().SendMessage(WM_GETFONT)); }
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

}  // namespace
}  // namespace vorbel::test
