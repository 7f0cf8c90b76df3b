// The "EDIT" class (private to the controls): single- and multi-line text
// with a selection (anchor and caret), one level of undo (undoing twice
// redoes, as on the platform), and the edit styles: read-only, digits only
// (ES_NUMBER), upper/lower case, password, alignment (ES_CENTER / ES_RIGHT of
// a multi-line field), ES_NOHIDESEL, and a length limit (EN_MAXTEXT when
// typing meets it). Messages and editing are in EditControl.cpp; the lines,
// the scrolling and the drawing in EditView.cpp.
//
// Lines end at "\r\n"; a multi-line field without ES_AUTOHSCROLL wraps its
// lines at words to its width (EditLayout), otherwise long lines scroll
// sideways. Typing that the field has no room for is refused with a beep: a
// single line without ES_AUTOHSCROLL takes no more than its width, a
// multi-line field with neither ES_AUTOVSCROLL nor a bar no more lines than
// it shows. Enter makes a line break in a multi-line field; in a dialog only
// with ES_WANTRETURN (otherwise it is the dialog's, for its default button).
//
// Scrolling keeps the caret in view as it moves by taps, keys and typing (a
// single line also as it is resized, leaving no room empty after its end);
// EM_SETSEL moves the selection of a multi-line field without scrolling, so
// a field the dialog selects whole as it gets the focus still opens at its
// start (CEdit::SetSel asks for EM_SCROLLCARET). A line cut by the bottom
// edge is brought into view only as far as it takes: it ends at that edge,
// so the point a tap landed on still lies on it and the top line may be cut.
// A multi-line field with WS_VSCROLL draws its own bar at its right edge
// while its text is taller than it (laid out beside the bar); the bar's
// arrows scroll a line, its track a page, its thumb follows the pen, and
// the wheel scrolls three lines. A resize keeps a caret that was in view in
// view (the input panel coming up shortens the field the person types in).
//
// Typing arrives as WM_CHAR (Backspace and the Ctrl letters A, C, V, X, Z
// too), movement and Delete as WM_KEYDOWN (Shift extends the selection;
// with Ctrl, Home and End go to the start and end of the whole text, Left
// and Right by words).
// The clipboard is the process's own text clipboard.
//
// Used on the thread that owns the window.
#pragma once

#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/EditLayout.h"
#include "platform/gui/controls/ScrollBarLayout.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::controls {

class EditControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  // What the display lines depend on; a change lays the text out again.
  struct LayoutKey {
    std::u16string text;
    LONG width = 0;  // of the client area
    LONG height = 0;
    HFONT font = nullptr;
    DWORD style = 0;
    char16_t password = 0;
    bool operator==(const LayoutKey&) const = default;
  };
  struct Layout {
    LayoutKey key;
    std::vector<EditLine> lines;  // never empty once laid out
    bool bar = false;             // the vertical bar shows beside them
    int lineHeight = 0;           // of the font they were laid out in
  };

  bool Multiline() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  bool Wraps() const { return Multiline() && !(Style() & ES_AUTOHSCROLL); }
  bool HasBarStyle() const { return Multiline() && (Style() & WS_VSCROLL) != 0; }
  std::pair<size_t, size_t> Selection() const { return {std::min(anchor_, caret_), std::max(anchor_, caret_)}; }

  // Lines and geometry (EditView.cpp).
  const Layout& CurrentLayout() const;
  std::vector<EditLine> LayOut(const std::u16string& text, bool besideBar) const;
  const std::vector<EditLine>& Lines() const { return CurrentLayout().lines; }
  bool BarShown() const { return CurrentLayout().bar; }
  size_t LineOf(size_t index) const { return EditLineOf(Lines(), index); }
  // Where the lines are drawn: a client area inside the margins, left of the bar.
  RECT TextAreaIn(RECT client, bool besideBar) const;
  RECT TextArea(bool besideBar) const { return TextAreaIn(ClientRect(), besideBar); }
  RECT TextRect() const { return TextArea(BarShown()); }
  ScrollBarLayout Bar() const;
  // Whole lines the text area shows (at least one).
  int PageLines() const;
  std::u16string Shown(size_t start, size_t length) const;
  std::u16string Shown(const EditLine& line) const { return Shown(line.start, line.length); }
  int TextWidth(const std::u16string& shown) const;
  int LineLeft(const EditLine& line) const;
  int LineTop(size_t line) const;
  size_t IndexAtX(const EditLine& line, int x) const;
  static size_t LastCaretColumn(const EditLine& line);
  int Extent(const EditLine& line, size_t column) const;
  POINT CaretPoint() const;
  size_t HitTest(POINT pt) const;
  bool OnBar(POINT pt) const;
  void PaintLine(HDC dc, const EditLine& line, int x, int y, int h, size_t selStart, size_t selEnd, COLORREF textColor);
  // Whether typing that leaves `text` still fits a field that may not scroll.
  bool HasRoomFor(const std::u16string& text) const;

  // Scrolling (EditView.cpp).
  bool CaretInView() const;
  void EnsureCaretVisible();
  void ScrollToLine(int line, int cut = 0);
  void ScrollBy(int dx, int dy);
  void OnVScroll(int code, int pos);
  bool TapBar(POINT pt);
  void Relayout();

  // Editing (EditControl.cpp).
  std::u16string Filter(std::u16string s) const;
  void ReplaceSel(std::u16string insert, bool keepUndo, bool typed);
  void Changed();
  LRESULT Undo();
  void Copy();
  void Paste();
  void SyncStoredText();
  void SetSel(int start, int end);
  void MoveCaret(size_t to, bool extend);
  void OnChar(char16_t ch);
  void OnKeyDown(UINT vk);
  HWND Combo() const;
  static bool IsComboKey(UINT vk);
  LRESULT DialogCode(const MSG* key) const;
  LRESULT GetLine(WPARAM index, LPTSTR buffer) const;

  std::u16string text_;
  mutable Layout layout_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  size_t limit_ = 0x7FFFFFFE;
  bool modified_ = false;
  bool canUndo_ = false;
  std::u16string undoText_;
  size_t undoAnchor_ = 0;
  size_t undoCaret_ = 0;
  int scrollX_ = 0;
  size_t firstLine_ = 0;  // the top display line of a multi-line field
  int topCut_ = 0;        // pixels of it above the text area (a line brought up from the bottom edge)
  char16_t password_ = 0;
  ScrollBarPen barPen_;  // the pen on the bar's thumb
};

}  // namespace platform::controls
