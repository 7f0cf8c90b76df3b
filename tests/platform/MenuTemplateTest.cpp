// Menus and accelerator tables compiled from test_templates.rc.
#include "platform/base/HResult.h"
#include "platform/rc/MenuTemplate.h"
#include "tests/fixtures/platform/test_templates.h"

#include <gtest/gtest.h>

#include <string>

using platform::rc::MenuItemTemplate;
using platform::rc::MenuTemplate;

namespace {

// The platform's bits, spelled out so that the test says what it expects.
constexpr UINT kGrayed = 0x1, kDisabled = 0x2, kChecked = 0x8, kDefault = 0x1000;
// These are type bits and those above are state bits. An item keeps them in separate fields, and
// ExpectMenu compares them apart.
constexpr UINT kMenuBarBreak = 0x20, kMenuBreak = 0x40, kRadioCheck = 0x200, kSeparator = 0x800, kRightJustify = 0x4000;

// One row of a flattened menu. The depth is 0 for top-level items, and children counts direct
// children only, not those further down.
struct Expected {
  int depth;
  const char16_t* text;
  UINT id;
  UINT type;
  UINT state;
  bool popup;
  size_t children;
};

// Walks the tree depth first, the way a person reads the script.
void Flatten(const MenuItemTemplate* items, size_t count, int depth, std::vector<std::pair<int, const MenuItemTemplate*>>& out) {
  for (size_t i = 0; i < count; ++i) {
    // The parent goes in before its children, so rows of greater depth belong to the nearest
    // shallower row above. The pointers lead into the template's own arrays and are good only as
    // long as those are.
    out.emplace_back(depth, &items[i]);
    if (items[i].popup) Flatten(items[i].children, items[i].child_count, depth + 1, out);
  }
}

// A failed ASSERT leaves this helper but not the test that called it. Tests that go on to use the
// menu therefore look it up and assert it themselves.
void ExpectMenu(UINT id, const std::vector<Expected>& expected) {
  const MenuTemplate* menu = platform::rc::FindMenuTemplate(nullptr, id);
  ASSERT_NE(menu, nullptr) << id;
  std::vector<std::pair<int, const MenuItemTemplate*>> items;
  Flatten(menu->items, menu->item_count, 0, items);
  // Has to stop here on a mismatch, because the loop indexes items by the length of expected.
  ASSERT_EQ(items.size(), expected.size()) << id;
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const MenuItemTemplate& item = *items[i].second;
    // The number is the row in the flattened list, not the position within a pop-up.
    SCOPED_TRACE("menu " + std::to_string(id) + " item " + std::to_string(i));
    EXPECT_EQ(items[i].first, e.depth);
    EXPECT_EQ(std::u16string(item.text), e.text);
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.type, e.type);
    EXPECT_EQ(item.state, e.state);
    EXPECT_EQ(item.popup, e.popup);
    EXPECT_EQ(item.child_count, e.children);
  }
}

}  // namespace

TEST(MenuTemplate, NestedPopupsWithOptions) {
  const MenuTemplate* menu = platform::rc::FindMenuTemplate(nullptr, IDM_MAIN);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->extended);
  // The indices follow the walk: the first pop-up has 3 children but is followed by 7 deeper rows,
  // since 4 of them belong to its nested pop-up. Pop-ups of this plain form are expected with id
  // 0.
  ExpectMenu(IDM_MAIN, {
                           {0, u"<Outline - More>", 0, 0, 0, true, 3},
                           {1, u"&Hide completed tasks", 0, 0, 0, true, 4},
                           {2, u"Hide &All", ID_HIDE_ALL, 0, kChecked, false, 0},
                           {2, u"", 0, kSeparator, 0, false, 0},
                           {2, u"Older than 10 &min", ID_OLDER_10, 0, kGrayed, false, 0},
                           {2, u"Older than &30 min", ID_OLDER_30, kMenuBreak, kDisabled, false, 0},
                           {1, u"", 0, kSeparator, 0, false, 0},
                           {1, u"Show &due dates\tCtrl+D", ID_SHOW_DUE, 0, kChecked | kGrayed, false, 0},
                           {0, u"<Outline - Tree>", 0, kMenuBarBreak, 0, true, 2},
                           {1, u"&New task", ID_TASK_NEW, 0, 0, false, 0},
                           {1, u"&Delete task", ID_TASK_DELETE, kRightJustify, 0, false, 0},
                           {0, u"&Undo", 57643, 0, 0, false, 0},
                       });
}

