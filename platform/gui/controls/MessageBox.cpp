// Our message box window: a pop-up with the icon, the word-wrapped text and
// one row of buttons, laid out for the current screen; and the modal loop
// and answering hook our modal windows share.
#include "platform/gui/controls/MessageBox.h"

#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/Resources.h"
#include "platform/system/Module.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

// Shows a message box and returns the id of the button that ended it. MessageBox sizes and builds
// the window, points it at a BoxState on its own stack, asks the answering hook, and then pumps
// messages in RunModalLoop. BoxProc turns a click or a close into a result and a done flag, and
// the loop ends when it sees that flag. Keys reach the same path, because HandleModalKey
// translates them into WM_COMMAND or WM_CLOSE. One mutex guards the process-wide hook and caption,
// and it is released before a hook or a box runs.
std::mutex g_hookMutex;
DialogAutoAnswer g_hook;
std::u16string g_appName;

// Lives on the stack of MessageBox and is reached by BoxProc through GWL_USERDATA. A result of 0
// means that no button was chosen.
struct BoxState {
  UINT type = 0;
  std::u16string text;
  int result = 0;
  bool done = false;
  int defaultId = IDOK;  // the button Enter presses when no button has the focus
};

// The order counts: it is the left-to-right order on screen and the order MB_DEFBUTTON1 to 3
// index. The list is never empty, since an unlisted type falls back to a lone OK, and MessageBox
// relies on that when it computes size() - 1.
std::vector<std::pair<int, const char16_t*>> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

