// The "ToolbarWindow32" control, also the body of the command bar: menu
// buttons (text, each drops a pop-up of the menu bar), image buttons,
// separators and windows placed in one row. A window in the row is placed
// along the row and centred in the bar's height; it keeps the size its
// program gives it.
#include "platform/shell/Toolbar.h"
#include "platform/shell/Gesture.h"

#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Timer.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/ImageResource.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/ToolTipWindow.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace platform::shell {
namespace {

using controls::DrawTextIn;
using controls::FillSys;
using controls::TextSize;

// Toolbar bitmaps paint their background light grey; it shows the button face.
constexpr COLORREF kImageBackground = RGB(192, 192, 192);

// One place in the row, of four kinds: an image button, a separator, a menu button (popup set) or
// a window (window set). A window's place carries TBSTYLE_SEP too, so Separator() also asks for a
// null window to tell the two apart; code that means to skip both has to test both.
struct Item {
  int image = -1;
  int id = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  DWORD_PTR data = 0;
  int width = 0;           // a separator's width (0: the default)
  HMENU popup = nullptr;   // a menu button
  std::u16string text;     // its text
  HWND window = nullptr;   // a window in the row
  bool Separator() const { return (style & TBSTYLE_SEP) && !window; }
  bool Hidden() const { return (state & TBSTATE_HIDDEN) != 0; }
};

// Items stand in items_ from left to right and their positions are not stored: ItemRect adds up
// the widths whenever painting, hit testing or layout needs a place. Code that alters the row's
// content or widths therefore ends in Changed(), which moves the child windows and repaints. A
// press runs from OnDown, past the tip timer, to OnUp, with pressed_ holding the item's index
// meanwhile. Messages name a button by index (TB_GETBUTTON, TB_GETITEMRECT, TB_DELETEBUTTON) or by
// command id, which IndexOf turns into an index.
class Toolbar : public controls::Control {
 public:
  using Control::Control;
  // A list given with TB_SETIMAGELIST stays the caller's; only one that AddBitmap created is
  // destroyed.
  ~Toolbar() override {
    if (images_ && ownImages_) ImageList_Destroy(images_);
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_CREATE:
        AutoSize();
        return 0;
      case WM_SIZE:
        Layout();
        return Control::Handle(msg, wParam, lParam);
      case WM_COMMAND:
      case WM_NOTIFY:
        return SendMessage(Notify(), msg, wParam, lParam);  // from a window in the row
      case WM_LBUTTONDOWN:
        OnDown(Hit(PointOf(lParam)));
        return 0;
      case WM_LBUTTONUP:
        OnUp(Hit(PointOf(lParam)));
        return 0;
      case WM_TIMER:
        if (wParam != kToolTipTimer) return Control::Handle(msg, wParam, lParam);
        // A window timer repeats, so it is stopped at its first tick. The tip needs a button still
        // held, because WM_TIMER may also come with no press under way.
        KillTimer(hwnd(), kToolTipTimer);
        if (pressed_ >= 0) ShowTip(pressed_);
        return 0;
      case WM_DESTROY:
        EndTip();
        return Control::Handle(msg, wParam, lParam);
      // The press ends without a command. With pressed_ back at -1, a WM_LBUTTONUP that still
      // arrives finds nothing to finish.
      case WM_CANCELMODE:
        EndTip();
        if (pressed_ >= 0) SetPressed(pressed_, false);
        pressed_ = -1;
        if (GetCapture() == hwnd()) ReleaseCapture();
        return 0;
      case TB_BUTTONSTRUCTSIZE:
        return 0;
      case TB_SETBUTTONSIZE:
        button_ = {std::max<int>(LOWORD(lParam), 1), std::max<int>(HIWORD(lParam), 1)};
        Changed();
        return TRUE;
      case TB_GETBUTTONSIZE:
        return MAKELONG(button_.cx, button_.cy);
      case TB_SETBITMAPSIZE:
        // AddBitmap creates the image list in this size, so the message has to come before the
        // first TB_ADDBITMAP. Paint centres the images by it as well.
        bitmap_ = {std::max<int>(LOWORD(lParam), 1), std::max<int>(HIWORD(lParam), 1)};
        return TRUE;
      case TB_ADDBITMAP:
        return AddBitmap(reinterpret_cast<LPTBADDBITMAP>(lParam));
      case TB_SETIMAGELIST: {
        // The answer is the previous list only if the caller owned it. A list of the toolbar's own
        // is destroyed here, so its handle must not be handed out and the answer is null.
        HIMAGELIST old = ownImages_ ? nullptr : images_;
        if (images_ && ownImages_) ImageList_Destroy(images_);
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        ownImages_ = false;
        Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(images_);
      case TB_ADDBUTTONS:
      case TB_INSERTBUTTON:
        // Adding is inserting at the end: TB_ADDBUTTONS carries the count in wParam, while
        // TB_INSERTBUTTON carries the index there and brings a single button.
        return AddButtons(msg == TB_ADDBUTTONS ? items_.size() : wParam, msg == TB_ADDBUTTONS ? wParam : 1,
                          reinterpret_cast<LPCTBBUTTON>(lParam));
      case TB_DELETEBUTTON:
        if (wParam >= items_.size()) return FALSE;
        items_.erase(items_.begin() + static_cast<long>(wParam));
        Changed();
        return TRUE;
      case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(items_.size());
      case TB_GETBUTTON:
        return GetButton(wParam, reinterpret_cast<LPTBBUTTON>(lParam));
      case TB_COMMANDTOINDEX:
        return IndexOf(static_cast<int>(wParam));
      case TB_GETITEMRECT:
        return ItemRect(static_cast<int>(wParam), reinterpret_cast<LPRECT>(lParam));
      case TB_GETRECT:
        return ItemRect(IndexOf(static_cast<int>(wParam)), reinterpret_cast<LPRECT>(lParam));
      // These four take the command id in wParam and the flag in the low word of lParam; the high
      // word is ignored.
      case TB_ENABLEBUTTON: return SetState(wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
      case TB_CHECKBUTTON: return SetState(wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
      case TB_PRESSBUTTON: return SetState(wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
      case TB_HIDEBUTTON: return SetState(wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
      case TB_ISBUTTONENABLED: return HasState(wParam, TBSTATE_ENABLED);
      case TB_ISBUTTONCHECKED: return HasState(wParam, TBSTATE_CHECKED);
      case TB_ISBUTTONPRESSED: return HasState(wParam, TBSTATE_PRESSED);
      case TB_ISBUTTONHIDDEN: return HasState(wParam, TBSTATE_HIDDEN);
      case TB_GETSTATE: {
        int i = IndexOf(static_cast<int>(wParam));
        return i < 0 ? -1 : items_[i].state;
      }
      case TB_SETSTATE: {
        int i = IndexOf(static_cast<int>(wParam));
        if (i < 0) return FALSE;
        items_[i].state = static_cast<BYTE>(LOWORD(lParam));
        Changed();
        return TRUE;
      }
      case TB_AUTOSIZE:
        AutoSize();
        return 0;
      case TB_SETPARENT: {
        HWND old = Notify();
        // A null window makes the parent the receiver again, through Notify().
        notify_ = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
      }
      case TB_SETTOOLTIPS: {
        auto* texts = reinterpret_cast<LPTSTR*>(lParam);
        tips_.clear();
        // A null entry is kept as an empty text, so that the texts after it still line up with
        // their buttons.
        for (WPARAM i = 0; texts && i < wParam; ++i) tips_.push_back(texts[i] ? texts[i] : u"");
        return TRUE;
      }
      case TB_GETTOOLTIPTEXT:
        return TipText(wParam, reinterpret_cast<LPTSTR>(lParam));
      case TB_INSERTMENUBAR:
        return InsertMenuBar(wParam, reinterpret_cast<HMENU>(lParam));
      case TB_GETMENUBAR:
      case SHCMBM_GETMENU:
        return reinterpret_cast<LRESULT>(menuBar_);
      case TB_GETMENUBUTTONMENU:
      case SHCMBM_GETSUBMENU:
        return reinterpret_cast<LRESULT>(MenuButtonMenu(static_cast<int>(lParam)));
      case TB_INSERTWINDOW: {
        Item item;
        item.window = reinterpret_cast<HWND>(lParam);
        item.style = TBSTYLE_SEP;
        RECT rc{};
        // The width noted here is only a fallback: ItemWidth asks the window itself for as long as
        // it exists. An index past the end is cut to the end, where AddButtons would refuse it.
        GetWindowRect(item.window, &rc);
        item.width = rc.right - rc.left;
        items_.insert(items_.begin() + static_cast<long>(std::min<size_t>(wParam, items_.size())), item);
        Changed();
        return TRUE;
      }
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    FillSys(dc, client, COLOR_BTNFACE);
    if (!(Style() & CCS_NODIVIDER)) {
      RECT line{client.left, client.top, client.right, client.top + 1};
      FillSys(dc, line, COLOR_BTNSHADOW);
    }
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < items_.size(); ++i) {
      const Item& item = items_[i];
      RECT rc{};
      // Windows in the row paint themselves, so their places only get the bar's background.
      if (item.Hidden() || item.window || !ItemRect(static_cast<int>(i), &rc)) continue;
      bool enabled = (item.state & TBSTATE_ENABLED) != 0;
      bool down = (item.state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
      if (item.Separator()) {
        RECT bar{(rc.left + rc.right) / 2, rc.top + 2, (rc.left + rc.right) / 2 + 1, rc.bottom - 2};
        FillSys(dc, bar, COLOR_BTNSHADOW);
      } else if (item.popup) {
        if (down) FillSys(dc, rc, COLOR_HIGHLIGHT);
        DrawTextIn(dc, item.text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                   !enabled ? COLOR_GRAYTEXT : down ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
      } else {
        if (down) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
        if (images_ && item.image >= 0) {
          // Centres the image and moves it one pixel right and down while the button is pressed or
          // checked. A button from 0 to 24 with an image 16 wide draws it at x = 4, or at 5 when
          // down.
          int x = (rc.left + rc.right - bitmap_.cx) / 2 + (down ? 1 : 0);
          int y = (rc.top + rc.bottom - bitmap_.cy) / 2 + (down ? 1 : 0);
          if (enabled) ImageList_Draw(images_, item.image, dc, x, y, ILD_TRANSPARENT);
          else gdi::DrawDisabledImage(images_, item.image, dc, x, y);
        }
      }
    }
  }

 private:
  // Where commands and notifications go: the window set by TB_SETPARENT, else the real parent,
  // looked up at each call.
  HWND Notify() const { return notify_ ? notify_ : GetParent(hwnd()); }
  static POINT PointOf(LPARAM lParam) {
    // The words are read as signed, because a captured pen can leave the bar to the left or above:
    // 0xFFFB is -5, not 65531.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  }

  // Leaves room around tall buttons but has a minimum: at a scale of 1 the default button height
  // of 22 needs 24, so the bar is 26 high.
  int BarHeight() const { return std::max(gdi::ScalePixels(26), button_.cy + gdi::ScalePixels(2)); }

  // Stretches the bar across its parent's client area at the top or bottom. A bar that is no
  // child, has no parent or has CCS_NORESIZE keeps its size and only has its row laid out.
  void AutoSize() {
    HWND parent = GetParent(hwnd());
    if ((Style() & CCS_NORESIZE) || !(Style() & WS_CHILD) || !parent) {
      Layout();
      return;
    }
    RECT pc{};
    GetClientRect(parent, &pc);
    int h = BarHeight();
    // CCS_TOP, CCS_NOMOVEY and CCS_BOTTOM share two bits (1, 2, 3), so they are compared as a
    // value; testing for the CCS_BOTTOM bits alone would also match the other two.
    int y = (Style() & 3) == CCS_BOTTOM ? pc.bottom - h : 0;
    // Keeps the bar's present height in the parent; the left edge and the width still follow the
    // parent.
    if (Style() & CCS_NOPARENTALIGN) {
      RECT rc{};
      GetWindowRect(hwnd(), &rc);
      POINT pt{rc.left, rc.top};
      ScreenToClient(parent, &pt);
      y = pt.y;
    }
    SetWindowPos(hwnd(), nullptr, 0, y, pc.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Laid out explicitly, since WM_SIZE does not come when the size stays the same.
    Layout();
  }

  // A window is measured anew each time, so a resize by its program counts at the next layout;
  // once it is destroyed, its place keeps the width it had when inserted. A menu button is as wide
  // as its text plus a margin on both sides, and an image button has the common width.
  int ItemWidth(const Item& item) const {
    if (item.window) {
      RECT rc{};
      return IsWindow(item.window) && GetWindowRect(item.window, &rc) ? rc.right - rc.left : item.width;
    }
    if (item.Separator()) return item.width > 0 ? item.width : gdi::ScalePixels(6);
    if (item.popup) {
      HDC dc = GetDC(hwnd());
      SIZE s = controls::TextSizeIn(dc, Font(), item.text);
      ReleaseDC(hwnd(), dc);
      return s.cx + 2 * gdi::ScalePixels(6);
    }
    return button_.cx;
  }

  // Finds the place of an item in client coordinates by adding the widths before it. At a scale of
  // 1, a button, a default separator and a button start at 0, 24 and 30. A hidden item answers
  // TRUE with an empty width, so callers that must skip it test Hidden() themselves. Image buttons
  // are centred in the bar's height; the other kinds fill it.
  BOOL ItemRect(int index, LPRECT out) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size() || !out) return FALSE;
    RECT client = ClientRect();
    int x = 0;
    for (int i = 0; i <= index; ++i) {
      const Item& item = items_[i];
      int w = item.Hidden() ? 0 : ItemWidth(item);
      if (i == index) {
        int h = item.popup || item.Separator() || item.window ? client.bottom : button_.cy;
        int top = (client.bottom - h) / 2;
        *out = RECT{x, top, x + w, top + h};
        return TRUE;
      }
      x += w;
    }
    return FALSE;
  }

  // Windows in the row follow their places; a SIP button keeps to the right end.
  void Layout() {
    // The SIP button is found among the child windows, not in items_, so it takes no part in the
    // widths of the row.
    for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsSipButton(child)) continue;
      const RECT client = ClientRect();
      const int width = SipButtonWidth();
      SetWindowPos(child, nullptr, client.right - width, 0, width, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (size_t i = 0; i < items_.size(); ++i) {
      Item& item = items_[i];
      if (!item.window || !IsWindow(item.window)) continue;
      RECT rc{}, wr{};
      ItemRect(static_cast<int>(i), &rc);
      GetWindowRect(item.window, &wr);
      // rc.bottom is the bar's height here, as a window's place fills the bar. A window taller
      // than the bar starts at 0 and not above it.
      const int y = std::max<int>(0, (rc.bottom - (wr.bottom - wr.top)) / 2);
      SetWindowPos(item.window, nullptr, rc.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // SW_SHOWNA shows the window without activating it, so a layout does not move the
      // activation.
      ShowWindow(item.window, item.Hidden() ? SW_HIDE : SW_SHOWNA);
    }
  }
  void Changed() {
    Layout();
    Invalidate();
  }

  // The index of the button under the point, or -1. Disabled buttons are found as well; OnDown
  // turns them away.
  int Hit(POINT pt) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      RECT rc{};
      const Item& item = items_[i];
      if (item.Hidden() || item.Separator() || item.window || !ItemRect(static_cast<int>(i), &rc)) continue;
      if (PtInRect(&rc, pt)) return static_cast<int>(i);
    }
    return -1;
  }

  // Separators and windows are left out because their id is often 0, and menu buttons because
  // theirs is a position in the menu bar that could equal a real command id. Messages that go by
  // id thus reach image buttons only.
  int IndexOf(int id) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].id == id && !items_[i].Separator() && !items_[i].window && !items_[i].popup) return static_cast<int>(i);
    }
    return -1;
  }

  // Answers TRUE when the button exists, also when the bit already had the wanted value; the row
  // is then neither laid out nor painted again.
  BOOL SetState(WPARAM id, BYTE bit, bool on) {
    int i = IndexOf(static_cast<int>(id));
    if (i < 0) return FALSE;
    BYTE old = items_[i].state;
    items_[i].state = on ? (old | bit) : (old & ~bit);
    if (old != items_[i].state) Changed();
    return TRUE;
  }
  BOOL HasState(WPARAM id, BYTE bit) const {
    int i = IndexOf(static_cast<int>(id));
    return i >= 0 && (items_[i].state & bit) != 0;
  }
  void SetPressed(int index, bool on) {
    if (on) items_[index].state |= TBSTATE_PRESSED;
    else items_[index].state &= ~TBSTATE_PRESSED;
    Invalidate();
  }

  // Starts a press. A menu button runs its whole menu inside DropMenu and never sets pressed_, so
  // the pen coming up later sends no command for it.
  void OnDown(int index) {
    if (index < 0 || !(items_[index].state & TBSTATE_ENABLED)) return;
    if (items_[index].popup) {
      DropMenu(index);
      return;
    }
    pressed_ = index;
    SetPressed(index, true);
    // The capture brings WM_LBUTTONUP here even when the pen comes up outside the bar, so that the
    // press can be ended.
    SetCapture(hwnd());
    // A missing text (-1) and an empty one (0) both start no timer.
    if (TipText(static_cast<WPARAM>(index), nullptr) > 0) SetTimer(hwnd(), kToolTipTimer, kTipDelayMs, nullptr);
  }

  // A held button shows its tip; letting go takes it away (the command
  // still runs when the pen comes up on the button).
  void ShowTip(int index) {
    // Takes away an earlier bubble first, as tip_ can remember only one.
    EndTip();
    TCHAR text[80] = {};
    RECT rc{};
    if (TipText(static_cast<WPARAM>(index), text) <= 0 || !ItemRect(index, &rc)) return;
    // ShowToolTip wants screen coordinates; the two corners of the rectangle are mapped as two
    // points.
    MapWindowPoints(hwnd(), nullptr, reinterpret_cast<LPPOINT>(&rc), 2);
    tip_ = ShowToolTip(hwnd(), text, rc);
  }
  void EndTip() {
    KillTimer(hwnd(), kToolTipTimer);
    HideToolTip(tip_);
    tip_ = nullptr;
  }

  // Ends the press, updates the check state and only then sends the command, so the receiver
  // already reads the new state with TB_ISBUTTONCHECKED. pressed_ is cleared before the capture is
  // released, so the press is over for anything that release sets off.
  void OnUp(int index) {
    EndTip();
    int pressed = pressed_;
    pressed_ = -1;
    if (GetCapture() == hwnd()) ReleaseCapture();
    if (pressed < 0) return;
    SetPressed(pressed, false);
    if (index != pressed) return;  // let go somewhere else: no command
    Item& item = items_[pressed];
    if ((item.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
      // A group is the unbroken run of check-group buttons around the tapped one; a separator or
      // any other style ends it. With a group at 2, 3 and 4, a tap on 3 clears 2 and 4 and checks
      // 3. A second tap leaves 3 checked, where a plain check button would toggle.
      for (int i = pressed - 1; i >= 0 && (items_[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; --i)
        items_[i].state &= ~TBSTATE_CHECKED;
      for (size_t i = pressed + 1; i < items_.size() && (items_[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; ++i)
        items_[i].state &= ~TBSTATE_CHECKED;
      item.state |= TBSTATE_CHECKED;
    } else if (item.style & TBSTYLE_CHECK) {
      item.state ^= TBSTATE_CHECKED;
    }
    Invalidate();
    // Comes last because the receiver may change the row or destroy the bar while it handles the
    // command; no member is touched afterwards.
    SendMessage(Notify(), WM_COMMAND, MAKEWPARAM(item.id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd()));
  }

  // Drops the menu button's pop-up next to the bar: above it when the bar is
  // in the lower half of the screen, else below. The chosen command goes to
  // the owner as WM_COMMAND, as TrackPopupMenu posts it.
  void DropMenu(int index) {
    RECT rc{}, wr{};
    ItemRect(index, &rc);
    GetWindowRect(hwnd(), &wr);
    bool below = wr.top < gdi::CurrentScreen().height / 2;
    SetPressed(index, true);
    // Paints the highlight now, before the menu's own loop takes over.
    UpdateWindow(hwnd());
    UINT flags = TPM_LEFTALIGN | (below ? TPM_TOPALIGN : TPM_BOTTOMALIGN);
    // What the menu's loop handles may destroy the bar, and this state with
    // it: only a bar that is still there is touched again.
    const HWND bar = hwnd();
    TrackPopupMenu(items_[index].popup, flags, wr.left + rc.left, below ? wr.bottom : wr.top, 0, Notify(), nullptr);
    if (IsWindow(bar) && static_cast<size_t>(index) < items_.size()) SetPressed(index, false);
  }

  // Appends the strip's images and answers the index of the first one, which callers add to their
  // own image numbers, or -1 on failure. The list is created on the first call; one given with
  // TB_SETIMAGELIST is added to as it is.
  LRESULT AddBitmap(LPTBADDBITMAP add) {
    if (!add) return -1;
    HBITMAP bitmap = add->hInst ? LoadBitmap(add->hInst, MAKEINTRESOURCE(add->nID)) : reinterpret_cast<HBITMAP>(add->nID);
    if (!bitmap) return -1;
    if (!images_) {
      images_ = ImageList_Create(bitmap_.cx, bitmap_.cy, ILC_COLOR24 | ILC_MASK, 8, 8);
      ownImages_ = true;
    }
    int first = ImageList_GetImageCount(images_);
    int added = ImageList_AddMasked(images_, bitmap, kImageBackground);
    // The list holds copies of the images. Only a bitmap loaded here is deleted; one passed as a
    // handle stays the caller's.
    if (add->hInst) DeleteObject(bitmap);
    Invalidate();
    return added < 0 ? -1 : first;
  }

  // An index past the end or a null array is refused before anything changes. The new items are
  // built apart and inserted in one go, so they keep their order and the row is laid out once.
  BOOL AddButtons(size_t at, size_t count, LPCTBBUTTON buttons) {
    if (!buttons || at > items_.size()) return FALSE;
    std::vector<Item> added;
    for (size_t i = 0; i < count; ++i) {
      Item item;
      // iBitmap has two meanings: the width for a separator, the image index for a button.
      // GetButton turns it back the same way.
      item.image = (buttons[i].fsStyle & TBSTYLE_SEP) ? -1 : buttons[i].iBitmap;
      item.width = (buttons[i].fsStyle & TBSTYLE_SEP) ? buttons[i].iBitmap : 0;
      item.id = buttons[i].idCommand;
      item.state = buttons[i].fsState;
      item.style = buttons[i].fsStyle;
      item.data = buttons[i].dwData;
      added.push_back(std::move(item));
    }
    items_.insert(items_.begin() + static_cast<long>(at), added.begin(), added.end());
    Changed();
    return TRUE;
  }

  BOOL GetButton(WPARAM index, LPTBBUTTON out) const {
    if (index >= items_.size() || !out) return FALSE;
    const Item& item = items_[index];
    *out = TBBUTTON{};
    out->iBitmap = item.Separator() ? item.width : item.image;
    out->idCommand = item.id;
    out->fsState = item.state;
    out->fsStyle = item.style;
    out->dwData = item.data;
    return TRUE;
  }

  LRESULT TipText(WPARAM index, LPTSTR buffer) const {
    // Tips count the buttons in order, separators and windows left out.
    size_t n = 0;
    // Turns an index in the row into one in tips_. For a button, a separator and a button, index 2
    // reads tips_[1]. Hidden buttons and menu buttons are counted too, so hiding a button does not
    // shift the texts of the others. The index of a separator or a window is passed over and ends
    // in -1.
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].Separator() || items_[i].window) continue;
      if (i == index) {
        if (n >= tips_.size()) return -1;
        if (buffer) {
          std::u16string t = tips_[n].substr(0, 79);
          std::copy(t.begin(), t.end(), buffer);
          buffer[t.size()] = 0;
        }
        // The length as cut to fit an 80-character buffer, also when buffer is null and only the
        // length is asked for.
        return static_cast<LRESULT>(std::min<size_t>(tips_[n].size(), 79));
      }
      ++n;
    }
    return -1;
  }

  BOOL InsertMenuBar(WPARAM at, HMENU menu) {
    // A handle that is no menu fails here, while the old menu buttons are still in place.
    int count = GetMenuItemCount(menu);
    if (count < 0) return FALSE;
    // A bar holds one menu bar: its old buttons go.
    std::erase_if(items_, [](const Item& item) { return item.popup != nullptr; });
    // Only the handle is kept, and the buttons hold its pop-ups, so the menu has to outlive its
    // use in the bar.
    menuBar_ = menu;
    std::vector<Item> buttons;
    for (int i = 0; i < count; ++i) {
      HMENU popup = GetSubMenu(menu, i);
      if (!popup) continue;
      TCHAR text[256] = {};
      GetMenuString(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      Item item;
      item.popup = popup;
      // The id is the entry's position in the menu bar, counting entries without a pop-up, which
      // get no button.
      item.id = static_cast<int>(i);
      item.style = TBSTYLE_DROPDOWN;
      for (const TCHAR* p = text; *p; ++p) {
        if (*p != u'&') item.text.push_back(*p);  // mnemonics are not shown on the device
      }
      buttons.push_back(std::move(item));
    }
    // Cut to the row as it is after the old menu buttons went: with two of them and three image
    // buttons, an index of 5 becomes 3.
    size_t pos = std::min<size_t>(at, items_.size());
    items_.insert(items_.begin() + static_cast<long>(pos), buttons.begin(), buttons.end());
    Changed();
    return TRUE;
  }

  // An id match wins at once over a position, wherever it stands in the row. If entry 0 of the bar
  // has no pop-up and entries 1 and 2 do, the ids are 1 and 2: asking for 1 gives the first menu
  // button by id, and asking for 0 gives the same one by position.
  HMENU MenuButtonMenu(int idOrPosition) const {
    int position = 0;
    HMENU byPosition = nullptr;
    for (const Item& item : items_) {
      if (!item.popup) continue;
      if (item.id == idOrPosition) return item.popup;
      if (position++ == idOrPosition) byPosition = item.popup;
    }
    return byPosition;
  }

  std::vector<Item> items_;
  // One text per button in row order, matched by TipText; inserting or deleting buttons does not
  // rearrange them.
  std::vector<std::u16string> tips_;
  SIZE button_{24, 22};
  SIZE bitmap_{16, 15};
  HIMAGELIST images_ = nullptr;
  bool ownImages_ = false;
  HMENU menuBar_ = nullptr;
  HWND notify_ = nullptr;
  // Index in items_ of the button being held, or -1; menu buttons do not set it.
  int pressed_ = -1;
  HWND tip_ = nullptr;  // the bubble of the held button
  static constexpr UINT kTipDelayMs = 500;
};

}  // namespace

void RegisterShellClasses() {
  static std::once_flag once;
  // Both class names get the same control, so a command bar answers the toolbar's messages too.
  std::call_once(once, [] {
    controls::RegisterControl<Toolbar>(TOOLBARCLASSNAME);
    controls::RegisterControl<Toolbar>(kCommandBarClass);
    InstallHoldRecognizer();
  });
}

BOOL LoadToolbarResource(HWND toolbar, HINSTANCE module, UINT id) {
  const rc::ToolbarResource* res = rc::FindToolbar(module, id);
  if (!res) return FALSE;
  HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(id));
  if (!bitmap) return FALSE;
  // Has to precede TB_ADDBITMAP, which cuts the strip by this size when it creates the list.
  SendMessage(toolbar, TB_SETBITMAPSIZE, 0, MAKELONG(res->image_width, res->image_height));
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};  // the handle itself: a null module
  LRESULT first = SendMessage(toolbar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add));
  // The images are in the toolbar's list by now, and a bitmap passed as a handle is left for the
  // sender to delete.
  DeleteObject(bitmap);
  if (first < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::vector<TBBUTTON> buttons;
  int image = static_cast<int>(first);
  for (size_t i = 0; i < res->button_count; ++i) {
    TBBUTTON b{};
    b.idCommand = res->buttons[i];
    if (b.idCommand == 0) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      // Only real buttons use up an image. With first = 3, the ids 101, 0, 102 become image 3, a
      // separator and image 4. The separator's iBitmap stays 0, which gives it the default width.
      b.iBitmap = image++;
      b.fsState = TBSTATE_ENABLED;
    }
    buttons.push_back(b);
  }
  SendMessage(toolbar, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  return TRUE;
}

}  // namespace platform::shell
