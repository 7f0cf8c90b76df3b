// The shared helpers: the error box text and caption, system texts, resource
// strings, UTF conversions, protected credentials, COM registration limited
// to the install folder, the screen-size test, storage cards and bit strings.
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/Module.h"
#include "platform/system/Registry.h"
#include "platform/system/VersionInfo.h"
#include "storage/CommonHelpers.h"
#include "storage/MessageBoxHost.h"
#include "storage/ScreenMetrics.h"
#include "tests/storage/LogCapture.h"
#include "tests/storage/StorageTestStrings.h"
#include "tests/support/FixedScreen.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorbel::test::PlatformPathOfHost;
namespace fs = std::filesystem;


// Holds copies of the strings, so a record stays valid after the pointers given to ShowMessageBox
// are gone.
struct ShownBox {
  std::u16string text;
  std::u16string caption;
  UINT type;
};

class RecordingHost : public IMessageBoxHost {
 public:
  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override {
    // A null caption is recorded as "(null)", because a string cannot be built from a null pointer
    // and a test should be able to tell null from empty.
    boxes.push_back({text, caption != nullptr ? caption : u"(null)", type});
    return 1;
  }
  std::vector<ShownBox> boxes;
};

// The caption a box gets when the caller names none: the product name of
// this program's version information, else the product's own name.
std::u16string ExpectedProductName() {
  // Each step that can fail falls back to the product's own name, so the expectation holds whether
  // or not the test program carries version information.
  TCHAR program[MAX_PATH] = {};
  GetModuleFileName(nullptr, program, MAX_PATH);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSize(program, &handle);
  if (size == 0) return u"Quendrix";
  std::vector<BYTE> block(size);
  LPVOID value = nullptr;
  UINT length = 0;
  // The order matters: VerQueryValue searches the block that GetFileVersionInfo has just filled,
  // and the short circuit skips it when filling failed. The value found points into the block, so
  // the return copies it into a string before the block is freed.
  if (!GetFileVersionInfo(program, handle, size, block.data()) ||
      !VerQueryValue(block.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length)) {
    return u"Quendrix";
  }
  return static_cast<LPCTSTR>(value);
}

class CheckResultTest : public ::testing::Test {
 protected:
  RecordingHost host_;
  // Declared after host_, so it is destroyed first and the installed host is not left pointing at
  // a dead object.
  CScopedMessageBoxHost installed_{&host_};
};

// S_FALSE is a success code too: the sign of the HRESULT decides, not equality with S_OK.
TEST_F(CheckResultTest, SuccessShowsNothing) {
  CheckResult(S_OK, u"text", u"caption");
  CheckResult(S_FALSE, u"text", nullptr);
  CheckResultById(S_OK, kStringMessage, 0);
  CheckResultById(S_FALSE, kStringMessage, kStringCaption);
  EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(CheckResultTest, TheMessageHasTheTextTheReasonAndTheCode) {
  const struct {
    HRESULT hr;
    const char16_t* message;
  } cases[] = {
      {E_FAIL, u"Save failed\n\nReason: Unspecified error.\r\n\n\nCode: 0x80004005"},
      {static_cast<HRESULT>(0x80070002),
       u"Save failed\n\nReason: The system cannot find the file specified.\r\n\n\nCode: 0x80070002"},
      // SQLite results (0x802D0000 + the engine's code) have no system text.
      {static_cast<HRESULT>(0x802D0005), u"Save failed\n\nCode: 0x802D0005"},
      {static_cast<HRESULT>(0x802D0013), u"Save failed\n\nCode: 0x802D0013"},
      // Two the person can act on are said in words: a read-only file, a full disk.
      {static_cast<HRESULT>(0x802D0008),
       u"Save failed\n\nReason: The data file is read-only: no change can be saved to it, and its data stay as they "
       u"are.\n\nCode: 0x802D0008"},
      {static_cast<HRESULT>(0x802D000D),
       u"Save failed\n\nReason: The disk is full: make room on it and try again.\n\nCode: 0x802D000D"},
      {-1, u"Save failed\n\nCode: 0xFFFFFFFF"},
  };
  // The system's texts end in "\r\n" and the code part starts with "\n\n", which is why those
  // cases show three line feeds in a row before "Code:". Without a text the whole "Reason:" part
  // drops out. The code is printed as eight upper-case hex digits, so -1 becomes 0xFFFFFFFF.
  for (const auto& c : cases) {
    host_.boxes.clear();
    CheckResult(c.hr, u"Save failed", u"Vorbel");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, c.message) << platform::Utf16ToUtf8(c.message);
    EXPECT_EQ(host_.boxes[0].caption, u"Vorbel");
    EXPECT_EQ(host_.boxes[0].type, 0x10u);  // OK button, stop icon
    // The message builder must give the same text as the box, so that both ways of getting it stay
    // in step.
    EXPECT_EQ(std::u16string(BuildCheckResultMessage(c.hr, u"Save failed")), c.message);
  }
}