// The icon: a coloured disc with its sign, drawn with the drawing layer.
void PaintIcon(HDC dc, UINT type, RECT rc) {
  UINT icon = type & MB_ICONMASK;
  if (!icon) return;
  COLORREF fill = icon == MB_ICONHAND ? RGB(200, 30, 30) : icon == MB_ICONEXCLAMATION ? RGB(230, 180, 0) : RGB(30, 90, 200);
  const char16_t* sign = icon == MB_ICONHAND ? u"X" : icon == MB_ICONEXCLAMATION ? u"!" : icon == MB_ICONQUESTION ? u"?" : u"i";
  HBRUSH brush = CreateSolidBrush(fill);
  {
    // The inner scope puts the brush out of the DC before DeleteObject, since GDI does not delete
    // an object that is still selected. The null pen leaves the disc without an outline.
    gui::ScopedSelect select(dc, brush);
    gui::ScopedSelect noPen(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
  }
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, sign, 1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

int IconSize() { return gdi::ScalePixels(32); }
int Margin() { return gdi::ScalePixels(8); }

// The box's loop looks at its state when a message arrives: an answer given
// by a message sent from within that loop's wait (another program's closing
// of the popups, say) would otherwise go unseen until the next one came.
void WakeModalLoop(HWND box) { PostMessage(box, WM_NULL, 0, 0); }

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until MessageBox stores the pointer, which happens after CreateWindowEx has already sent
  // messages here, and null again during destruction. Each case that uses the state has to check
  // it.
  auto* state = reinterpret_cast<BoxState*>(GetWindowLong(hwnd, GWL_USERDATA));
  switch (msg) {
    case WM_COMMAND:
      // Mouse clicks and the WM_COMMAND that HandleModalKey sends for Enter both end here, so the
      // window itself is left for MessageBox to destroy.
      if (state && HIWORD(wParam) == BN_CLICKED) {
        state->result = LOWORD(wParam);
        state->done = true;
        WakeModalLoop(hwnd);
      }
      return 0;
    case WM_CLOSE:
      if (state) {
        auto buttons = ButtonsOf(state->type);
        for (auto& [id, label] : buttons) {
          // Closing counts as Cancel where there is such a button, or as the only button of an OK
          // box. Yes/No and Abort/Retry/Ignore have neither, so a close or Escape leaves them open
          // until a real choice is made.
          if (id == IDCANCEL || buttons.size() == 1) {
            state->result = id;
            state->done = true;
            WakeModalLoop(hwnd);
          }
        }
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      if (state) {
        PaintIcon(dc, state->type, {Margin(), Margin(), Margin() + IconSize(), Margin() + IconSize()});
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Claims the background as erased, because WM_PAINT fills the whole client area itself;
    // erasing as well would only flicker.
    case WM_ERASEBKGND: return 1;
    case DM_GETDEFID:
      // HandleModalKey reads this when no button has the focus. The high word marks that there is
      // a default id; a plain 0 lacks the mark and so means none.
      return state != nullptr ? MAKELONG(state->defaultId, DC_HASDEFID) : 0;
    case WM_CTLCOLORSTATIC:  // the text stands on the box's own face
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LPCTSTR BoxClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = u"VorbelMessageBox";
    RegisterClass(&wc);
  });
  return u"VorbelMessageBox";
}

}  // namespace

void SetDialogAutoAnswer(DialogAutoAnswer hook) { ExchangeDialogAutoAnswer(std::move(hook)); }

// Swaps under the lock and hands back the previous hook, so a caller can restore it later. A
// discarded hook is destroyed in the caller, after the lock is released, so its destructor may use
// these functions.
DialogAutoAnswer ExchangeDialogAutoAnswer(DialogAutoAnswer hook) {
  std::lock_guard lock(g_hookMutex);
  std::swap(g_hook, hook);
  return hook;
}

bool HasDialogAutoAnswer() {
  std::lock_guard lock(g_hookMutex);
  return static_cast<bool>(g_hook);
}

namespace {
const ProcessHookListing kAutoAnswerListing{"the dialog auto-answer",
                                            [] { return InstalledReading(HasDialogAutoAnswer()); }};
}  // namespace

void SetMessageBoxAppName(const std::u16string& name) { ExchangeMessageBoxAppName(name); }

std::u16string ExchangeMessageBoxAppName(std::u16string name) {
  std::lock_guard lock(g_hookMutex);
  std::swap(g_appName, name);
  return name;
}

namespace {
const ProcessHookListing kAppNameListing{"the message box caption", [] {
  std::lock_guard lock(g_hookMutex);
  return g_appName.empty() ? std::string("none") : "\"" + Utf16ToUtf8(g_appName) + "\"";
}};
}  // namespace

namespace controls {

std::optional<DialogAnswer> AskAutoAnswer(const DialogQuestion& question) {
  DialogAutoAnswer hook;
  {
    std::lock_guard lock(g_hookMutex);
    // Copied so that the call below runs without the lock. The mutex is not recursive, and a hook
    // that replaced itself or opened another box while it was held would deadlock.
    hook = g_hook;
  }
  if (!hook) return std::nullopt;
  return hook(question);
}

// The keys of a modal window's buttons: Enter presses the focused button or
// else the default one, Escape closes the window as its close box would, Tab
// and the arrows move between the buttons.
bool HandleModalKey(HWND window, WPARAM key) {
  HWND focus = GetFocus();
  // Asks the focused child what it is instead of checking its class, so any child that reports
  // itself as a push button takes part in the key handling.
  const bool onButton = focus != nullptr && IsChild(window, focus) &&
                        (SendMessage(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
  switch (key) {
    case VK_RETURN: {
      int id = 0;
      if (onButton) {
        id = GetDlgCtrlID(focus);
      } else {
        const LRESULT def = SendMessage(window, DM_GETDEFID, 0, 0);
        // Without a default button the key is not consumed, and RunModalLoop dispatches it as
        // usual.
        if (HIWORD(def) != DC_HASDEFID) return false;
        id = LOWORD(def);
      }
      SendMessage(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      return true;
    }
    case VK_ESCAPE:
      SendMessage(window, WM_CLOSE, 0, 0);
      return true;
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT: {
      if (!onButton) return false;
      const bool back = key == VK_LEFT || (key == VK_TAB && GetKeyState(VK_SHIFT) < 0);
      HWND next = focus;
      // Walks the siblings and wraps at either end, skipping those that are not push buttons, such
      // as the text. It always ends, since a full round comes back to the focused button, which
      // then simply keeps the focus.
      do {
        next = GetWindow(next, back ? GW_HWNDPREV : GW_HWNDNEXT);
        if (next == nullptr) next = GetWindow(focus, back ? GW_HWNDLAST : GW_HWNDFIRST);
      } while (next != focus &&
               (SendMessage(next, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0);
      SetFocus(next);
      return true;
    }
    default:
      return false;
  }
}

void RunModalLoop(HWND window, HWND owner, const bool* done) {
  // Only an owner that was enabled is enabled again. With nested modal windows, the inner loop
  // must not wake an owner that the outer one has disabled.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  gui::ScopedModalLoop loop(window);
  MSG msg{};
  while (!*done && IsWindow(window)) {
    // Takes messages for all windows of the thread, so the others go on painting and running
    // timers while this one is modal.
    int got = GetMessage(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT was meant for the thread's main loop. It is posted again so that each enclosing
      // loop sees it too and ends with the same exit code.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_KEYDOWN && (msg.hwnd == window || IsChild(window, msg.hwnd)) &&
        HandleModalKey(window, msg.wParam)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
}

}  // namespace controls
}  // namespace platform

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
  using namespace platform;
  controls::RegisterControlClasses();
  owner = gui::CancelModesForModal(owner);
  BoxState state;
  state.type = type;
  state.text = text ? text : u"";
  std::u16string title = caption ? caption : u"Error";
  auto screen = gdi::CurrentScreen();
  int margin = Margin();
  int width = screen.width - 2 * gdi::ScalePixels(10);
  // At a scale of 1:1 the text starts at 2 * 8 + 32 = 48 pixels beside an icon, and at 8 without
  // one.
  int textLeft = (type & MB_ICONMASK) ? 2 * margin + IconSize() : margin;
  // The dialogs' font; the text is measured with it to size the box.
  HFONT font = gui::MakeDialogFont(u"Tahoma", 8, FW_NORMAL, false);
  HDC measure = CreateCompatibleDC(nullptr);
  RECT textRect{0, 0, width - textLeft - margin, 0};
  {
    gui::ScopedSelect select(measure, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    DrawText(measure, state.text.c_str(), static_cast<int>(state.text.size()), &textRect, DT_CALCRECT | DT_WORDBREAK);
  }
  DeleteDC(measure);
  int textHeight = std::max<int>(textRect.bottom, IconSize());
  int buttonW = gdi::ScalePixels(60), buttonH = gdi::ScalePixels(22);
  // A text too long for the screen is shown from its start.
  textHeight = std::min(textHeight, screen.height - 4 * margin - buttonH - GetSystemMetrics(SM_CYCAPTION));
  int height = margin + textHeight + margin + buttonH + margin + GetSystemMetrics(SM_CYCAPTION);
  HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, BoxClass(), title.c_str(),
                            WS_POPUP | WS_CAPTION, (screen.width - width) / 2, (screen.height - height) / 2, width,
                            height, owner, nullptr, nullptr, nullptr);
  if (!box) {
    if (font) DeleteObject(font);
    return 0;
  }
  SetWindowLong(box, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  HWND textWindow = CreateWindowEx(0, u"STATIC", state.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                   textLeft, margin, width - textLeft - margin, textHeight, box,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), nullptr, nullptr);
  if (font && textWindow) SendMessage(textWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  auto buttons = ButtonsOf(type);
  // MB_DEFBUTTON2 is 0x100, which shifts down to index 1. An index past the end takes the last
  // button: MB_DEFBUTTON3 on a Yes/No box gives No.
  size_t defIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
  state.defaultId = buttons[defIndex].first;
  RECT client{};
  GetClientRect(box, &client);
  int rowWidth = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * margin;
  // Centres the row: three buttons of 60 with gaps of 8 take 196, so in a client width of 300 they
  // start at 52, 120 and 188.
  int x = (client.right - rowWidth) / 2;
  HWND defButton = nullptr;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowEx(0, u"BUTTON", buttons[i].second, style, x, client.bottom - margin - buttonH, buttonW,
                            buttonH, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].first)), nullptr,
                            nullptr);
    if (i == defIndex) defButton = b;
    if (font && b) SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    x += buttonW + margin;
  }
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  if (defButton) SetFocus(defButton);
  DialogQuestion question{DialogKind::kMessageBox, box, title, state.text, type};
  // Asked only once the window is shown and its buttons exist, so a hook can send input to it. An
  // answer sets done beforehand, and the loop then returns without fetching a message.
  if (auto answer = controls::AskAutoAnswer(question)) {
    state.result = answer->button;
    state.done = true;
  }
  controls::RunModalLoop(box, owner, &state.done);
  // The window may already have been destroyed while the loop ran. RunModalLoop has enabled the
  // owner by now, which lets activation return to it when the box goes.
  if (IsWindow(box)) {
    SetWindowLong(box, GWL_USERDATA, 0);
    DestroyWindow(box);
  }
  // WM_SETFONT leaves the font with the sender, so it is deleted here, after the controls that
  // used it are gone.
  if (font) DeleteObject(font);
  return state.result;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  std::u16string caption;
  {
    std::lock_guard lock(platform::g_hookMutex);
    // Copied so the lock is not held while the box is open; AskAutoAnswer takes the same mutex on
    // this thread. An empty name passes a null caption, which MessageBox shows as "Error".
    caption = platform::g_appName;
  }
  return MessageBox(GetForegroundWindow(), text, caption.empty() ? nullptr : caption.c_str(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  // Zero-filled, so an id that cannot be loaded shows an empty text. Longer strings are cut to
  // 1023 characters.
  TCHAR buffer[1024] = {};
  LoadString(GetModuleHandle(nullptr), textId, buffer, 1024);
  return AfxMessageBox(buffer, type, helpId);
}
