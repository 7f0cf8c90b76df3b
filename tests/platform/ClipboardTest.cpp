// The clipboard: text round trips, conversion between the two text formats,
// the ownership rules and the desktop mirror's hooks.
#include "platform/gui/Clipboard.h"
#include "platform/gui/HookGuards.h"
#include "platform/system/GlobalMemory.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace vorbel::test;

// Exercises the clipboard from two windows of one thread and, in one test, from a second thread.
// Text travels as a memory block handed over between opening and closing; closing after a change
// is what calls the listener. Mirror is that listener and records into file-level variables, which
// SetUp clears for each test. Only the tests about mirroring install it.
std::u16string lastMirrored;
int mirrorCalls = 0;
void Mirror(const std::u16string& text) {
  lastMirrored = text;
  ++mirrorCalls;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clipboard outlives a single test, so it is reset here and again in TearDown.
    platform::gui::ResetClipboard();
    window_ = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10);
    other_ = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10);
    mirrorCalls = 0;
    lastMirrored.clear();
  }
  void TearDown() override {
    // The listener goes first, so the reset cannot call Mirror; the windows go last, as one may
    // still own the contents.
    listener_.reset();
    platform::gui::ResetClipboard();
    DestroyWindow(window_);
    DestroyWindow(other_);
  }
  // As the pages copy: a zero-filled block of (length + 1) units.
  static HANDLE UnicodeBlock(const std::u16string& text) {
    // The copy leaves out the terminator and the zero fill supplies it: "x" takes 4 bytes, of
    // which 2 are copied. The caller owns the block until SetClipboardData accepts it.
    void* block = LocalAlloc(LMEM_ZEROINIT, (text.size() + 1) * 2);
    std::memcpy(block, text.data(), text.size() * 2);
    return block;
  }
  static std::u16string ReadUnicode() {
    // Needs the clipboard open. The text is copied out before unlocking, because the block remains
    // the clipboard's and is not freed here; no data reads as an empty string.
    auto* p = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    std::u16string s = p ? p : u"";
    GlobalUnlock(const_cast<char16_t*>(p));
    return s;
  }
  HWND window_ = nullptr;
  HWND other_ = nullptr;
  std::optional<platform::gui::ScopedClipboardListener> listener_;
};

TEST_F(ClipboardTest, UnicodeTextRoundTripsAndIsMirroredOnClose) {
  listener_.emplace(Mirror);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(window_));
  ASSERT_TRUE(EmptyClipboard());
  HANDLE block = UnicodeBlock(u"Buy milk \u2013 today");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  // Setting the data alone tells the listener nothing; the text is passed on when the clipboard
  // closes.
  EXPECT_EQ(mirrorCalls, 0);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(mirrorCalls, 1);
  EXPECT_EQ(lastMirrored, u"Buy milk \u2013 today");
  EXPECT_EQ(GetClipboardOwner(), window_);

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // Only the Unicode format was set; the plain one is offered by conversion.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(other_));
  EXPECT_EQ(ReadUnicode(), u"Buy milk \u2013 today");
  auto* latin = static_cast<const char*>(GetClipboardData(CF_TEXT));
  ASSERT_NE(latin, nullptr);
  // The dash has no plain counterpart in this conversion and becomes a question mark.
  EXPECT_STREQ(latin, "Buy milk ? today");
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(mirrorCalls, 1);  // reading changes nothing
}

TEST_F(ClipboardTest, PlainTextIsReadAsUnicode) {
  ASSERT_TRUE(OpenClipboard(window_));
  EmptyClipboard();
  // Eight zeroed bytes with four written leave the text terminated.
  auto* block = static_cast<char*>(GlobalAlloc(GHND, 8));
  std::memcpy(block, "caf\xe9", 4);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(ReadUnicode(), u"caf\u00e9");
  CloseClipboard();
}

TEST_F(ClipboardTest, AnotherWindowCannotOpenItMeanwhile) {
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_FALSE(OpenClipboard(other_));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  BOOL fromThread = TRUE;
  // Starts as TRUE so that the check below proves the thread's call refused; join makes the result
  // ready to read.
  std::thread([&] { fromThread = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(fromThread);
  EXPECT_FALSE(platform::gui::ReplaceClipboardText(u"from the desktop"));
  EXPECT_EQ(GetOpenClipboardWindow(), window_);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(other_));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, CallsThatNeedItOpenFail) {
  HANDLE block = UnicodeBlock(u"x");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  // The refused call took no ownership, so the block must be freed here.
  LocalFree(block);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // empty
  EXPECT_EQ(SetClipboardData(2, reinterpret_cast<HANDLE>(&block)), nullptr);
  CloseClipboard();
}

TEST_F(ClipboardTest, DesktopTextReplacesTheContentsWithoutEcho) {
  listener_.emplace(Mirror);
  // Needs no opening by the caller. Calling the listener here would send the desktop its own text
  // back.
  ASSERT_TRUE(platform::gui::ReplaceClipboardText(u"from the desktop"));
  EXPECT_EQ(mirrorCalls, 0);
  EXPECT_EQ(platform::gui::ClipboardText(), u"from the desktop");
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(ReadUnicode(), u"from the desktop");
  CloseClipboard();
}

}  // namespace
