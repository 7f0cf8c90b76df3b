// Dialog templates and dialog init data compiled from test_templates.rc.
#include "platform/base/HResult.h"
#include "platform/rc/DialogTemplate.h"
#include "resources/include/platform_styles.rh"
#include "tests/fixtures/platform/test_templates.h"

#include <gtest/gtest.h>

#include <string>

using platform::rc::DialogItemTemplate;
using platform::rc::DialogTemplate;
using platform::rc::FindDialogInitData;
using platform::rc::FindDialogTemplate;

namespace {

// Style bits most of the expected controls start from. Because it is a DWORD, every expression
// OR-ed with it is a DWORD too and compares with the style fields without a sign mismatch.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Looks a template up by id for the tests below. An unknown id records a failure naming that id
// and still returns a reference, so the check has to be EXPECT: ASSERT returns without a value and
// compiles only in void functions. The fallback is static so that the reference outlives the call.
const DialogTemplate& Dialog(UINT id) {
  const DialogTemplate* found = FindDialogTemplate(nullptr, id);
  EXPECT_NE(found, nullptr) << id;
  static const DialogTemplate kNone{};
  return found ? *found : kNone;
}

}  // namespace

TEST(DialogTemplate, HeaderStatements) {
  const DialogTemplate& d = Dialog(IDD_ALL);
  EXPECT_TRUE(d.extended);
  // CAPTION adds WS_CAPTION and FONT adds DS_SETFONT to what STYLE says.
  EXPECT_EQ(d.style, DWORD(DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
  EXPECT_EQ(d.ex_style, DWORD(WS_EX_CAPTIONOKBTN));
  EXPECT_EQ(d.x, 10);
  EXPECT_EQ(d.y, 20);
  EXPECT_EQ(d.cx, 186);
  EXPECT_EQ(d.cy, 200);
  EXPECT_EQ(d.help_id, 77u);
  // Converting to std::u16string makes this a comparison of characters, not of addresses.
  EXPECT_EQ(std::u16string(d.caption), u"Every control");
  EXPECT_EQ(d.menu_id, IDM_BAR);
  EXPECT_EQ(std::u16string(d.class_name), u"VorbelDialog");
  EXPECT_EQ(d.point_size, 9);
  EXPECT_EQ(d.weight, 700);
  EXPECT_TRUE(d.italic);
  EXPECT_EQ(d.charset, 2);
  EXPECT_EQ(std::u16string(d.face), u"DejaVu Sans");
  // The same 23 controls are listed one by one in the table of EveryControlForm, so a control
  // added to this dialog needs a new count here and a new row there.
  EXPECT_EQ(d.item_count, 23u);
}

TEST(DialogTemplate, LayoutAsWritten) {
  const DialogTemplate& d = Dialog(IDD_PROGRESS);
  EXPECT_FALSE(d.extended);
  EXPECT_EQ(d.style, DWORD(WS_CHILD | WS_DISABLED | WS_BORDER | DS_SETFONT));
  EXPECT_EQ(d.cx, 122);
  EXPECT_EQ(d.cy, 58);
  EXPECT_EQ(std::u16string(d.face), u"Tahoma");
  EXPECT_EQ(d.point_size, 8);
  // A template that is not extended has no weight to carry, so 0 is expected even though a font is
  // set.
  EXPECT_EQ(d.weight, 0);
  EXPECT_EQ(std::u16string(d.caption), u"");
  EXPECT_EQ(d.menu_id, 0);
  // ASSERT, since the checks below index items 0 to 2.
  ASSERT_EQ(d.item_count, 3u);
  const DialogItemTemplate& icon = d.items[0];
  // The comparison is case-sensitive: this control is expected as "Static", those of IDD_ALL as
  // "STATIC".
  EXPECT_EQ(std::u16string(icon.class_name), u"Static");
  // The icon's text is a resource id, so it is read from text_id and not from text.
  EXPECT_TRUE(icon.text_is_id);
  EXPECT_EQ(icon.text_id, IDI_TINY);
  EXPECT_EQ(icon.style, kChild | SS_ICON);
  const DialogItemTemplate& edit = d.items[1];
  EXPECT_EQ(edit.id, 1023);
  // The whole style word is compared, so a leftover WS_BORDER or WS_TABSTOP, both present on the
  // edit control of IDD_ALL, would fail here.
  EXPECT_EQ(edit.style, kChild | ES_CENTER | ES_MULTILINE | ES_READONLY);  // NOT took the defaults away
  EXPECT_EQ(edit.x, 43);
  EXPECT_EQ(edit.y, 7);
  EXPECT_EQ(edit.cx, 72);
  EXPECT_EQ(edit.cy, 37);
  EXPECT_EQ(std::u16string(d.items[2].class_name), u"msctls_progress32");
  EXPECT_EQ(d.items[2].style, kChild | WS_BORDER);
}

TEST(DialogTemplate, EveryControlForm) {
  // One row per control of IDD_ALL, in template order, because rows and items are paired by index.
  struct Case {
    const char16_t* class_name;
    const char16_t* text;
    // A 16-bit id: the unnamed label in the last row is expected as 0xFFFF, which is -1 cut to a
    // WORD.
    WORD id;
    DWORD style;
    DWORD ex_style;
    // Signed, since the last row places its control at -5, -6.
    SHORT x, y, cx, cy;
  } cases[] = {
      {u"STATIC", u"Left", IDC_LEFT, kChild | SS_LEFT | WS_GROUP, 0, 1, 2, 30, 8},
      {u"STATIC", u"Right", IDC_RIGHT, kChild | SS_RIGHT, 0, 3, 4, 31, 9},
      {u"STATIC", u"Centre", IDC_CENTER, kChild | SS_CENTER | WS_GROUP | SS_NOPREFIX, 0, 5, 6, 32, 10},
      {u"BUTTON", u"&Push", IDC_PUSH, kChild | BS_PUSHBUTTON | WS_TABSTOP | BS_MULTILINE, 0, 7, 8, 33, 14},
      {u"BUTTON", u"OK", 1, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 9, 10, 34, 14},
      {u"BUTTON", u"Box", IDC_PUSHBOX, kChild | BS_PUSHBOX | WS_TABSTOP, 0, 11, 12, 35, 14},
      {u"BUTTON", u"Group", IDC_GROUP, kChild | BS_GROUPBOX, 0, 13, 14, 36, 40},
      {u"BUTTON", u"Check", IDC_CHECK, kChild | BS_CHECKBOX | WS_TABSTOP, 0, 15, 16, 37, 10},
      {u"BUTTON", u"Auto check", IDC_AUTOCHECK, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 17, 18, 38, 10},
      {u"BUTTON", u"Three", IDC_STATE3, kChild | BS_3STATE | WS_TABSTOP, 0, 19, 20, 39, 10},
      {u"BUTTON", u"Auto three", IDC_AUTO3STATE, kChild | BS_AUTO3STATE | WS_TABSTOP, 0, 21, 22, 40, 10},
      {u"BUTTON", u"Radio", IDC_RADIO, kChild | BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 23, 24, 41, 10},
      {u"BUTTON", u"Auto radio", IDC_AUTORADIO, kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 25, 26, 42, 10},
      {u"EDIT", u"", IDC_EDIT, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 0, 27, 28, 43, 12},
      {u"COMBOBOX", u"", IDC_COMBO, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 29, 30, 44, 60},
      {u"LISTBOX", u"", IDC_LIST, kChild | LBS_NOTIFY | WS_BORDER | LBS_MULTIPLESEL, WS_EX_CLIENTEDGE, 31, 32, 45, 40},
      {u"SCROLLBAR", u"", IDC_SCROLL, kChild | SBS_VERT, 0, 33, 34, 46, 8},
      {u"STATIC", u"", IDC_ICON, kChild | SS_ICON, 0, 35, 36, 0, 0},
      {u"SysTreeView32", u"", IDC_TREE, kChild | TVS_HASBUTTONS | TVS_HASLINES | WS_TABSTOP, WS_EX_CLIENTEDGE, 37, 38, 47, 50},
      {u"BUTTON", u"Bare", IDC_BARE, WS_CHILD | BS_OWNERDRAW, 0, 39, 40, 48, 12},
      {u"msctls_trackbar32", u"", IDC_SLIDER, kChild | TBS_AUTOTICKS | TBS_BOTH, 0, 41, 42, 49, 15},
      {u"SysDateTimePick32", u"", IDC_DATE, kChild | DTS_SHOWNONE | DTS_LONGDATEFORMAT, 0, 43, 44, 50, 12},
      {u"STATIC", u"Unnamed \"label\"", 0xFFFF, kChild | SS_LEFT | WS_GROUP, 0, -5, -6, 51, 8},
  };
  const DialogTemplate& d = Dialog(IDD_ALL);
  // Stops the test on a count mismatch, before the loop could index past the end of the items.
  ASSERT_EQ(d.item_count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const DialogItemTemplate& item = d.items[i];
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_EQ(std::u16string(item.class_name), c.class_name);
    EXPECT_EQ(std::u16string(item.text), c.text);
    EXPECT_EQ(item.id, c.id);
    EXPECT_EQ(item.style, c.style);
    EXPECT_EQ(item.ex_style, c.ex_style);
    EXPECT_EQ(item.x, c.x);
    EXPECT_EQ(item.y, c.y);
    EXPECT_EQ(item.cx, c.cx);
    EXPECT_EQ(item.cy, c.cy);
    // Index 18 is the tree view, the one control expected to have a help id.
    EXPECT_EQ(item.help_id, i == 18 ? 99u : 0u);
    // Index 17 is the icon. Its text is expected to be empty, and its resource id is checked after
    // the loop.
    EXPECT_EQ(item.text_is_id, i == 17);
  }
  EXPECT_EQ(d.items[17].text_id, IDI_TINY);
}

TEST(DialogTemplate, ShortFormsEqualTheirControlLines) {
  const DialogTemplate& short_forms = Dialog(IDD_SHORT);
  const DialogTemplate& long_forms = Dialog(IDD_LONG);
  // Pins the count to a number, so that two templates that both came out empty could not pass as
  // equal.
  ASSERT_EQ(short_forms.item_count, 19u);
  ASSERT_EQ(long_forms.item_count, short_forms.item_count);
  // Controls are paired by position, so both dialogs must list them in the same order.
  for (size_t i = 0; i < short_forms.item_count; ++i) {
    const DialogItemTemplate& s = short_forms.items[i];
    const DialogItemTemplate& l = long_forms.items[i];
    SCOPED_TRACE("control " + std::to_string(s.id));
    EXPECT_EQ(s.id, l.id);
    EXPECT_EQ(std::u16string(s.class_name), std::u16string(l.class_name));
    EXPECT_EQ(s.style, l.style);
    EXPECT_EQ(s.ex_style, l.ex_style);
    EXPECT_EQ(s.text_is_id, l.text_is_id);
    EXPECT_EQ(s.text_id, l.text_id);
  }
}

TEST(DialogTemplate, DefaultStyleAndEmptyDialog) {
  const DialogTemplate& plain = Dialog(IDD_PLAIN);
  // WS_CAPTION already contains the WS_BORDER bit, so naming both adds nothing: 0x80000000,
  // 0x00080000 and 0x00C00000 give 0x80C80000.
  EXPECT_EQ(plain.style, DWORD(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION));
  // Without a font the size is 0, and DS_SETFONT is absent from the style above.
  EXPECT_EQ(plain.point_size, 0);
  ASSERT_EQ(plain.item_count, 1u);
  // Letters outside ASCII show that the text arrives correctly as UTF-16.
  EXPECT_EQ(std::u16string(plain.items[0].text), u"Größe");

  const DialogTemplate& empty = Dialog(IDD_EMPTY);
  EXPECT_EQ(empty.style, DWORD(WS_CHILD));
  EXPECT_EQ(empty.item_count, 0u);
  // With no controls the pointer is null, so code must go by item_count before it touches items.
  EXPECT_EQ(empty.items, nullptr);
}

TEST(DialogTemplate, MissingTemplateSetsLastError) {
  // Cleared before each lookup: both expect the same error, so a value left by the first would let
  // the second pass without setting anything.
  SetLastError(0);
  EXPECT_EQ(FindDialogTemplate(nullptr, 9999), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(FindDialogInitData(nullptr, IDD_PROGRESS), nullptr);  // a dialog without init data
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(DialogTemplate, InitDataFillsCombosAndListsInOrder) {
  const platform::rc::DialogInitData* init = FindDialogInitData(nullptr, IDD_ALL);
  ASSERT_NE(init, nullptr);
  constexpr WORD kComboAdd = 0x0143, kListAdd = 0x0180;  // CB_ADDSTRING, LB_ADDSTRING
  // Rows follow the order of the data, not grouped by control: "12 hours" goes to the combo box
  // after the list box has had its entry. Sorting the entries by control would fail this test.
  struct Case {
    WORD control;
    WORD message;
    const char16_t* text;
  } cases[] = {
      {IDC_COMBO, kComboAdd, u"<off>"},
      {IDC_COMBO, kComboAdd, u"5 minutes"},
      {IDC_COMBO, kComboAdd, u"1 hour 15 minutes"},
      {IDC_LIST, kListAdd, u"Included Contexts:"},
      {IDC_COMBO, kComboAdd, u"12 hours"},
  };
  // Guards the indexing in the loop, and also catches extra entries after the last expected one.
  ASSERT_EQ(init->entry_count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(init->entries[i].control_id, cases[i].control) << i;
    EXPECT_EQ(init->entries[i].message, cases[i].message) << i;
    EXPECT_EQ(std::u16string(init->entries[i].text), cases[i].text) << i;
  }
}