TEST_F(CheckResultTest, TheDefaultCaptionIsTheProductName) {
  CheckResult(E_FAIL, u"Save failed", nullptr);
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].caption, ExpectedProductName());
}

TEST_F(CheckResultTest, ByIdTheTextsComeFromTheStringTable) {
  // Caption id 0 means that no caption is named, and the product name is used as with a null
  // caption.
  CheckResultById(static_cast<HRESULT>(0x802D0005), kStringMessage, 0);
  CheckResultById(E_FAIL, kStringMessage, kStringCaption);
  ASSERT_EQ(host_.boxes.size(), 2u);
  EXPECT_EQ(host_.boxes[0].text, u"Unable to save the task.\n\nCode: 0x802D0005");
  EXPECT_EQ(host_.boxes[0].caption, u"Quendrix");
  EXPECT_EQ(host_.boxes[1].caption, u"Save error");
}

TEST_F(CheckResultTest, TheMessageIsLoggedAsAnError) {
  vorbel::test::LogCapture log;
  ASSERT_TRUE(log.Works());
  CheckResult(static_cast<HRESULT>(0x802D0005), u"Save failed", nullptr);
  // The message contains line breaks but has to arrive as one log entry, hence exactly one
  // element.
  std::vector<std::u16string> lines = vorbel::test::LinesFrom(log.Lines(), u"ERROR: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], u"ERROR: CheckResult(): Save failed\n\nCode: 0x802D0005");
}

TEST_F(CheckResultTest, WithoutAHostNothingIsShownAndNothingFails) {
  // Replaces the fixture's host for this scope, so an empty host_.boxes shows that the null host
  // was respected. The second call adds string ids that do not exist, for text and caption alike.
  CScopedMessageBoxHost none(nullptr);
  CheckResult(E_FAIL, u"Save failed", nullptr);
  CheckResultById(E_FAIL, kStringMissing, kStringMissing);
  EXPECT_TRUE(host_.boxes.empty());
}

TEST(SystemErrorTextTest, KnownCodesHaveTheSystemsText) {
  // Code 0 and a code unknown to the system both give null, which is what lets the message leave
  // out its reason. A text that is found belongs to the caller and is released with LocalFree.
  EXPECT_EQ(GetSystemErrorText(0), nullptr);
  EXPECT_EQ(GetSystemErrorText(0x802D0005), nullptr);
  LPTSTR text = GetSystemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"The system cannot find the file specified.\r\n");
  LocalFree(text);
}

