// Scoped installs of process-wide hooks put back exactly what they replaced,
// also when they nest, and every hook of the platform is listed for the
// runner that checks each test leaves them as it found them.
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/ProcessHook.h"
#include "platform/com/ComInit.h"
#include "platform/gui/HookGuards.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

// Stands in for a process-wide hook, with 0 as the state before any scope.
int g_value = 0;
// Sets the new value and returns the old one. That returned value is what a scope needs to put
// back later.
int ExchangeValue(int value) { return std::exchange(g_value, value); }
using ScopedValue = platform::ScopedHook<&ExchangeValue>;

// Looks a hook up by its listed name and returns its current reading as text. An unknown name
// gives "not listed", which then appears in the failure message.
std::string Reading(const std::string& name) {
  for (const platform::ListedProcessHook& hook : platform::ListedProcessHooks()) {
    if (hook.name == name) return hook.read();
  }
  return "not listed";
}

TEST(ProcessHookTest, NestedScopesPutBackWhatEachReplaced) {
  {
    // The value goes 0, 1, 2 and back through 1 to 0. If the inner scope reset to 0 instead of
    // restoring, the check for 1 after it would fail.
    ScopedValue outer(1);
    EXPECT_EQ(g_value, 1);
    {
      ScopedValue inner(2);
      EXPECT_EQ(g_value, 2);
    }
    EXPECT_EQ(g_value, 1);
  }
  EXPECT_EQ(g_value, 0);
}

TEST(ProcessHookTest, ThePlatformsHooksAreListedWithTheirReadings) {
  EXPECT_EQ(Reading("the dialog auto-answer"), "none");
  {
    // No dialog is opened here, so the callback's answer does not matter; only its being installed
    // changes the reading.
    platform::ScopedDialogAutoAnswer answer([](const platform::DialogQuestion&) { return std::nullopt; });
    EXPECT_EQ(Reading("the dialog auto-answer"), "installed");
  }
  EXPECT_EQ(Reading("the dialog auto-answer"), "none");
  EXPECT_EQ(Reading("the menu track hook"), "none");
  // The clock and locale are compared with their readings at the start, not with fixed texts, so
  // the test holds even if one was already set before it.
  const std::string clock = Reading("the test clock");
  const std::string locale = Reading("the test locale");
  {
    platform::ScopedTestClock frozen(COleDateTime(2026, 3, 4, 5, 6, 7).m_dt);
    platform::ScopedTestLocale german(LCID_DE_DE);
    EXPECT_NE(Reading("the test clock"), clock);
    EXPECT_NE(Reading("the test locale"), locale);
  }
  EXPECT_EQ(Reading("the test clock"), clock);
  EXPECT_EQ(Reading("the test locale"), locale);
}

// These handlers exist only to be installed. Their signatures must fit the guards that take them,
// and their results are not examined.
BOOL HoldNothing(HWND, POINT, DWORD_PTR) { return FALSE; }
bool LoadNothing(HINSTANCE, LPCTSTR, UINT, std::vector<BYTE>*) { return false; }
void HearNothing(const std::u16string&) {}
void FreeNothing() {}

using Inside = std::function<void()>;

// Runs `inside` while a Guard holds `value`.
template <typename Guard, typename Value>
std::function<void(const Inside&)> Guarded(Value value) {
  // The value is captured by copy because the returned function outlives this call. The guard is a
  // local of that function, so it is released as soon as inside returns.
  return [value](const Inside& inside) {
    Guard guard(value);
    inside();
  };
}

// Each guard of the window layer's and COM's hooks is watched: its reading
// changes while the guard holds and is back afterwards.
TEST(ProcessHookTest, EveryGuardedHookIsListedAndPutBack) {
  struct Case {
    const char* listing;
    std::function<void(const Inside&)> guard;
  };
  // Guards of different types share one table because Guarded hides each behind the same function
  // type.
  const Case cases[] = {
      {"the hold recognizer", Guarded<platform::controls::ScopedHoldRecognizer>(&HoldNothing)},
      {"the image resource loader", Guarded<platform::gdi::ScopedImageResourceLoader>(&LoadNothing)},
      {"the message box caption", Guarded<platform::ScopedMessageBoxAppName>(std::u16string(u"Guarded caption"))},
      {"the clipboard listener", Guarded<platform::gui::ScopedClipboardListener>(&HearNothing)},
      {"the thread idle hook",
       Guarded<platform::gui::ScopedThreadIdleHook>(platform::gui::ThreadIdleHook{[](LONG) { return FALSE; }, nullptr})},
      {"the unused-library handler", Guarded<platform::ScopedFreeUnusedLibrariesHandler>(&FreeNothing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    const std::string before = Reading(c.listing);
    // A name missing from the list would read the same before and during, so the test stops here
    // with the real cause.
    ASSERT_NE(before, "not listed");
    std::string during;
    // The reading is only stored inside the guard and compared after it, so both checks run with
    // the hook already released.
    c.guard([&] { during = Reading(c.listing); });
    EXPECT_NE(during, before);
    EXPECT_EQ(Reading(c.listing), before);
  }
}

TEST(ProcessHookTest, AnInnerTestClockOrLocaleGivesBackTheOuterOne) {
  platform::ScopedTestClock outerClock(COleDateTime(2026, 1, 2, 3, 4, 5).m_dt);
  platform::ScopedTestLocale outerLocale(LCID_DE_DE);
  // The exact comparison after the inner scope relies on the test clock standing still between the
  // two reads.
  const ULONGLONG outerTicks = platform::GetTestClockTicks();
  {
    platform::ScopedTestClock innerClock(COleDateTime(2027, 6, 7, 8, 9, 10).m_dt);
    platform::ScopedTestLocale innerLocale(LCID_EN_US);
    EXPECT_NE(platform::GetTestClockTicks(), outerTicks);
    // The locale is checked through the ordinary API, which shows that the hook reaches normal
    // callers and not just its own reading.
    EXPECT_EQ(GetUserDefaultLCID(), LCID_EN_US);
  }
  EXPECT_EQ(platform::GetTestClockTicks(), outerTicks);
  EXPECT_EQ(GetUserDefaultLCID(), LCID_DE_DE);
}

TEST(ProcessHookTest, TheClipboardGetsItsTextBackAndIsLeftClosed) {
  // Starts from a known state, so that text or an owner left by an earlier test cannot affect the
  // checks for no owner below.
  platform::gui::ResetClipboard();
  ASSERT_TRUE(platform::gui::ReplaceClipboardText(u"kept"));
  {
    platform::gui::ScopedClipboard keep;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();  // left open, emptied, owned: the guard mends all three
  }
  // Read after the guard has gone, since the text is put back when its scope ends.
  EXPECT_EQ(platform::gui::ClipboardText(), u"kept");
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_TRUE(OpenClipboard(nullptr));  // nobody holds it
  CloseClipboard();
  // Removes the text placed by this test, so the next one does not find it.
  platform::gui::ResetClipboard();
}

}  // namespace
