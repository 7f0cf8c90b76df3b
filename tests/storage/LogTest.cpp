/*
 * Tests the log by writing through it and comparing the UTF-16 file it leaves behind. The tests of
 * the file share a fixture that sets the clock to 07:08:09 and names a file in the test folder;
 * many count the opening banners first and compare only what follows. Two later tests let several
 * threads, then a second process, write to one file at the same time. The last tests cover the
 * process-wide main log and who may install it.
 */
#include "storage/Log.h"
#include "storage/MainLog.h"

#include "platform/base/Clock.h"
#include "platform/base/HResult.h"
#include "platform/base/Printf.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "platform/system/ThreadId.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using vorbel::test::ReadBytes;

// The log's lines as UTF-8, each checked to end in CR LF.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::string bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size() % 2, 0u) << "UTF-16 text has an even byte count";
  // The division rounds down, so with an odd byte count the copy below still stays inside the
  // bytes. The copy takes the units in the machine's own byte order.
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    EXPECT_NE(end, std::u16string::npos) << "every line ends in CR LF";
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(platform::Utf16ToUtf8(std::u16string_view(text).substr(start, end - start)));
    // Steps over CR LF. If the line end was missing, this lands past the end of the text and the
    // loop stops.
    start = end + 2;
  }
  return lines;
}

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// "0000abcd 07:08:09: " for the calling thread at the test clock's time.
std::string HeaderAt(int depth) {
  // The header is 19 characters long: eight hex digits, a blank, eight for the time, a colon and a
  // blank. Each level adds two blanks, so depth 2 puts the text at column 23.
  std::u16string header;
  platform::FormatAppend(header, u"%.8x 07:08:09: ", GetCurrentThreadId());
  return Utf8(header) + std::string(static_cast<size_t>(depth) * 2, ' ');
}

SYSTEMTIME TestTime() {
  SYSTEMTIME t = {};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 7;
  t.wMinute = 8;
  t.wSecond = 9;
  return t;
}

class LogTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, and path_ is built from hostPath_,
  // so hostPath_ must stay first.
  fs::path hostPath_ = vorbel::test::TempDir() / "test.log";
  std::u16string path_ = platform::PlatformPath(hostPath_);
  platform::ScopedTestClock clock_{TestTime()};

  // The lines written after the opening banners of an enabled log.
  std::vector<std::string> LinesAfter(size_t skip) {
    std::vector<std::string> lines = ReadLines(hostPath_);
    // Too few lines give an empty list, since an iterator past the end would be undefined; the
    // caller's comparison then fails normally.
    if (lines.size() < skip) return {};
    return std::vector<std::string>(lines.begin() + static_cast<long>(skip), lines.end());
  }
};