TEST(LoadResStringTest, TextsAreCutAt255Characters) {
  const struct {
    UINT id;
    std::u16string expected;
  } cases[] = {
      {kStringMessage, u"Unable to save the task."},
      {kStringUnicode, u"Grüße 中文"},
      {kStringMissing, u""},
      {kStringLong, std::u16string(u"0123456789012345678901234567890123456789012345678901234567890123456789"
                                   u"0123456789012345678901234567890123456789012345678901234567890123456789"
                                   u"0123456789012345678901234567890123456789012345678901234567890123456789"
                                   u"012345678901234567890123456789012345678901234")},
  };
  // An unknown id gives an empty string, not null, so callers may use the result unchecked. The
  // long case expects 70 + 70 + 70 + 45 = 255 characters. Each result is a new array owned by the
  // caller.
  for (const auto& c : cases) {
    std::unique_ptr<TCHAR[]> text(LoadResString(c.id));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text.get()), c.expected) << c.id;
  }
}

TEST(UtfConversionTest, WideToUTF8KeepsEveryCharacter) {
  std::unique_ptr<char[]> chinese(WideToUTF8(u"中文字"));
  ASSERT_NE(chinese, nullptr);
  // Three characters of three bytes each: the length counts bytes, not characters.
  EXPECT_EQ(std::strlen(chinese.get()), 9u);
  EXPECT_STREQ(chinese.get(), "中文字");
  std::unique_ptr<char[]> empty(WideToUTF8(u""));
  EXPECT_STREQ(empty.get(), "");
  // The last character lies outside the 16-bit range: two UTF-16 units have to be joined into one
  // four-byte sequence, not converted one by one.
  std::unique_ptr<char[]> mixed(WideToUTF8(u"Grüße 🗒"));
  EXPECT_STREQ(mixed.get(), "Grüße 🗒");
  EXPECT_EQ(WideToUTF8(nullptr), nullptr);
}

TEST(UtfConversionTest, UTF8ToWideReadsTheWholeText) {
  std::unique_ptr<TCHAR[]> chinese(UTF8ToWide("中文字"));
  EXPECT_EQ(std::u16string(chinese.get()), u"中文字");
  std::unique_ptr<TCHAR[]> empty(UTF8ToWide(""));
  EXPECT_EQ(std::u16string(empty.get()), u"");
  // 0xC3 opens a two-byte sequence that the end of the text cuts short. The broken part becomes
  // U+FFFD and the "a" before it is kept, so bad input does not lose the whole text.
  std::unique_ptr<TCHAR[]> broken(UTF8ToWide("a\xC3"));
  EXPECT_EQ(std::u16string(broken.get()), u"a\uFFFD");
  EXPECT_EQ(UTF8ToWide(nullptr), nullptr);
}

TEST(ProtectStringTest, APasswordComesBackAndIsNotStoredInTheClear) {
  const std::u16string password = u"s3cret-Pässwort";
  BYTE* sealed = nullptr;
  DWORD count = ProtectString(password.c_str(), &sealed);
  ASSERT_GT(count, 0u);
  ASSERT_NE(sealed, nullptr);
  std::string bytes(reinterpret_cast<const char*>(sealed), count);
  // The password's raw UTF-16 bytes, two per unit. The next checks look for this form and for a
  // piece of it in single bytes, since either would reveal the password.
  std::string clear(reinterpret_cast<const char*>(password.data()), password.size() * 2);
  EXPECT_EQ(bytes.find(clear), std::string::npos);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);

  LPTSTR text = UnprotectString(sealed, count);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), password);
  LocalFree(text);

  // Flips one bit in the middle of the data. UnprotectString must then give null instead of a
  // damaged password.
  sealed[count / 2] ^= 0x01;  // any change is detected
  EXPECT_EQ(UnprotectString(sealed, count), nullptr);
  LocalFree(sealed);
}

TEST(ProtectStringTest, BadInputIsRefused) {
  // Starts as a non-null value, so the check below proves that a refused call clears the out
  // pointer.
  BYTE* sealed = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(ProtectString(nullptr, &sealed), 0u);
  EXPECT_EQ(sealed, nullptr);
  EXPECT_EQ(ProtectString(u"x", nullptr), 0u);
  const BYTE garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                          25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
  EXPECT_EQ(UnprotectString(garbage, sizeof(garbage)), nullptr);
  EXPECT_EQ(UnprotectString(garbage, 0), nullptr);
  EXPECT_EQ(UnprotectString(nullptr, 10), nullptr);
}

