// The "EDIT" class: single- and multi-line text with a selection (anchor and
// caret), one level of undo (undoing twice redoes, as on the platform),
// read-only, digits-only (ES_NUMBER), upper/lower case, password, a length
// limit (EN_MAXTEXT when typing meets it) and scrolling that keeps the caret
// in view (a single line also as it is resized, leaving no room empty after
// its end while it is scrolled). Lines end at "\r\n"; a multi-line field without ES_AUTOHSCROLL
// wraps its lines at words to its width (EditLayout), otherwise long lines
// scroll sideways. ES_CENTER / ES_RIGHT align the lines of a multi-line field.
// Typing arrives as WM_CHAR (Backspace and the Ctrl letters A, C, V, X, Z
// too), movement and Delete as WM_KEYDOWN (Shift extends the selection).
// The clipboard is the process's own text clipboard.
#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/EditLayout.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/system/GlobalMemory.h"

#include <algorithm>
#include <vector>

namespace platform::controls {

namespace {

constexpr size_t kMaxLimit = 0x7FFFFFFE;
constexpr int kMargin = 2;

using LineSpan = EditLine;

// What the display lines depend on; a change lays the text out again.
struct LayoutKey {
  std::u16string text;
  int wrapWidth = kEditNoWrap;
  HFONT font = nullptr;
  DWORD style = 0;
  char16_t password = 0;
  bool operator==(const LayoutKey&) const = default;
};

class EditControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) text_ = Filter(cs->lpszName);
        if (Multiline() && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) text_ = cs->lpszName;
        return 0;
      }
      case WM_SETTEXT: {
        const auto* s = reinterpret_cast<LPCTSTR>(lParam);
        text_ = s ? std::u16string(s) : std::u16string();
        anchor_ = caret_ = 0;
        scrollX_ = 0;
        firstLine_ = 0;
        canUndo_ = false;
        modified_ = false;
        SyncStoredText();
        NotifyCommand(EN_UPDATE);
        NotifyCommand(EN_CHANGE);
        Invalidate();
        return TRUE;
      }
      case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        size_t n = std::min(text_.size(), static_cast<size_t>(wParam) - 1);
        auto* out = reinterpret_cast<LPTSTR>(lParam);
        std::copy_n(text_.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }
      case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
      case WM_SIZE: Relayout(); return Control::Handle(msg, wParam, lParam);
      case WM_SETFONT: {
        LRESULT r = Control::Handle(msg, wParam, lParam);
        Relayout();
        return r;
      }
      case WM_CHAR: OnChar(static_cast<char16_t>(wParam)); return 0;
      case WM_KEYDOWN:
        if (HWND combo = IsComboKey(static_cast<UINT>(wParam)) ? Combo() : nullptr)
          return SendMessage(combo, msg, wParam, lParam);
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        SetFocus(hwnd());
        SetCapture(hwnd());
        MoveCaret(HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), (wParam & MK_SHIFT) != 0);
        return 0;
      case WM_MOUSEMOVE:
        if (GetCapture() == hwnd()) MoveCaret(HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), true);
        return 0;
      case WM_LBUTTONUP:
        if (GetCapture() == hwnd()) ReleaseCapture();
        return 0;
      case WM_SETFOCUS: Invalidate(); NotifyCommand(EN_SETFOCUS); return 0;
      case WM_KILLFOCUS: Invalidate(); NotifyCommand(EN_KILLFOCUS); return 0;
      case WM_GETDLGCODE: {
        // Tab leaves even a multi-line field: it moves to the next control.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool tab = key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB;
        // The field of a combo box wants what its box wants (Escape closing the list).
        const HWND combo = Combo();
        const LRESULT box = combo ? SendMessage(combo, WM_GETDLGCODE, wParam, lParam) & DLGC_WANTMESSAGE : 0;
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multiline() && !tab ? DLGC_WANTALLKEYS : 0) | box;
      }
      case EM_GETSEL: {
        auto [s, e] = Selection();
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
        return MAKELONG(std::min<size_t>(s, 0xFFFF), std::min<size_t>(e, 0xFFFF));
      }
      case EM_SETSEL: SetSel(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
      case EM_REPLACESEL: {
        const auto* s = reinterpret_cast<LPCTSTR>(lParam);
        ReplaceSel(s ? std::u16string(s) : std::u16string(), wParam != 0);
        return 0;
      }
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
        size_t line = static_cast<int>(wParam) < 0 ? LineOf(caret_) : wParam;
        return line < lines.size() ? static_cast<LRESULT>(lines[line].start) : -1;
      }
      case EM_LINELENGTH: {
        const auto& lines = Lines();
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
      case WM_CUT: if (!ReadOnly()) { Copy(); ReplaceSel(u"", true); } return 0;
      case WM_CLEAR: if (!ReadOnly()) ReplaceSel(u"", true); return 0;
      case WM_PASTE: Paste(); return 0;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    HBRUSH brush = ReadOnly() || !Enabled() ? ParentBrush(dc, WM_CTLCOLORSTATIC, COLOR_STATIC)
                                            : ParentBrush(dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
    COLORREF textColor = GetTextColor(dc);
    FillRect(dc, &client, brush);
    RECT area = TextRect();
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    const auto& lines = Lines();
    auto [selStart, selEnd] = Selection();
    int lineHeight = LineHeight();
    for (size_t i = Multiline() ? firstLine_ : 0; i < lines.size(); ++i) {
      int y = LineTop(i);
      if (y >= area.bottom) break;
      PaintLine(dc, lines[i], LineLeft(lines[i]), y, lineHeight, selStart, selEnd, textColor);
    }
    if (Focused() && selStart == selEnd) {
      POINT at = CaretPoint();
      RECT caret{at.x, at.y, at.x + 1, at.y + lineHeight};
      FillSys(dc, caret, COLOR_WINDOWTEXT);
    }
  }

 private:
  bool Multiline() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  bool Wraps() const { return Multiline() && !(Style() & ES_AUTOHSCROLL); }
  std::pair<size_t, size_t> Selection() const { return {std::min(anchor_, caret_), std::max(anchor_, caret_)}; }

  // Geometry: the text area inside the control, lines and positions.
  RECT TextRect() const {
    RECT rc = ClientRect();
    InflateRect(&rc, -kMargin, -kMargin / 2);
    if (!Multiline()) {
      int h = LineHeight();
      int top = std::max<int>(rc.top, (rc.top + rc.bottom - h) / 2);
      rc.top = top;
      rc.bottom = std::max<int>(top + h, rc.bottom);
    }
    return rc;
  }
  // The display lines, laid out again only when what they depend on changed.
  const std::vector<LineSpan>& Lines() const {
    RECT area = TextRect();
    LayoutKey key{text_, Wraps() ? std::max(0, static_cast<int>(area.right - area.left)) : kEditNoWrap, Font(),
                  Style() & (ES_MULTILINE | ES_AUTOHSCROLL | ES_PASSWORD), password_};
    if (lines_.empty() || !(key == layoutKey_)) {
      TextMeter meter(*this);
      lines_ = LayoutEditLines(text_, Multiline(), key.wrapWidth,
                               [&](size_t start, size_t length) { return meter.Width(Shown(start, length)); });
      layoutKey_ = std::move(key);
    }
    return lines_;
  }
  size_t LineOf(size_t index) const { return EditLineOf(Lines(), index); }
  // Measures with the control's font.
  class TextMeter {
   public:
    explicit TextMeter(const EditControl& edit) : hwnd_(edit.hwnd()), dc_(GetDC(hwnd_)), old_(SelectObject(dc_, edit.Font())) {}
    ~TextMeter() {
      SelectObject(dc_, old_);
      ReleaseDC(hwnd_, dc_);
    }
    TextMeter(const TextMeter&) = delete;
    TextMeter& operator=(const TextMeter&) = delete;
    int Width(const std::u16string& s) const { return s.empty() ? 0 : TextSize(dc_, s).cx; }

   private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_;
  };
  std::u16string Shown(size_t start, size_t length) const {
    std::u16string s = text_.substr(start, length);
    if (password_ || (Style() & ES_PASSWORD)) std::fill(s.begin(), s.end(), password_ ? password_ : u'*');
    return s;
  }
  std::u16string Shown(const LineSpan& line) const { return Shown(line.start, line.length); }
  // Left edge of a line's text: scrolled, and placed by the alignment.
  int LineLeft(const LineSpan& line) const {
    RECT area = TextRect();
    int offset = 0;
    if (Multiline() && (Style() & (ES_CENTER | ES_RIGHT))) {
      LineSpan drawn = line;
      drawn.length = EditVisibleLength(text_, line);
      offset = EditAlignOffset(Style(), Extent(drawn, drawn.length), area.right - area.left);
    }
    return area.left - scrollX_ + offset;
  }
  // Top of a display line, counted from the first visible one.
  int LineTop(size_t line) const {
    return TextRect().top + (static_cast<int>(line) - static_cast<int>(Multiline() ? firstLine_ : 0)) * LineHeight();
  }
  // The character of line nearest to x (client coordinates).
  size_t IndexAtX(const LineSpan& line, int x) const {
    x -= LineLeft(line);
    size_t last = line.wrapped ? LastCaretColumn(line) : line.length;
    size_t best = 0;
    TextMeter meter(*this);
    int before = 0;
    for (size_t c = 1; c <= last; ++c) {
      int after = meter.Width(Shown(line.start, c));
      if (x > (before + after) / 2) best = c;
      before = after;
    }
    return line.start + best;
  }
  // A wrapped line's end is the next line's start: its caret stops one short.
  static size_t LastCaretColumn(const LineSpan& line) { return line.wrapped && line.length > 0 ? line.length - 1 : line.length; }
  int Extent(const LineSpan& line, size_t column) const {
    if (column == 0) return 0;
    return TextMeter(*this).Width(Shown(line.start, column));
  }
  POINT CaretPoint() const {
    const auto& lines = Lines();
    size_t li = LineOf(caret_);
    return {LineLeft(lines[li]) + Extent(lines[li], caret_ - lines[li].start), LineTop(li)};
  }
  size_t HitTest(POINT pt) const {
    const auto& lines = Lines();
    RECT area = TextRect();
    int row = Multiline() ? (pt.y - area.top) / std::max(1, LineHeight()) + static_cast<int>(firstLine_) : 0;
    return IndexAtX(lines[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(lines.size()) - 1))], pt.x);
  }

  void PaintLine(HDC dc, const LineSpan& line, int x, int y, int h, size_t selStart, size_t selEnd,
                 COLORREF textColor) {
    std::u16string shown = Shown(line);
    size_t a = std::clamp(selStart, line.start, line.start + line.length) - line.start;
    size_t b = std::clamp(selEnd, line.start, line.start + line.length) - line.start;
    SetTextColor(dc, textColor);
    TextOut(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
    bool showSel = Focused() || (Style() & ES_NOHIDESEL);
    if (a == b || !showSel) return;
    int x0 = x + TextSize(dc, shown.substr(0, a)).cx;
    int x1 = x + TextSize(dc, shown.substr(0, b)).cx;
    RECT sel{x0, y, x1, y + h};
    FillSys(dc, sel, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    std::u16string part = shown.substr(a, b - a);
    TextOut(dc, x0, y, part.c_str(), static_cast<int>(part.size()));
  }

  // Editing.
  std::u16string Filter(std::u16string s) const {
    if (!Multiline()) {
      auto nl = s.find_first_of(u"\r\n");
      if (nl != std::u16string::npos) s.resize(nl);
    }
    for (auto& c : s) {
      if ((Style() & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if ((Style() & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return s;
  }

  void ReplaceSel(std::u16string insert, bool keepUndo) {
    auto [s, e] = Selection();
    size_t room = limit_ - std::min(limit_, text_.size() - (e - s));
    if (insert.size() > room) {
      insert.resize(room);
      NotifyCommand(EN_MAXTEXT);
      if (insert.empty() && s == e) return;
    }
    if (keepUndo) {
      undoText_ = text_;
      undoAnchor_ = anchor_;
      undoCaret_ = caret_;
      canUndo_ = true;
    }
    text_.replace(s, e - s, insert);
    anchor_ = caret_ = s + insert.size();
    Changed();
  }

  void Changed() {
    modified_ = true;
    SyncStoredText();
    EnsureCaretVisible();
    NotifyCommand(EN_UPDATE);
    NotifyCommand(EN_CHANGE);
    Invalidate();
  }

  LRESULT Undo() {
    if (!canUndo_ || ReadOnly()) return FALSE;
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
  void Copy() {
    auto [s, e] = Selection();
    if (s == e || (Style() & ES_PASSWORD) || password_) return;
    std::u16string part = text_.substr(s, e - s);
    if (!OpenClipboard(hwnd())) return;
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(char16_t))) {
      auto* out = static_cast<char16_t*>(GlobalLock(block));
      std::copy(part.begin(), part.end(), out);
      out[part.size()] = u'\0';
      GlobalUnlock(block);
      if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    }
    CloseClipboard();
  }
  void Paste() {
    if (ReadOnly() || !OpenClipboard(hwnd())) return;
    std::u16string text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* in = static_cast<const char16_t*>(GlobalLock(block))) {
        size_t units = GlobalSize(block) / sizeof(char16_t), n = 0;
        while (n < units && in[n]) ++n;
        text.assign(in, n);
        GlobalUnlock(block);
      }
    }
    CloseClipboard();
    if (!text.empty()) ReplaceSel(Filter(text), true);
  }

  void SyncStoredText() { DefWindowProc(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str())); }

  void SetSel(int start, int end) {
    size_t len = text_.size();
    if (start < 0) {
      anchor_ = caret_;  // removes the selection, keeps the caret
    } else {
      anchor_ = std::min<size_t>(static_cast<size_t>(start), len);
      caret_ = end < 0 ? len : std::min<size_t>(static_cast<size_t>(end), len);
    }
    EnsureCaretVisible();
    Invalidate();
  }

  void MoveCaret(size_t to, bool extend) {
    caret_ = std::min(to, text_.size());
    if (!extend) anchor_ = caret_;
    EnsureCaretVisible();
    Invalidate();
  }

  void OnChar(char16_t ch) {
    switch (ch) {
      case 1: SetSel(0, -1); return;  // Ctrl+A
      case 3: Copy(); return;         // Ctrl+C
      case 22: SendMessage(hwnd(), WM_PASTE, 0, 0); return;
      case 24: SendMessage(hwnd(), WM_CUT, 0, 0); return;
      case 26: Undo(); return;
      default: break;
    }
    if (ReadOnly()) return;
    if (ch == u'\b') {
      if (anchor_ == caret_ && caret_ > 0) anchor_ = caret_ - ((caret_ >= 2 && text_.compare(caret_ - 2, 2, u"\r\n") == 0) ? 2 : 1);
      if (anchor_ != caret_) ReplaceSel(u"", true);
      return;
    }
    if (ch == u'\r') {
      if (Multiline()) ReplaceSel(u"\r\n", true);
      return;
    }
    if (ch < 0x20) return;
    if ((Style() & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
      MessageBeep(MB_OK);
      return;
    }
    ReplaceSel(Filter(std::u16string(1, ch)), true);
  }

  // The combo box this field is the edit part of, or null.
  HWND Combo() const {
    HWND parent = GetParent(hwnd());
    return parent && HasClass(parent, u"COMBOBOX") ? parent : nullptr;
  }
  // Keys the field of a combo box leaves to its box: opening and closing the
  // list, and stepping through it.
  static bool IsComboKey(UINT vk) {
    return vk == VK_F4 || vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_UP || vk == VK_DOWN;
  }

  void OnKeyDown(UINT vk) {
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const std::vector<LineSpan> lines = Lines();
    size_t li = LineOf(caret_);
    const LineSpan& line = lines[li];
    switch (vk) {
      case VK_LEFT: {
        if (!shift && anchor_ != caret_) return MoveCaret(Selection().first, false);
        if (caret_ == 0) return;
        bool afterLineEnd = caret_ == line.start && li > 0 && !lines[li - 1].wrapped;
        return MoveCaret(afterLineEnd ? lines[li - 1].start + lines[li - 1].length : caret_ - 1, shift);
      }
      case VK_RIGHT:
        if (!shift && anchor_ != caret_) return MoveCaret(Selection().second, false);
        if (caret_ == line.start + line.length && li + 1 < lines.size()) return MoveCaret(lines[li + 1].start, shift);
        if (caret_ < text_.size()) MoveCaret(caret_ + 1, shift);
        return;
      case VK_HOME: return MoveCaret(line.start, shift);
      case VK_END: return MoveCaret(line.start + LastCaretColumn(line), shift);
      case VK_UP:
      case VK_DOWN: {
        if (!Multiline()) return;
        if ((vk == VK_UP && li == 0) || (vk == VK_DOWN && li + 1 >= lines.size())) return;
        return MoveCaret(IndexAtX(lines[vk == VK_UP ? li - 1 : li + 1], CaretPoint().x), shift);
      }
      case VK_DELETE:
        if (ReadOnly()) return;
        if (anchor_ == caret_ && caret_ < text_.size()) {
          anchor_ = caret_ + ((text_.compare(caret_, 2, u"\r\n") == 0) ? 2 : 1);
        }
        if (anchor_ != caret_) ReplaceSel(u"", true);
        return;
      default: return;
    }
  }

  // Scrolling.
  void EnsureCaretVisible() {
    RECT area = TextRect();
    const auto& lines = Lines();
    size_t li = LineOf(caret_);
    if (Multiline()) {
      int visible = std::max(1, static_cast<int>(area.bottom - area.top) / std::max(1, LineHeight()));
      if (li < firstLine_) firstLine_ = li;
      if (li >= firstLine_ + static_cast<size_t>(visible)) firstLine_ = li - static_cast<size_t>(visible) + 1;
    }
    if (Wraps()) {
      scrollX_ = 0;  // wrapped lines never reach past the width
      return;
    }
    int x = Extent(lines[li], caret_ - lines[li].start);
    int width = area.right - area.left;
    if (x < scrollX_) scrollX_ = std::max(0, x - width / 3);
    if (x > scrollX_ + width - 1) scrollX_ = x - width + 1 + width / 3;
    // A single line scrolled along shows as much of itself as fits: no room
    // is left empty after its end (a path with the caret at its end shows
    // the file name at the right edge).
    if (!Multiline()) scrollX_ = std::min(scrollX_, std::max(0, Extent(lines[0], lines[0].length) - width + 1));
  }

  void ScrollBy(int dx, int dy) {
    if (!Multiline()) return;
    int lines = static_cast<int>(Lines().size());
    firstLine_ = static_cast<size_t>(std::clamp(static_cast<int>(firstLine_) + dy, 0, std::max(0, lines - 1)));
    if (!Wraps()) scrollX_ = std::max(0, scrollX_ + dx * std::max(1, LineHeight() / 2));
    Invalidate();
  }

  LRESULT GetLine(WPARAM index, LPTSTR buffer) const {
    const auto& lines = Lines();
    if (!buffer || index >= lines.size()) return 0;
    size_t room = *reinterpret_cast<const WORD*>(buffer);
    size_t n = std::min(room, lines[index].length);
    std::copy_n(text_.data() + lines[index].start, n, buffer);  // no terminator, as on the platform
    return static_cast<LRESULT>(n);
  }

  // After a resize or a new font: the lines change, the scroll stays in
  // range; a single line keeps its caret in view.
  void Relayout() {
    if (!Multiline()) {
      EnsureCaretVisible();
      Invalidate();
      return;
    }
    firstLine_ = std::min(firstLine_, Lines().size() - 1);
    if (Wraps()) scrollX_ = 0;
    Invalidate();
  }

  std::u16string text_;
  mutable std::vector<LineSpan> lines_;
  mutable LayoutKey layoutKey_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  size_t limit_ = kMaxLimit;
  bool modified_ = false;
  bool canUndo_ = false;
  std::u16string undoText_;
  size_t undoAnchor_ = 0;
  size_t undoCaret_ = 0;
  int scrollX_ = 0;
  size_t firstLine_ = 0;
  char16_t password_ = 0;
};

}  // namespace

void RegisterEditClass() { RegisterControl<EditControl>(u"EDIT"); }

}  // namespace platform::controls