TEST(MenuTemplate, ExtendedMenuKeepsTypeStateAndHelpId) {
  const MenuTemplate* menu = platform::rc::FindMenuTemplate(nullptr, IDM_EXTENDED);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->extended);
  // Here a pop-up carries an id and a state of its own: "Select" has 7 and the default bit.
  ExpectMenu(IDM_EXTENDED, {
                               {0, u"Cancel", 2, 0, 0, false, 0},
                               {0, u"Select", 7, 0, kDefault, true, 4},
                               {1, u"&All", 32946, kRadioCheck, kChecked, false, 0},
                               {1, u"&None", 32947, 0, kGrayed | kDisabled, false, 0},
                               {1, u"", 0, kSeparator, 0, false, 0},
                               {1, u"", 0, kSeparator, 0, false, 0},
                           });
  // ExpectMenu does not compare help ids, so the one on "Select" is checked here.
  EXPECT_EQ(menu->items[1].help_id, 42u);
}

TEST(MenuTemplate, EmptyMenusAndPopups) {
  // A menu without items is still found; null is kept for a menu that does not exist.
  const MenuTemplate* empty = platform::rc::FindMenuTemplate(nullptr, IDM_EMPTY);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->item_count, 0u);
  // A pop-up without children must stay a pop-up and not turn into a plain command.
  ExpectMenu(IDM_BAR, {{0, u"Empty", 0, 0, 0, true, 0}});
}

TEST(MenuTemplate, MissingMenuSetsLastError) {
  SetLastError(0);
  EXPECT_EQ(platform::rc::FindMenuTemplate(nullptr, IDD_ALL), nullptr);  // a dialog's id, not a menu's
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  SetLastError(0);
  // The id exists, but as a menu: the lookup goes by kind as well as by id.
  EXPECT_EQ(platform::rc::FindAccelerators(nullptr, IDM_MAIN), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// Entries are compared in order. With kVirt the key is a virtual-key code, without it a character
// code. Control-Z as a character is 26, because Z is 90 and the control characters lie 64 below
// their letters.
TEST(MenuTemplate, AcceleratorTable) {
  constexpr BYTE kVirt = 0x01, kNoInvert = 0x02, kShift = 0x04, kControl = 0x08, kAlt = 0x10;
  struct Case {
    BYTE flags;
    WORD key;
    WORD command;
  } cases[] = {
      {kVirt | kControl | kNoInvert, 'N', ID_TASK_NEW},
      {kVirt | kShift | kControl | kAlt, 'D', ID_SHOW_DUE},  // a virtual key of a letter is upper case
      {0, 26, 57643},                                         // ^Z is control-Z as a character
      {0, 'y', 57644},                                        // an ASCII key keeps its case
      {kVirt, 0x2E, ID_TASK_DELETE},
      {kVirt | kAlt, 0x70, 57664},
      {0, 65, 57642},
  };
  const platform::rc::AcceleratorTable* table = platform::rc::FindAccelerators(nullptr, IDA_MAIN);
  ASSERT_NE(table, nullptr);
  // Checked before the loop, which reads as many entries as there are cases.
  ASSERT_EQ(table->entry_count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(table->entries[i].fVirt, cases[i].flags) << i;
    EXPECT_EQ(table->entries[i].key, cases[i].key) << i;
    EXPECT_EQ(table->entries[i].cmd, cases[i].command) << i;
  }
}
