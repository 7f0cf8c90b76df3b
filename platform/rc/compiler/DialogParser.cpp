/*
 * Turns the tokens of one dialog block into a Dialog. ParseDialog creates the result and lends it,
 * with the cursor, to a DialogReader that fills it in three steps, which must run in the order of
 * the grammar: rectangle, optional statements, controls. The position lives in the cursor, so each
 * step starts where the one before stopped. Controls come either in the full CONTROL form or
 * through a table of short forms that supplies the class and default style. A fault throws, so a
 * half-filled dialog is never returned.
 */
#include "DialogParser.h"

#include "PlatformValues.h"

#include <array>
#include <optional>

namespace vorbelrc {

namespace {

using namespace values;

// One row per control keyword. `has_text` tells whether the text and its comma come before the id.
struct ShortForm {
  const char* keyword;
  const char16_t* class_name;
  std::uint32_t style;  // besides WS_CHILD | WS_VISIBLE
  bool has_text;
};

// The size must match the rows: a surplus element would have a null keyword, which SameKeyword
// would try to measure. Row order is free, since keywords are compared whole.
constexpr std::array<ShortForm, 18> kShortForms{{
    {"LTEXT", u"STATIC", SS_LEFT | WS_GROUP, true},
    {"RTEXT", u"STATIC", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", u"STATIC", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", u"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"PUSHBOX", u"BUTTON", BS_PUSHBOX | WS_TABSTOP, true},
    {"GROUPBOX", u"BUTTON", BS_GROUPBOX, true},
    {"CHECKBOX", u"BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", u"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", u"BUTTON", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", u"BUTTON", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", u"BUTTON", BS_RADIOBUTTON | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", u"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, true},
    {"EDITTEXT", u"EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", u"COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false},
    {"LISTBOX", u"LISTBOX", LBS_NOTIFY | WS_BORDER, false},
    {"SCROLLBAR", u"SCROLLBAR", SBS_HORZ, false},
    {"ICON", u"STATIC", SS_ICON, true},
}};

// Classes CONTROL may name without quotes.
const char* const kBareClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR"};

constexpr std::uint32_t kControlBase = WS_CHILD | WS_VISIBLE;

// Widens char by char, which is right only for ASCII, as the names in kBareClasses are.
std::u16string Widen(const char* ascii) {
  std::u16string out;
  while (*ascii) out += static_cast<char16_t>(*ascii++);
  return out;
}

class DialogReader {
 public:
  DialogReader(Cursor& c, Dialog& d) : c_(c), d_(d) {}

  void Header() {
    Rect(d_.x, d_.y, d_.cx, d_.cy, "dialog");
    // In a plain DIALOG the comma stays unread, and Controls then reports it as a missing BEGIN.
    if (d_.extended && c_.AcceptPunct(",")) d_.help_id = HelpId();
  }

  void Statements() {
    // Stays empty until STYLE is seen, so that an explicit `STYLE 0` is kept and not replaced by
    // the default.
    std::optional<std::uint32_t> style;
    bool caption = false;
    while (true) {
      SourceLocation at = c_.Current().where;
      if (c_.AcceptKeyword("STYLE")) {
        // Starts from 0, so a second STYLE replaces the first, whereas EXSTYLE below builds on
        // what is already set.
        style = c_.Style(0);
      } else if (c_.AcceptKeyword("EXSTYLE")) {
        d_.ex_style = c_.Style(d_.ex_style);
      } else if (c_.AcceptKeyword("CAPTION")) {
        d_.caption = c_.Text("the caption text");
        caption = true;
      } else if (c_.AcceptKeyword("FONT")) {
        Font();
      } else if (c_.AcceptKeyword("CLASS")) {
        d_.class_name = c_.Text("the dialog class name");
      } else if (c_.AcceptKeyword("MENU")) {
        d_.menu_id = c_.ResourceId("menu id");
      } else if (c_.AcceptKeyword("LANGUAGE")) {
        c_.Language();
      } else if (c_.AcceptKeyword("VERSION") || c_.AcceptKeyword("CHARACTERISTICS")) {
        c_.Expression();
      } else {
        break;
      }
    }
    // The style is put together only after the loop, so CAPTION and FONT add their bits whether
    // they stand before or after STYLE. For the same reason a NOT term in STYLE cannot remove
    // those bits.
    d_.style = style.value_or(WS_POPUP | WS_BORDER | WS_SYSMENU);
    if (caption) d_.style |= WS_CAPTION;
    if (d_.has_font) d_.style |= DS_SETFONT;
  }

  void Controls() {
    c_.ExpectBegin("the dialog's controls");
    while (!c_.AtBlockEnd(d_.where, d_.extended ? "DIALOGEX" : "DIALOG")) d_.controls.push_back(Control());
    // AtBlockEnd has only looked at END or '}', so it is consumed here.
    c_.Advance();
  }

 private:
  void Font() {
    d_.has_font = true;
    d_.point_size = static_cast<std::uint16_t>(c_.Number("the font size", 1, 0x7FFF));
    c_.ExpectComma("the font size");
    d_.face = c_.Text("the font face name");
    // Weight and italic come as a pair: once a comma follows the face name, both are required and
    // only the character set stays optional. When they are left out, the fields keep the values
    // that Dialog starts with.
    if (!d_.extended || !c_.AcceptPunct(",")) return;
    d_.weight = static_cast<std::uint16_t>(c_.Number("the font weight", 0, 1000));
    c_.ExpectComma("the font weight");
    d_.italic = c_.Number("the italic flag", 0, 255) != 0;
    if (c_.AcceptPunct(",")) d_.charset = static_cast<std::uint8_t>(c_.Number("the character set", 0, 255));
  }

  std::uint32_t HelpId() { return static_cast<std::uint32_t>(c_.Number("the help id", 0, 0xFFFFFFFFll)); }

  std::int16_t Coordinate(const std::string& what) {
    // The bounds are those of int16_t, so the cast loses nothing.
    return static_cast<std::int16_t>(c_.Number(what, -32768, 32767));
  }

  void Rect(std::int16_t& x, std::int16_t& y, std::int16_t& cx, std::int16_t& cy, const std::string& of) {
    x = Coordinate("the " + of + "'s x");
    c_.ExpectComma("the " + of + "'s x");
    y = Coordinate("the " + of + "'s y");
    c_.ExpectComma("the " + of + "'s y");
    cx = Coordinate("the " + of + "'s width");
    c_.ExpectComma("the " + of + "'s width");
    cy = Coordinate("the " + of + "'s height");
  }

  // A control's text: a string, or the id of the image it shows.
  void ControlText(DialogControl& control) {
    // Without quotes the text is taken as a number from 1 to 65535, and `text_is_id` tells later
    // users which of the two fields holds it.
    if (c_.IsString()) {
      control.text = c_.Text("the control text");
    } else {
      control.text_is_id = true;
      control.text_id = c_.ResourceId("the control's image id");
    }
  }

  // Accepts signed and unsigned spellings of the same 16 bits: -1 becomes 0xFFFF, just as 65535
  // does.
  std::uint16_t ControlId() { return static_cast<std::uint16_t>(c_.Number("control id", -32768, 0xFFFF) & 0xFFFF); }

  // [, exstyle [, help-id]] after a style.
  void Tail(DialogControl& control) {
    // Each part is optional, but only from the right: a help id needs an extended style before it.
    // A comma promises a value, so nothing after it is an error.
    if (!c_.AcceptPunct(",")) return;
    control.ex_style = c_.Style(0);
    if (!c_.AcceptPunct(",")) return;
    if (!d_.extended) c_.Fail("a help id is only allowed in DIALOGEX");
    control.help_id = HelpId();
  }

  // In the full form the style is required and precedes the rectangle; in a short form it is
  // optional and follows it.
  DialogControl Control() {
    DialogControl control;
    control.where = c_.Current().where;
    if (c_.AcceptKeyword("CONTROL")) {
      ControlText(control);
      c_.ExpectComma("the control text");
      control.id = ControlId();
      c_.ExpectComma("the control id");
      ClassName(control);
      c_.ExpectComma("the control class");
      control.style = c_.Style(kControlBase);
      c_.ExpectComma("the control style");
      Rect(control.x, control.y, control.cx, control.cy, "control");
      Tail(control);
      return control;
    }
    for (const ShortForm& form : kShortForms) {
      // A match consumes the keyword, so from here on this row must read the whole control or
      // throw.
      if (!c_.AcceptKeyword(form.keyword)) continue;
      control.class_name = form.class_name;
      control.style = kControlBase | form.style;
      if (form.has_text) {
        ControlText(control);
        c_.ExpectComma("the control text");
      }
      control.id = ControlId();
      c_.ExpectComma("the control id");
      // Compares the characters, not the pointers. ICON is the one short form whose size may be
      // left out.
      if (std::string(form.keyword) == "ICON") {
        control.x = Coordinate("the control's x");
        c_.ExpectComma("the control's x");
        control.y = Coordinate("the control's y");
        if (!c_.AcceptPunct(",")) return control;  // an icon takes its size from the image
        control.cx = Coordinate("the control's width");
        c_.ExpectComma("the control's width");
        control.cy = Coordinate("the control's height");
      } else {
        Rect(control.x, control.y, control.cx, control.cy, "control");
      }
      if (!c_.AcceptPunct(",")) return control;
      // Starts from the row's style, not from 0, so a script can take a default away: `NOT
      // WS_TABSTOP` on a PUSHBUTTON leaves WS_CHILD, WS_VISIBLE and BS_PUSHBUTTON.
      control.style = c_.Style(control.style);
      Tail(control);
      return control;
    }
    // Fail does not return, so no value is needed after the loop.
    c_.Fail("expected a control (CONTROL, LTEXT, PUSHBUTTON, EDITTEXT, ...), found " + Describe(c_.Current()));
  }

  void ClassName(DialogControl& control) {
    if (c_.IsString()) {
      control.class_name = c_.Text("the control class");
      if (control.class_name.empty()) c_.Fail("the control class name is empty");
      return;
    }
    for (const char* bare : kBareClasses) {
      if (c_.AcceptKeyword(bare)) {
        // Uses the table's spelling, so `button` in a script still yields "BUTTON".
        control.class_name = Widen(bare);
        return;
      }
    }
    c_.Fail("expected the control class (a string such as \"SysListView32\"), found " + Describe(c_.Current()));
  }

  // Both are borrowed from ParseDialog and must outlive the reader, which writes straight into the
  // dialog.
  Cursor& c_;
  Dialog& d_;
};

}  // namespace

Dialog ParseDialog(Cursor& c, std::uint16_t id, bool extended, const SourceLocation& where) {
  Dialog dialog;
  dialog.id = id;
  dialog.extended = extended;
  dialog.where = where;
  DialogReader reader(c, dialog);
  reader.Header();
  reader.Statements();
  reader.Controls();
  return dialog;
}

}  // namespace vorbelrc
