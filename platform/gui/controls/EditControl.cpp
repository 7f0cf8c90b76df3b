// The edit control's messages and editing (the class: EditControl.h).
#include "platform/gui/controls/EditControl.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/GlobalMemory.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace platform::controls {

namespace {

// Turns window messages into edits of one string, text_, and of a selection held as two indexes,
// anchor_ and caret_. Typing, pasting, cutting, deleting and EM_REPLACESEL meet in ReplaceSel,
// which applies the limit, saves the undo copy and ends in Changed; Changed stores the text with
// the window, scrolls to the caret and notifies the parent. Keys and the mouse move the caret
// through MoveCaret, using the line table from Lines. WM_SETTEXT bypasses ReplaceSel and resets
// the selection, scrolling, undo and modified state.
constexpr size_t kMaxLimit = 0x7FFFFFFE;

// Signed coordinates matter while dragging with the capture, when the pointer can be left of or
// above the field.
POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Length of the line end ("\r\n" or a lone "\n") that starts at i, or 0.
size_t LineEndAt(std::u16string_view text, size_t i) {
  if (i < text.size() && text[i] == u'\n') return 1;
  // i may equal the text's size, where substr gives an empty view, but must not exceed it. A lone
  // "\r" counts as an ordinary character.
  return text.substr(i).starts_with(u"\r\n") ? 2 : 0;
}

// Length of the line end that stops just before i, or 0.
size_t LineEndBefore(std::u16string_view text, size_t i) {
  if (i == 0 || text[i - 1] != u'\n') return 0;
  return i >= 2 && text[i - 2] == u'\r' ? 2 : 1;
}

// Ctrl+Right: to the start of the next word on the line, or at the line's
// end over it to the next line. Words are runs of anything but blanks.
size_t NextWordStart(std::u16string_view text, size_t i) {
  // At a line end the step covers just that line end. Elsewhere it passes the rest of the word and
  // then the blanks: in "ab  cd" it goes from 0 to 4.
  if (size_t end = LineEndAt(text, i)) return i + end;
  while (i < text.size() && !IsBlank(text[i]) && !LineEndAt(text, i)) ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// Ctrl+Left: to the start of the word before i on its line, or at the
// line's start back over the line end before it.
size_t PreviousWordStart(std::u16string_view text, size_t i) {
  // The mirror of NextWordStart: blanks are passed first, then the word, so in "ab  cd" it goes
  // from 4 back to 0.
  if (size_t end = LineEndBefore(text, i)) return i - end;
  while (i > 0 && IsBlank(text[i - 1])) --i;
  while (i > 0 && !IsBlank(text[i - 1]) && !LineEndBefore(text, i)) --i;
  return i;
}

}  // namespace

LRESULT EditControl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // The name may be a number in place of a pointer, which must not be read as a string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) text_ = Multiline() ? cs->lpszName : Filter(cs->lpszName);
      return 0;
    }
    case WM_SETTEXT: {
      const auto* s = reinterpret_cast<LPCTSTR>(lParam);
      text_ = s ? std::u16string(s) : std::u16string();
      anchor_ = caret_ = 0;
      scrollX_ = 0;
      firstLine_ = 0;
      topCut_ = 0;
      canUndo_ = false;
      modified_ = false;
      // The parent may read the text while handling the notifications below, so all state and the
      // stored copy are updated first.
      SyncStoredText();
      NotifyCommand(EN_UPDATE);
      NotifyCommand(EN_CHANGE);
      Invalidate();
      return TRUE;
    }
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      // The caller's count includes the terminator: a buffer of 10 takes at most 9 characters. The
      // check for 0 above keeps the subtraction from wrapping.
      size_t n = std::min(text_.size(), static_cast<size_t>(wParam) - 1);
      auto* out = reinterpret_cast<LPTSTR>(lParam);
      std::copy_n(text_.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
    case WM_SIZE: Relayout(); return Control::Handle(msg, wParam, lParam);
    case WM_SETFONT: {
      // The base class handles the new font first, so that the layout is redone after the change.
      LRESULT r = Control::Handle(msg, wParam, lParam);
      Relayout();
      return r;
    }
    case WM_CHAR: OnChar(static_cast<char16_t>(wParam)); return 0;
    case WM_KEYDOWN:
      // In a combo box these keys go to the box instead, so Up and Down step through its list and
      // do not reach OnKeyDown.
      if (HWND combo = IsComboKey(static_cast<UINT>(wParam)) ? Combo() : nullptr)
        return SendMessage(combo, msg, wParam, lParam);
      OnKeyDown(static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A press on the scroll bar is used up here and moves neither the focus nor the caret.
      if (TapBar(PointOf(lParam))) return 0;
      SetFocus(hwnd());
      // With the capture, a drag keeps extending the selection after the pointer leaves the field.
      SetCapture(hwnd());
      MoveCaret(HitTest(PointOf(lParam)), (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      // A scroll bar drag comes first; otherwise moving the pointer would also change the
      // selection.
      if (barPen_.Dragging()) ScrollToLine(barPen_.DragTo(Bar(), PointOf(lParam)));
      else if (GetCapture() == hwnd()) MoveCaret(HitTest(PointOf(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      barPen_.Release();
      if (GetCapture() == hwnd()) ReleaseCapture();
      return 0;
    // The capture can be taken by another window without a button release, and the bar drag has to
    // end then too.
    case WM_CAPTURECHANGED: barPen_.Release(); return 0;
    case WM_MOUSEWHEEL:
      if (!Multiline()) return Control::Handle(msg, wParam, lParam);
      // The wheel is turned into an absolute line and takes the same path as a scroll bar
      // position.
      OnVScroll(SB_THUMBPOSITION, static_cast<int>(firstLine_) + WheelLines(wParam));
      return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_NCHITTEST: {
      POINT pt = PointOf(lParam);
      // This message carries screen coordinates, while OnBar works in the field's own.
      ScreenToClient(hwnd(), &pt);
      return OnBar(pt) ? HTVSCROLL : HTCLIENT;
    }
    case kGetOwnScrollInfo:
      if (wParam != SB_VERT || !Multiline()) return FALSE;
      FillOwnScrollInfo(reinterpret_cast<SCROLLINFO*>(lParam), 0, static_cast<int>(Lines().size()) - 1, PageLines(),
                        static_cast<int>(firstLine_));
      return TRUE;
    case WM_SETFOCUS: Invalidate(); NotifyCommand(EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Invalidate(); NotifyCommand(EN_KILLFOCUS); return 0;
    case WM_GETDLGCODE: return DialogCode(reinterpret_cast<const MSG*>(lParam));
    case EM_GETSEL: {
      auto [s, e] = Selection();
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
      // The packed result caps each position at 65535; callers with longer text need the pointers,
      // which get full 32-bit values.
      return MAKELONG(std::min<size_t>(s, 0xFFFF), std::min<size_t>(e, 0xFFFF));
    }
    case EM_SETSEL: SetSel(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case EM_REPLACESEL: {
      const auto* s = reinterpret_cast<LPCTSTR>(lParam);
      // There is no read-only test on this path, so the program can still change a field the user
      // cannot.
      ReplaceSel(s ? std::u16string(s) : std::u16string(), wParam != 0, false);
      return 0;
    }
    // 0 means the largest limit. Text already longer than a new limit is not cut.
    case EM_LIMITTEXT: limit_ = wParam ? std::min<size_t>(wParam, kMaxLimit) : kMaxLimit; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit_);
    case EM_CANUNDO: return canUndo_;
    case EM_UNDO:
    case WM_UNDO: return Undo();
    case EM_EMPTYUNDOBUFFER: canUndo_ = false; return 0;
    case EM_GETMODIFY: return modified_;
    case EM_SETMODIFY: modified_ = wParam != 0; return 0;
    case EM_SETREADONLY:
      SetWindowLong(hwnd(), GWL_STYLE, wParam ? (Style() | ES_READONLY) : (Style() & ~ES_READONLY));
      Invalidate();
      return TRUE;
    case EM_SETPASSWORDCHAR: password_ = static_cast<char16_t>(wParam); Invalidate(); return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(Lines().size());
    case EM_LINEINDEX: {
      const auto& lines = Lines();
      // A negative line, as CEdit::LineIndex sends by default, means the caret's line; a line past
      // the last gives -1.
      size_t line = static_cast<int>(wParam) < 0 ? LineOf(caret_) : wParam;
      return line < lines.size() ? static_cast<LRESULT>(lines[line].start) : -1;
    }
    case EM_LINELENGTH: {
      const auto& lines = Lines();
      // wParam is a character index; past the end it is pulled back to the end, so LineOf gets a
      // valid position.
      size_t at = static_cast<int>(wParam) < 0 ? caret_ : std::min<size_t>(wParam, text_.size());
      return static_cast<LRESULT>(lines[LineOf(at)].length);
    }
    case EM_LINEFROMCHAR:
      return static_cast<LRESULT>(LineOf(static_cast<int>(wParam) < 0 ? caret_ : std::min<size_t>(wParam, text_.size())));
    case EM_GETLINE: return GetLine(wParam, reinterpret_cast<LPTSTR>(lParam));
    case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(Multiline() ? firstLine_ : 0);
    case EM_LINESCROLL: ScrollBy(static_cast<int>(wParam), static_cast<int>(lParam)); return TRUE;
    case EM_SCROLLCARET: EnsureCaretVisible(); return TRUE;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = TextRect();
      return 0;
    case WM_COPY: Copy(); return 0;
    case WM_CUT: if (!ReadOnly()) { Copy(); ReplaceSel(u"", true, true); } return 0;
    case WM_CLEAR: if (!ReadOnly()) ReplaceSel(u"", true, true); return 0;
    case WM_PASTE: Paste(); return 0;
    default: return Control::Handle(msg, wParam, lParam);
  }
}

// Tab leaves even a multi-line field: it moves to the next control. Enter
// stays in a multi-line field only with ES_WANTRETURN; otherwise the dialog
// takes it for its default button.
LRESULT EditControl::DialogCode(const MSG* key) const {
  const bool keyDown = key != nullptr && key->message == WM_KEYDOWN;
  const bool tab = keyDown && key->wParam == VK_TAB;
  const bool enter = keyDown && key->wParam == VK_RETURN && !(Style() & ES_WANTRETURN);
  // The field of a combo box wants what its box wants (Escape closing the list).
  const HWND combo = Combo();
  // The box is asked about the same key, and just its DLGC_WANTMESSAGE bit is taken over.
  const LRESULT box = combo ? SendMessage(combo, WM_GETDLGCODE, key ? key->wParam : 0, reinterpret_cast<LPARAM>(key)) &
                                  DLGC_WANTMESSAGE
                            : 0;
  return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multiline() && !tab && !enter ? DLGC_WANTALLKEYS : 0) |
         box;
}

// ---- Editing ----

std::u16string EditControl::Filter(std::u16string s) const {
  if (!Multiline()) {
    // A single line keeps what comes before the first line break: "ab\r\ncd" becomes "ab".
    auto nl = s.find_first_of(u"\r\n");
    if (nl != std::u16string::npos) s.resize(nl);
  }
  for (auto& c : s) {
    // Only the letters a to z and A to Z change case, by the fixed distance of 32 between them;
    // accented letters stay as they are.
    if ((Style() & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if ((Style() & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return s;
}

// Typed text (keys, cut, paste) meets the limits of a field that may not
// scroll; text the program puts in does not.
void EditControl::ReplaceSel(std::u16string insert, bool keepUndo, bool typed) {
  auto [s, e] = Selection();
  // The replaced selection frees its space: limit 10, 10 characters and 3 selected leave room for
  // 3. The inner min keeps the unsigned result at 0 when the program has set a text longer than
  // the limit.
  size_t room = limit_ - std::min(limit_, text_.size() - (e - s));
  if (insert.size() > room) {
    insert.resize(room);
    NotifyCommand(EN_MAXTEXT);
    // With nothing left to insert and nothing selected, the text would not change, so the undo
    // copy and the modified flag are left alone.
    if (insert.empty() && s == e) return;
  }
  // The result is built aside, so that a refusal below leaves the text, selection and undo copy
  // untouched.
  std::u16string next = text_;
  next.replace(s, e - s, insert);
  // Pure deletions skip this test, so a field that is already too full can still be emptied.
  if (typed && !insert.empty() && !HasRoomFor(next)) {
    MessageBeep(MB_OK);
    return;
  }
  if (keepUndo) {
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
    canUndo_ = true;
  }
  text_ = std::move(next);
  anchor_ = caret_ = s + insert.size();
  Changed();
}

// The common end of each edit and undo. The notifications come after the stored text and the
// scroll position are up to date, since the parent may query the field from its handler.
void EditControl::Changed() {
  modified_ = true;
  SyncStoredText();
  EnsureCaretVisible();
  NotifyCommand(EN_UPDATE);
  NotifyCommand(EN_CHANGE);
  Invalidate();
}

LRESULT EditControl::Undo() {
  if (!canUndo_ || ReadOnly()) return FALSE;
  // Swapping rather than copying keeps the present text as the next undo copy, so a second undo
  // brings it back.
  std::swap(text_, undoText_);
  std::swap(anchor_, undoAnchor_);
  std::swap(caret_, undoCaret_);
  anchor_ = std::min(anchor_, text_.size());
  caret_ = std::min(caret_, text_.size());
  Changed();
  return TRUE;
}

// The shell's clipboard, as Unicode text; a clipboard another window holds
// open leaves the field and the clipboard as they are.
void EditControl::Copy() {
  auto [s, e] = Selection();
  // Masked text is kept off the clipboard, and an empty selection leaves the clipboard's content
  // alone.
  if (s == e || (Style() & ES_PASSWORD) || password_) return;
  std::u16string part = text_.substr(s, e - s);
  if (!OpenClipboard(hwnd())) return;
  EmptyClipboard();
  // The clipboard needs a movable global block; the extra character is the terminator.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(char16_t))) {
    auto* out = static_cast<char16_t*>(GlobalLock(block));
    std::copy(part.begin(), part.end(), out);
    out[part.size()] = u'\0';
    GlobalUnlock(block);
    // Once the clipboard accepts the block the system owns it, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

void EditControl::Paste() {
  if (ReadOnly() || !OpenClipboard(hwnd())) return;
  std::u16string text;
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* in = static_cast<const char16_t*>(GlobalLock(block))) {
      // The block can be larger than its text, so the count stops at the terminator, or at the
      // block's end if there is none.
      size_t units = GlobalSize(block) / sizeof(char16_t), n = 0;
      while (n < units && in[n]) ++n;
      text.assign(in, n);
      GlobalUnlock(block);
    }
  }
  // Closed before the edit, because ReplaceSel notifies the parent, whose handler may want the
  // clipboard itself.
  CloseClipboard();
  if (!text.empty()) ReplaceSel(Filter(text), true, true);
}

// Calls the default procedure directly. Sending WM_SETTEXT to the window would come back to
// Handle, reset the selection and undo state, and call this method again without end.
void EditControl::SyncStoredText() { DefWindowProc(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str())); }

// EM_SETSEL: a single line brings the caret into view; a multi-line field
// scrolls only when asked (EM_SCROLLCARET).
void EditControl::SetSel(int start, int end) {
  size_t len = text_.size();
  if (start < 0) {
    anchor_ = caret_;  // removes the selection, keeps the caret
  } else {
    anchor_ = std::min<size_t>(static_cast<size_t>(start), len);
    // End may lie before start, which puts the caret ahead of the anchor; code that needs the two
    // in order uses Selection.
    caret_ = end < 0 ? len : std::min<size_t>(static_cast<size_t>(end), len);
  }
  if (!Multiline()) EnsureCaretVisible();
  Invalidate();
}

void EditControl::MoveCaret(size_t to, bool extend) {
  caret_ = std::min(to, text_.size());
  // Leaving the anchor in place is what extends the selection; moving it along with the caret
  // empties it.
  if (!extend) anchor_ = caret_;
  EnsureCaretVisible();
  Invalidate();
}

void EditControl::OnChar(char16_t ch) {
  switch (ch) {
    case 1: SetSel(0, -1); EnsureCaretVisible(); return;  // Ctrl+A
    case 3: Copy(); return;                                // Ctrl+C
    // Ctrl+V, and Ctrl+X below, go through the window procedure, so code that intercepts WM_PASTE
    // or WM_CUT sees the keys as well.
    case 22: SendMessage(hwnd(), WM_PASTE, 0, 0); return;
    case 24: SendMessage(hwnd(), WM_CUT, 0, 0); return;
    case 26: Undo(); return;
    default: break;
  }
  // Placed after the shortcuts, so selecting all and copying still work in a read-only field.
  if (ReadOnly()) return;
  if (ch == u'\b') {
    // With no selection, Backspace first selects what it will remove: one character, or both
    // halves of "\r\n", so that no lone "\r" stays behind. As the anchor has moved, an undo brings
    // the removed part back selected.
    if (anchor_ == caret_ && caret_ > 0) anchor_ = caret_ - ((caret_ >= 2 && text_.compare(caret_ - 2, 2, u"\r\n") == 0) ? 2 : 1);
    if (anchor_ != caret_) ReplaceSel(u"", true, true);
    return;
  }
  if (ch == u'\r') {
    if (Multiline()) ReplaceSel(u"\r\n", true, true);
    return;
  }
  // Drops the remaining control codes, such as Tab (9) and Ctrl+Enter's line feed (10).
  if (ch < 0x20) return;
  if ((Style() & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSel(Filter(std::u16string(1, ch)), true, true);
}

// The combo box this field is the edit part of, or null.
HWND EditControl::Combo() const {
  HWND parent = GetParent(hwnd());
  return parent && HasClass(parent, u"COMBOBOX") ? parent : nullptr;
}

// Keys the field of a combo box leaves to its box: opening and closing the
// list, and stepping through it.
bool EditControl::IsComboKey(UINT vk) {
  return vk == VK_F4 || vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_UP || vk == VK_DOWN;
}

void EditControl::OnKeyDown(UINT vk) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Held as a separate copy, so the reference to the caret's line stays valid through the calls
  // below.
  const std::vector<EditLine> lines = Lines();
  size_t li = LineOf(caret_);
  const EditLine& line = lines[li];
  // A masked field shows no words: Ctrl moves to its ends.
  const bool masked = password_ || (Style() & ES_PASSWORD);
  switch (vk) {
    case VK_LEFT: {
      if (ctrl) return MoveCaret(masked ? 0 : PreviousWordStart(text_, caret_), shift);
      // Without Shift, an arrow key first collapses the selection to the end it points to and does
      // not step further.
      if (!shift && anchor_ != caret_) return MoveCaret(Selection().first, false);
      if (caret_ == 0) return;
      // After a real line break, Left jumps to the end of the line before: in "ab\r\ncd" from 4 to
      // 2, not to 3 between "\r" and "\n". A wrapped line has no break to cross, so one character
      // back is right there.
      bool afterLineEnd = caret_ == line.start && li > 0 && !lines[li - 1].wrapped;
      return MoveCaret(afterLineEnd ? lines[li - 1].start + lines[li - 1].length : caret_ - 1, shift);
    }
    case VK_RIGHT:
      if (ctrl) return MoveCaret(masked ? text_.size() : NextWordStart(text_, caret_), shift);
      if (!shift && anchor_ != caret_) return MoveCaret(Selection().second, false);
      // The opposite jump: from 2, the end of "ab" in "ab\r\ncd", to 4.
      if (caret_ == line.start + line.length && li + 1 < lines.size()) return MoveCaret(lines[li + 1].start, shift);
      if (caret_ < text_.size()) MoveCaret(caret_ + 1, shift);
      return;
    // With Ctrl, to the start or end of the whole text.
    case VK_HOME: return MoveCaret(ctrl ? 0 : line.start, shift);
    case VK_END: return MoveCaret(ctrl ? text_.size() : line.start + LastCaretColumn(line), shift);
    case VK_UP:
    case VK_DOWN: {
      if (!Multiline()) return;
      if ((vk == VK_UP && li == 0) || (vk == VK_DOWN && li + 1 >= lines.size())) return;
      // Keeps the caret's horizontal position rather than its column number, as characters can
      // differ in width.
      return MoveCaret(IndexAtX(lines[vk == VK_UP ? li - 1 : li + 1], CaretPoint().x), shift);
    }
    case VK_DELETE:
      if (ReadOnly()) return;
      if (anchor_ == caret_ && caret_ < text_.size()) {
        // Like Backspace, but forward: the next character or a whole "\r\n" is selected and then
        // removed by the same call.
        anchor_ = caret_ + ((text_.compare(caret_, 2, u"\r\n") == 0) ? 2 : 1);
      }
      if (anchor_ != caret_) ReplaceSel(u"", true, true);
      return;
    default: return;
  }
}

LRESULT EditControl::GetLine(WPARAM index, LPTSTR buffer) const {
  const auto& lines = Lines();
  if (!buffer || index >= lines.size()) return 0;
  // On entry the buffer's first WORD holds its size in characters. It has to be read before the
  // copy, which overwrites it.
  size_t room = *reinterpret_cast<const WORD*>(buffer);
  size_t n = std::min(room, lines[index].length);
  std::copy_n(text_.data() + lines[index].start, n, buffer);  // no terminator, as on the platform
  return static_cast<LRESULT>(n);
}

// Ties the class name that CEdit::Create asks for to this implementation.
void RegisterEditClass() { RegisterControl<EditControl>(u"EDIT"); }

}  // namespace platform::controls