// The install folder of the registration tests: the test's own folder
// "install", registered as the platform's installer does.
class RegisterComServerTest : public ::testing::Test {
 protected:
  // Builds the folder on disk before the registry value that names it. Both libraries are copied
  // in, because a path is accepted by where the file lies.
  void SetUp() override {
    install_ = vorbel::test::TestRoot() / "install";
    fs::create_directories(install_);
    fs::copy_file(COM_SERVER_LIB_PATH, install_ / "libComServer.so");
    fs::copy_file(NO_ENTRY_LIB_PATH, install_ / "libNoEntry.so");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The stored folder ends in a backslash, and its size in the registry is given in bytes
    // including the terminating zero, as REG_SZ data require.
    std::u16string folder = PlatformPathOfHost(install_) + u"\\";
    ASSERT_EQ(RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>((folder.size() + 1) * sizeof(TCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  BSTR Path(const fs::path& host) { return SysAllocString(PlatformPathOfHost(host).c_str()); }
  // Registration is seen through a marker file in the temp folder, so a test can tell whether the
  // library's entry ran, and not just what the call returned.
  bool Registered() const { return fs::exists(vorbel::test::TempDir() / "com_server_registered"); }

  fs::path install_;
};

TEST_F(RegisterComServerTest, ALibraryOfTheInstallationIsRegistered) {
  EXPECT_TRUE(RegisterComServer(Path(install_ / "libComServer.so"), TRUE));
  EXPECT_TRUE(Registered());
  // Its unregistration entry fails.
  EXPECT_FALSE(RegisterComServer(Path(install_ / "libComServer.so"), FALSE));
  // Null means that the library is no longer loaded, after the successful call as well as after
  // the failed one.
  EXPECT_EQ(GetModuleHandle(PlatformPathOfHost(install_ / "libComServer.so").c_str()), nullptr);
}

TEST_F(RegisterComServerTest, ALibraryWithoutTheEntryFailsAndIsUnloaded) {
  // The path is kept in a variable because the module lookup after the call has to use the very
  // same name.
  std::u16string path = PlatformPathOfHost(install_ / "libNoEntry.so");
  EXPECT_FALSE(RegisterComServer(SysAllocString(path.c_str()), TRUE));
  EXPECT_EQ(GetModuleHandle(path.c_str()), nullptr);
}

TEST_F(RegisterComServerTest, NothingOutsideTheInstallFolderIsLoaded) {
  fs::path outside = vorbel::test::TestRoot() / "elsewhere";
  fs::create_directories(outside);
  fs::copy_file(COM_SERVER_LIB_PATH, outside / "libComServer.so");
  // The link lies inside the install folder but leads outside, so comparing the path's text alone
  // would accept it.
  fs::create_symlink(outside / "libComServer.so", install_ / "libLink.so");
  // Each entry fails for its own reason: a file elsewhere, a path that starts with the install
  // folder and leaves it through "..", a link leading out, a bare name without a folder, a file
  // that does not exist, and an empty path.
  const std::u16string refused[] = {
      PlatformPathOfHost(outside / "libComServer.so"),
      PlatformPathOfHost(install_) + u"\\..\\elsewhere\\libComServer.so",
      PlatformPathOfHost(install_ / "libLink.so"),
      u"libComServer.so",
      PlatformPathOfHost(install_ / "missing.so"),
      u"",
  };
  for (const std::u16string& path : refused) {
    EXPECT_FALSE(RegisterComServer(SysAllocString(path.c_str()), TRUE)) << platform::Utf16ToUtf8(path);
  }
  EXPECT_FALSE(RegisterComServer(nullptr, TRUE));
  // Checked once after all the calls: a single library run by mistake would have left the marker.
  EXPECT_FALSE(Registered());
}

TEST_F(RegisterComServerTest, WithoutAnInstallFolderNothingIsLoaded) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // Deletes just the value and leaves the key, so the library is refused though it still lies in
  // the same folder as in the successful case.
  RegDeleteValue(key, u"InstallDir");
  RegCloseKey(key);
  EXPECT_FALSE(RegisterComServer(Path(install_ / "libComServer.so"), TRUE));
  EXPECT_FALSE(Registered());
}

using vorbel::test::FixedScreen;

// The limit is 480 on the larger side: 480 x 480 counts as VGA, 479 x 479 does not. Swapping width
// and height changes nothing, so a rotated screen gives the same answer.
TEST(IsVGAScreenTest, TheLargerSideDecides) {
  const struct {
    int width;
    int height;
    BOOL vga;
  } cases[] = {{480, 640, TRUE}, {640, 480, TRUE}, {240, 320, FALSE}, {320, 240, FALSE}, {480, 480, TRUE},
               {479, 479, FALSE}};
  for (const auto& c : cases) {
    FixedScreen screen(c.width, c.height);
    // Destroyed before screen, at the end of each round, so the metrics in use do not refer to a
    // screen that is gone.
    CScopedScreenMetrics installed(&screen);
    EXPECT_EQ(IsVGAScreen(), c.vga) << c.width << "x" << c.height;
  }
  EXPECT_TRUE(IsVGAScreen());  // the default screen is 480 x 640
}

TEST(StorageCardsTest, NoCardGivesAnEmptyList) {
  ::unsetenv("VORBEL_STORAGE_CARDS");
  CStorageCardList* cards = GetStorageCards();
  ASSERT_NE(cards, nullptr);
  EXPECT_TRUE(cards->empty());
  DeleteStorageCards(cards);
}

TEST(StorageCardsTest, EachCardIsOneRecordInTheOrderFound) {
  fs::path first = vorbel::test::TestRoot() / "card1";
  fs::path second = vorbel::test::TestRoot() / "card2";
  fs::create_directories(first);
  fs::create_directories(second);
  // The variable lists folders separated by colons. The middle one is not created and must be
  // skipped without ending the search, which leaves two records out of three entries.
  std::string list = first.string() + ":" + (vorbel::test::TestRoot() / "no-card").string() + ":" + second.string();
  ::setenv("VORBEL_STORAGE_CARDS", list.c_str(), 1);
  // The variable is needed just during this call; it is unset before the first assertion, so a
  // failure here cannot leak it into another test.
  CStorageCardList* cards = GetStorageCards();
  ::unsetenv("VORBEL_STORAGE_CARDS");
  ASSERT_EQ(cards->size(), 2u);
  EXPECT_EQ(std::u16string(cards->front()->cFileName), PlatformPathOfHost(first));
  EXPECT_EQ(std::u16string(cards->back()->cFileName), PlatformPathOfHost(second));
  DeleteStorageCards(cards);
}

// For example, 5 is 4 + 1, so its last three digits are 101 and five zeros are put in front.
// Leading zeros are kept, and 0 still gives eight digits.
TEST(ByteToBitStringTest, TheMostSignificantBitComesFirst) {
  const struct {
    BYTE value;
    const char16_t* bits;
  } cases[] = {{5, u"00000101"}, {0, u"00000000"}, {255, u"11111111"}, {0x80, u"10000000"}, {0x7F, u"01111111"}};
  for (const auto& c : cases) {
    BSTR bits = ByteToBitString(c.value);
    EXPECT_EQ(std::u16string(bits), c.bits) << int(c.value);
    EXPECT_EQ(SysStringLen(bits), 8u);
    SysFreeString(bits);
  }
}

}  // namespace