TEST_F(LogTest, OpeningBannersAndExactLineForm) {
  CLog log(path_.c_str(), TRUE);
  log.Write(u"CDataProvider::TryAcquireLock(%i) %s", 42, u"Gr\u00FC\u00DFe");
  std::vector<std::string> lines = ReadLines(hostPath_);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "CREATE: ========== Log " + Utf8(path_) + " started ==========");
  // The digits in the mutex name differ from run to run, so only the form of the line is compared.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("[0-9a-f]{8} 07:08:09: `[0-9]+_log_mutex' created")))
      << lines[1];
  EXPECT_EQ(lines[1].substr(0, 19), HeaderAt(0));
  EXPECT_EQ(lines[2].rfind(HeaderAt(0) + "Module: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(", ver. 2.4.1"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], HeaderAt(0) + "CDataProvider::TryAcquireLock(42) Grüße");
  // No byte-order mark: the file starts with the banner's first letter.
  std::string bytes = ReadBytes(hostPath_);
  // The length is given because the literal holds zero bytes, at which a plain string would end.
  // `C\0R\0` is `CR` with the low byte first.
  EXPECT_EQ(bytes.substr(0, 4), std::string("C\0R\0", 4));
}

TEST_F(LogTest, PrefixesAndIndentationFollowTheCallDepth) {
  CLog log(path_.c_str(), TRUE);
  size_t banners = ReadLines(hostPath_).size();
  log.Enter(u"Outer(%i)", 1);
  // Enter writes at the current depth and then goes one deeper; Leave comes back first and then
  // writes. So both lines of a pair have the same indentation, and the lines between them have one
  // level more. Error and Write leave the depth alone.
  log.Enter(u"Inner()");
  log.Write(u"step");
  log.Error(u"failed 0x%.8x", 0x80004005u);
  log.Leave(u"Inner() = %i", 0);
  log.Leave(u"Outer() = %i", 1);
  log.WriteIf(FALSE, u"not written");
  log.WriteIf(TRUE, u"written");
  // The length counts bytes, not characters: 6 bytes are three UTF-16 units, so only `abc` is
  // written.
  log.WriteBuffer(u"abcdef", 6);
  std::vector<std::string> expected = {
      HeaderAt(0) + "ENTER: Outer(1)",       HeaderAt(1) + "ENTER: Inner()",
      HeaderAt(2) + "step",                  HeaderAt(2) + "ERROR: failed 0x80004005",
      HeaderAt(1) + "LEAVE: Inner() = 0",    HeaderAt(0) + "LEAVE: Outer() = 1",
      HeaderAt(0) + "written",               HeaderAt(0) + "abc",
  };
  EXPECT_EQ(LinesAfter(banners), expected);
}

TEST_F(LogTest, CaughtExceptionNamesWhatWasCaught) {
  CLog log(path_.c_str(), TRUE);
  size_t banners = ReadLines(hostPath_).size();
  try {
    throw std::runtime_error("disk gone");
  } catch (...) {
    // The exception is not passed in, so the log can find it only while this handler is running.
    log.CaughtException(u"Save()");
  }
  try {
    throw 42;
  } catch (...) {
    log.CaughtException(u"Load()");
  }
  std::vector<std::string> expected = {
      HeaderAt(0) + "ERROR: Save(): exception: disk gone",
      HeaderAt(0) + "ERROR: Load(): unknown exception",
  };
  EXPECT_EQ(LinesAfter(banners), expected);
}

TEST_F(LogTest, DepthStaysWithinZeroAndFifty) {
  CLog log(path_.c_str(), TRUE);
  size_t banners = ReadLines(hostPath_).size();
  // A Leave without an Enter must not take the depth below zero, or the Enter lines after it would
  // be indented wrongly.
  log.Leave(u"no enter");
  for (int i = 0; i < 60; ++i) log.Enter(u"e%i", i);
  log.Write(u"deep");
  EXPECT_EQ(log.GetDepth(), 50);
  std::vector<std::string> lines = LinesAfter(banners);
  // One Leave, 60 Enters and one Write make 62 lines, so `e49` has index 50. It is written at
  // depth 49 and brings the depth to 50, where the ten further Enters stay.
  ASSERT_EQ(lines.size(), 62u);
  EXPECT_EQ(lines[0], HeaderAt(0) + "LEAVE: no enter");
  EXPECT_EQ(lines[50], HeaderAt(49) + "ENTER: e49");
  EXPECT_EQ(lines[60], HeaderAt(50) + "ENTER: e59");
  EXPECT_EQ(lines[61], HeaderAt(50) + "deep");
}

TEST_F(LogTest, LongTextIsCutAt8191Characters) {
  CLog log(path_.c_str(), TRUE);
  size_t banners = ReadLines(hostPath_).size();
  std::u16string text(9000, u'x');
  log.Write(u"%s", text.c_str());
  std::vector<std::string> lines = LinesAfter(banners);
  ASSERT_EQ(lines.size(), 1u);
  // The limit applies to the text alone: the 19 header characters come on top, and the line still
  // ends in CR LF.
  EXPECT_EQ(lines[0], HeaderAt(0) + std::string(8191, 'x'));
}

TEST_F(LogTest, DisabledLogWritesNothingAndSwitchingWritesBanners) {
  CLog log(path_.c_str(), FALSE);
  log.Write(u"nothing");
  log.Enter(u"nothing");
  // An Enter on a disabled log is not counted, so switching the log on later starts without stray
  // indentation.
  EXPECT_EQ(log.GetDepth(), 0);
  EXPECT_FALSE(fs::exists(hostPath_));

  log.SetEnabled(TRUE);
  log.SetEnabled(TRUE);  // no change, no banner
  log.Write(u"on");
  log.SetEnabled(FALSE);
  log.Write(u"off");
  std::vector<std::string> lines = ReadLines(hostPath_);
  // The repeated SetEnabled and the text written after switching off leave no line, which makes
  // four.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], HeaderAt(0) + "-*- The log has been enabled -*-");
  EXPECT_EQ(lines[1].rfind(HeaderAt(0) + "Module: ", 0), 0u);
  EXPECT_EQ(lines[2], HeaderAt(0) + "on");
  EXPECT_EQ(lines[3], HeaderAt(0) + "-*- The log has been disabled -*-");
}

TEST_F(LogTest, SwitchingFilesWritesFinishAndStartBanners) {
  fs::path otherHost = vorbel::test::TempDir() / "other.log";
  std::u16string other = platform::PlatformPath(otherHost);
  {
    // The inner block destroys the log before the file is read again, as its destructor writes the
    // last banner.
    CLog log(path_.c_str(), TRUE);
    size_t banners = ReadLines(hostPath_).size();
    log.SetFileName(path_.c_str());  // same path: no banner
    EXPECT_EQ(ReadLines(hostPath_).size(), banners);
    log.SetFileName(other.c_str());
    EXPECT_EQ(ReadLines(hostPath_).back(), "DESTROY: ========== Log " + Utf8(path_) + " finished ==========");
    EXPECT_EQ(ReadLines(otherHost).front(), "CREATE: ========== Log " + Utf8(other) + " started ==========");
    // Without a file name there is nowhere to write, so the next line must be lost and not kept
    // for the file named after it.
    log.SetFileName(nullptr);
    log.Write(u"nowhere");
    log.SetFileName(other.c_str());
  }
  EXPECT_EQ(ReadLines(otherHost).back(), "DESTROY: ========== Log " + Utf8(other) + " finished ==========");
  for (const std::string& line : ReadLines(otherHost)) EXPECT_EQ(line.find("nowhere"), std::string::npos);
}

TEST_F(LogTest, FileAtTheSizeLimitStartsAgain) {
  CLog log(path_.c_str(), TRUE);
  log.SetMaxSize(400);
  EXPECT_EQ(log.GetMaxSize(), 400u);
  int i = 0;
  while (fs::file_size(hostPath_) < 400) log.Write(u"line %i", i++);
  // The size is checked before writing, so a file may pass the limit by its last line, and the
  // next write starts it afresh. Banners count too: if they already fill 400 bytes, the loop above
  // writes nothing. The new file has no opening banner.
  log.Write(u"first again");
  EXPECT_EQ(ReadLines(hostPath_), std::vector<std::string>{HeaderAt(0) + "first again"});
}

TEST_F(LogTest, DefaultLimitIsOneMebibyte) {
  CLog log(path_.c_str(), TRUE);
  EXPECT_EQ(log.GetMaxSize(), 1048576u);
  auto fill = [&](size_t bytes) {
    // Only the size matters here, so the file is padded with zero bytes or cut, without writing a
    // mebibyte of lines.
    fs::resize_file(hostPath_, bytes);
  };
  fill(1048574);  // just below: the next line is appended
  log.Write(u"appended");
  // The line takes 19 + 8 + 2 = 29 characters, or 58 bytes, so the file grows to 1048632 bytes.
  EXPECT_GT(fs::file_size(hostPath_), 1048576u);
  fill(1048576);  // at the limit: the file starts again
  log.Write(u"alone");
  EXPECT_EQ(ReadLines(hostPath_), std::vector<std::string>{HeaderAt(0) + "alone"});
}

TEST_F(LogTest, CallerLastErrorSurvivesEveryEntryPoint) {
  // Set before the log is built, so that the constructor is covered as well.
  SetLastError(1234);
  CLog log(path_.c_str(), TRUE);
  EXPECT_EQ(GetLastError(), 1234u);
  struct Case {
    const char* name;
    void (*call)(CLog&);
  };
  // The order matters: the log is switched off and on again before the file name changes, and the
  // last case needs the missing folder set by the one before it.
  const Case cases[] = {
      {"Enter", [](CLog& l) { l.Enter(u"e %i", 1); }},
      {"Leave", [](CLog& l) { l.Leave(u"l %i", 1); }},
      {"Error", [](CLog& l) { l.Error(u"x"); }},
      {"Write", [](CLog& l) { l.Write(u"w"); }},
      {"WriteIf", [](CLog& l) { l.WriteIf(TRUE, u"w"); }},
      {"WriteBuffer", [](CLog& l) { l.WriteBuffer(u"ab", 4); }},
      {"SetEnabled off", [](CLog& l) { l.SetEnabled(FALSE); }},
      {"SetEnabled on", [](CLog& l) { l.SetEnabled(TRUE); }},
      {"SetFileName", [](CLog& l) { l.SetFileName(u"\\no such folder\\x.log"); }},
      {"Write to a missing folder", [](CLog& l) { l.Write(u"w"); }},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so that a call which changes the value cannot spoil the cases after
    // it.
    SetLastError(4321);
    c.call(log);
    EXPECT_EQ(GetLastError(), 4321u) << c.name;
  }
}

TEST_F(LogTest, ThreadsNeverMixTheirLines) {
  CLog log(path_.c_str(), TRUE);
  size_t banners = ReadLines(hostPath_).size();
  constexpr int kThreads = 8;
  constexpr int kLines = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      // Each thread has its own letter and length, from 100 times `a` to 170 times `h`, so a piece
      // of another thread's line would show.
      std::u16string payload(100 + t * 10, static_cast<char16_t>(u'a' + t));
      for (int i = 0; i < kLines; ++i) log.Write(u"thread %i line %i %s", t, i, payload.c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A line whose turn at the mutex does not come within 100 ms is dropped,
  // so on a busy machine a few may be missing; none may be mixed.
  std::vector<std::string> lines = LinesAfter(banners);
  EXPECT_LE(lines.size(), static_cast<size_t>(kThreads * kLines));
  // More lines than one thread writes means that at least two threads got through.
  EXPECT_GT(lines.size(), static_cast<size_t>(kLines));
  std::regex form("[0-9a-f]{8} 07:08:09: thread ([0-9]) line ([0-9]+) ([a-z]+)");
  std::vector<int> last(kThreads, -1);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    int t = std::stoi(m[1]);
    int i = std::stoi(m[2]);
    EXPECT_GT(i, last[t]) << "one thread's lines stay in call order";
    last[t] = i;
    EXPECT_EQ(m[3].str(), std::string(100 + t * 10, static_cast<char>('a' + t)));
  }
}

// Both processes write this many lines, at most 276 and 274 bytes each, together about 825000
// bytes. That stays below the default limit of 1048576; a count that passed it would restart the
// file and lose lines.
constexpr int kProcessLines = 1500;

// Run by ProcessesNeverMixTheirLines in a second process.
TEST(LogChildProcess, WritesLines) {
  const char* path = std::getenv("VORBEL_LOG_CHILD_PATH");
  if (path == nullptr) GTEST_SKIP() << "runs only as the second writer of a log";
  std::u16string platformPath = platform::PlatformPath(path);
  // This log is on the heap while the parent's is on the stack, which keeps their addresses, and
  // so their mutexes, apart.
  auto log = std::make_unique<CLog>(platformPath.c_str(), TRUE);
  std::u16string payload(100, u'c');
  for (int i = 0; i < kProcessLines; ++i) log->Write(u"child line %i %s", i, payload.c_str());
}

TEST_F(LogTest, ProcessesNeverMixTheirLines) {
  // The child's log lies at another address, so the two do not share a mutex:
  // only whole appends keep the lines apart.
  pid_t child = vorbel::test::StartTestPeer("LogChildProcess.WritesLines", {"VORBEL_LOG_CHILD_PATH=" + hostPath_.string()});
  ASSERT_GT(child, 0);

  // Start writing once the child has begun, so that the two overlap.
  for (int i = 0; i < 3000 && !fs::exists(hostPath_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The wait above gives up after 3000 sleeps of 5 ms, about 15 seconds, and the parent then
  // writes anyway.
  CLog log(path_.c_str(), TRUE);
  std::u16string payload(100, u'p');
  for (int i = 0; i < kProcessLines; ++i) log.Write(u"parent line %i %s", i, payload.c_str());
  // The child must have ended before the file is read, or its last lines could be missing.
  ASSERT_EQ(vorbel::test::WaitTestPeer(child), 0);

  // The child runs without the fixture's clock, so any time is accepted.
  std::regex form("[0-9a-f]{8} [0-9:]{8}: (parent|child) line [0-9]+ (p{100}|c{100})");
  int parent = 0, fromChild = 0;
  for (const std::string& line : ReadLines(hostPath_)) {
    if (line.rfind("CREATE: ", 0) == 0 || line.rfind("DESTROY: ", 0) == 0 || line.find("_log_mutex' created") != std::string::npos ||
        line.find("Module: ") != std::string::npos)
      continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line.substr(0, 80);
    (m[1] == "parent" ? parent : fromChild)++;
  }
  // The counts are exact here: each process writes from one thread under its own mutex, so no line
  // is dropped for waiting too long.
  EXPECT_EQ(parent, kProcessLines);
  EXPECT_EQ(fromChild, kProcessLines);
}

TEST(MainLog, DisabledDefaultUntilAnOwnerInstallsOne) {
  CLog* fallback = GetLog();
  ASSERT_NE(fallback, nullptr);
  EXPECT_FALSE(fallback->IsEnabled());
  fallback->Enter(u"ignored %i", 1);  // harmless
  EXPECT_EQ(fallback->GetDepth(), 0);

  std::u16string path = platform::PlatformPath(vorbel::test::TempDir() / "main.log");
  CLog owned(path.c_str(), TRUE);
  {
    CScopedMainLog installed(&owned);
    EXPECT_EQ(GetLog(), &owned);
  }
  EXPECT_EQ(GetLog(), fallback);
}

TEST(MainLog, ALaterOwnerInstallsItsLogOnlyWhenNoneIsInstalled) {
  CLog library(nullptr);
  CLog settings(nullptr);
  {
    CScopedMainLog installed(&library);
    // A refused log must leave the installed one in place.
    EXPECT_FALSE(SetMainLogIfNone(&settings));
    EXPECT_EQ(GetLog(), &library);
  }
  EXPECT_TRUE(SetMainLogIfNone(&settings));
  EXPECT_EQ(GetLog(), &settings);
  // The main log outlives this test but `settings` does not, so it is taken out before its pointer
  // goes stale.
  SetMainLog(nullptr);
}

}  // namespace
