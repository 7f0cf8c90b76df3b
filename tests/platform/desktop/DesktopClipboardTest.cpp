// The clipboard mirror under a virtual X server: text the program puts on
// its clipboard reaches the desktop's CLIPBOARD selection, and text another
// desktop program offers there reaches the program's clipboard.
#include "platform/gui/Clipboard.h"
#include "platform/system/GlobalMemory.h"
#include "tests/platform/desktop/DesktopTestSupport.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace vorbel::test {
namespace {

// Waits for an X event of `type` on `window` for at most `ms`.
bool WaitForEvent(Display* x, Window window, int type, XEvent* out, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(x)) {
      XNextEvent(x, out);
      if (out->type == type && out->xany.window == window) return true;
    }
    pollfd p{ConnectionNumber(x), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return false;
}

// Another desktop program: reads the CLIPBOARD selection, or owns it with a
// text that it hands out on request from its own thread.
class DesktopProgram {
 public:
  explicit DesktopProgram(std::string display) : display_(std::move(display)) {}
  ~DesktopProgram() {
    stop_ = true;
    if (server_.joinable()) server_.join();
  }

  std::string ReadClipboard() {
    Display* x = XOpenDisplay(display_.c_str());
    if (!x) return {};
    Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(x, "CLIPBOARD", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom property = XInternAtom(x, "VORBEL_TEST_CLIP", False);
    XConvertSelection(x, clipboard, utf8, property, w, CurrentTime);
    XFlush(x);
    std::string text;
    XEvent e;
    if (WaitForEvent(x, w, SelectionNotify, &e, 5000) && e.xselection.property != None) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(x, w, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count, &after, &data);
      if (data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
    }
    XDestroyWindow(x, w);
    XCloseDisplay(x);
    return text;
  }

  // Takes the selection and serves it until destroyed or until another takes it.
  bool OwnClipboard(const std::string& text) {
    server_ = std::thread([this, text] {
      Display* x = XOpenDisplay(display_.c_str());
      if (!x) {
        ready_ = -1;
        return;
      }
      Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
      Atom clipboard = XInternAtom(x, "CLIPBOARD", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
      Atom targets = XInternAtom(x, "TARGETS", False);
      // An earlier owner (another program, or a host that just stopped) may
      // still be going away, with a claim the server has not handled yet
      // that would take the selection back: wait until no window owns it,
      // and take it again should such a late claim win all the same.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      bool owner = false;
      while (!owner && std::chrono::steady_clock::now() < deadline) {
        if (XGetSelectionOwner(x, clipboard) != None) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        XSetSelectionOwner(x, clipboard, w, CurrentTime);
        owner = XGetSelectionOwner(x, clipboard) == w;
      }
      // The clears of the claims lost on the way are over.
      XEvent lost;
      while (XCheckTypedWindowEvent(x, w, SelectionClear, &lost)) {
      }
      ready_ = owner ? 1 : -1;
      while (!stop_ && owner) {
        while (XPending(x)) {
          XEvent e;
          XNextEvent(x, &e);
          if (e.type == SelectionClear) stop_ = true;
          if (e.type != SelectionRequest) continue;
          XSelectionRequestEvent& r = e.xselectionrequest;
          XSelectionEvent reply{SelectionNotify, 0, True, x, r.requestor, r.selection, r.target, r.property, r.time};
          if (r.target == targets) {
            Atom offered[] = {utf8, XA_STRING, targets};
            XChangeProperty(x, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 3);
          } else if (r.target == utf8 || r.target == XA_STRING) {
            XChangeProperty(x, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
          } else {
            reply.property = None;
          }
          XSendEvent(x, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
          XFlush(x);
        }
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, 20);
      }
      XDestroyWindow(x, w);
      XCloseDisplay(x);
    });
    EXPECT_TRUE(WaitUntil("the X client to own the clipboard or give up", [this] { return ready_ != 0; }));
    return ready_ == 1;
  }

 private:
  std::string display_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ready_{0};  // 1 owning, -1 failed
  std::thread server_;
};

// Puts Unicode text on the program's clipboard as a page's Copy does.
void PutOnProgramClipboard(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  auto* out = static_cast<char16_t*>(GlobalLock(block));
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
}

TEST_F(DesktopTest, TextCopiedInTheProgramReachesTheDesktop) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  PutOnProgramClipboard(u"Buy milk \u00e4\u20ac");
  DesktopProgram other(display_.name());
  std::string seen;
  const auto holdsTheText = [&] { return (seen = other.ReadClipboard()) == "Buy milk \xc3\xa4\xe2\x82\xac"; };
  EXPECT_TRUE(PumpUntil("the desktop's clipboard to hold the program's text", holdsTheText, kDesktopPace))
      << "it holds " << seen;
}

TEST_F(DesktopTest, TextCopiedOnTheDesktopReachesTheProgram) {
  SKIP_WITHOUT_DISPLAY();
  platform::gui::ResetClipboard();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  {
    // Copied elsewhere, then back to the program's window.
    DesktopProgram other(display_.name());
    ASSERT_TRUE(other.OwnClipboard("Call Ann \xc3\xa9"));
    SdlScreen::Placement at = SdlScreen::GetPlacement();
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(at.x + 2), std::to_string(at.y + 2), "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil("the program's clipboard to follow the desktop's",
                          [] { return platform::gui::ClipboardText() == u"Call Ann \u00e9"; }, kDesktopPace));
    SdlScreen::Stop();  // before the owner goes, so the host asks no more
  }
  // A program started while the desktop holds text finds it on its clipboard.
  platform::gui::ResetClipboard();
  DesktopProgram early(display_.name());
  ASSERT_TRUE(early.OwnClipboard("Pay rent"));
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  EXPECT_TRUE(PumpUntil("the desktop's text on the clipboard of a program started after it",
                        [] { return platform::gui::ClipboardText() == u"Pay rent"; }, kDesktopPace));
  SdlScreen::Stop();
}

}  // namespace
}  // namespace vorbel::test
