/*
 * Tests process creation, exit codes, command lines and argument quoting, mostly by running a
 * small helper program. The first word of the helper's command line selects what it does, such as
 * exiting with a hexadecimal code or sleeping. RunChild gives the exit code directly, while
 * StartChild hands back open process information that the test passes to FinishChild when it is
 * done. The quoting tests at the end run no child at all.
 */
#include "platform/system/Process.h"

#include "platform/base/Utf.h"
#include "platform/system/Thread.h"
#include "tests/platform/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using vorbel::test::FinishChild;
using vorbel::test::RunChild;
using vorbel::test::StartChild;

struct ExitCase {
  const char16_t* command_line;
  DWORD expected;
};

TEST(ProcessTest, ChildExitCodeKeepsAll32Bits) {
  // The low bytes of 80004005 and 00140001 are 05 and 01, so a status cut to 8 bits would not
  // match. The crash row expects the platform's access violation code.
  const ExitCase cases[] = {
      {u"exit 80004005", 0x80004005},    // ExitProcess with a failure HRESULT
      {u"exit 00140001", 0x00140001},    // a success code above 8 bits
      {u"return 80004005", 0x80004005},  // normal return from main, reported
      {u"return 00140001", 0x00140001},
      {u"exit 0", 0},
      {u"plain 7", 7},  // a program that reports nothing keeps its 8-bit status
      {u"crash", 0xC0000005},
  };
  for (const ExitCase& c : cases) {
    // The label takes the first five characters; the shortest row, "crash", has exactly that many.
    EXPECT_EQ(RunChild(c.command_line), c.expected) << std::string(c.command_line, c.command_line + 5);
  }
}

TEST(ProcessTest, RunningChildIsStillActiveUntilTerminated) {
  PROCESS_INFORMATION info = StartChild(u"sleep");
  EXPECT_NE(info.dwProcessId, 0u);
  // A short wait that times out shows that the child is really running, so the STILL_ACTIVE
  // results below are not read from a finished process.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  ASSERT_TRUE(GetExitCodeThread(info.hThread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  // The code is wider than 8 bits, so the last check also shows that a terminated process keeps
  // the full value.
  ASSERT_TRUE(TerminateProcess(info.hProcess, 0x80070001));
  // The main thread's handle ends with the process.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(FinishChild(info), 0x80070001u);
}

TEST(ProcessTest, ModuleFileNameOfAnotherProcess) {
  PROCESS_INFORMATION info = StartChild(u"sleep");
  TCHAR path[260];
  // The child sleeps so that its id still belongs to a live process during the query. The returned
  // length sets the end of the string.
  DWORD length = platform::GetProcessModuleFileName(info.dwProcessId, path, 260);
  EXPECT_EQ(std::u16string(path, length), vorbel::test::PlatformPathOf(KERNEL_CHILD_PATH));
  TerminateProcess(info.hProcess, 1);
  FinishChild(info);
  // This id is expected to belong to no process, and a length of 0 reports the failure.
  EXPECT_EQ(platform::GetProcessModuleFileName(0x7FFFFFF0, path, 260), 0u);
}

TEST(ProcessTest, ChildGetsTheCommandLineExactly) {
  std::string file = (vorbel::test::TempDir() / "line.txt").string();
  // The two spaces and the quotes are deliberate: a line that was split into arguments and joined
  // again would lose them. The child writes what it received into the file.
  std::u16string host_line = u"command-line " + platform::Utf8ToUtf16(file) + u"  \"\\My Documents\\a b.vbd\"";
  EXPECT_EQ(RunChild(host_line), 0u);
  // Binary mode keeps the bytes as written, so the comparison is exact.
  std::ifstream in(file, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, platform::Utf16ToUtf8(host_line));
}

TEST(ProcessTest, MissingProgramIsFileNotFound) {
  PROCESS_INFORMATION info = {};
  // CreateProcess takes a writable command line, so it gets a string's own buffer and not a
  // literal.
  std::u16string line = u"x";
  EXPECT_FALSE(CreateProcess(u"\\no\\such\\VBQUtil.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ProcessTest, ExeEndingFindsTheHostProgram) {
  // The child is "kernel_child"; the platform names it "Kernel_Child.exe".
  std::u16string path = vorbel::test::PlatformPathOf(KERNEL_CHILD_PATH);
  size_t slash = path.rfind(u'\\');
  // Only the file name is replaced; the folder up to the last backslash stays. The new name
  // differs from the host's in letter case as well as in its ending.
  std::u16string application = path.substr(0, slash) + u"\\Kernel_Child.exe";
  std::u16string line = u"exit 1234";
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(CreateProcess(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &info));
  // The helper reads its digits as hexadecimal, so "1234" comes back as 0x1234.
  EXPECT_EQ(FinishChild(info), 0x1234u);
}

TEST(ProcessTest, CurrentProcessPseudoHandleNeverSignals) {
  // The pseudo handle has the same value as INVALID_HANDLE_VALUE, so functions that take a process
  // handle must recognise it before rejecting that value as invalid.
  EXPECT_EQ(GetCurrentProcess(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

struct SplitCase {
  const char16_t* line;
  std::vector<std::u16string> arguments;
};

TEST(ProcessTest, SplitCommandLineFollowsThePlatformQuoting) {
  // Quotes in the middle of a word do not end it: x"y z"w is the single argument "xy zw". An empty
  // line gives no arguments, not one empty argument.
  const SplitCase cases[] = {
      {u"", {}},
      {u"  a  b\t c ", {u"a", u"b", u"c"}},
      {u"apply \"\\My Documents\\Work.vbd\"", {u"apply", u"\\My Documents\\Work.vbd"}},
      {u"a\\\\b \\c", {u"a\\\\b", u"\\c"}},       // backslashes not before a quote are literal
      {u"\"a\\\"b\"", {u"a\"b"}},                 // \" is a literal quote
      {u"\"a\\\\\" b", {u"a\\", u"b"}},           // \\" is one backslash and the quote ends
      {u"\"a \"\"b\" c", {u"a \"b", u"c"}},       // "" inside quotes is one quote
      {u"x\"y z\"w", {u"xy zw"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.arguments) << std::string(c.line, c.line + 3);
  }
}

TEST(ProcessTest, QuoteArgumentRoundTrips) {
  // The hard inputs are the empty argument, which would vanish without quotes, and those ending in
  // backslashes, which would swallow a closing quote unless doubled.
  for (std::u16string argument : {u"plain", u"", u"with space", u"\\My Documents\\", u"q\"uote", u"a\\\"b\\\\"}) {
    auto back = platform::SplitCommandLine(platform::QuoteArgument(argument));
    // The count is checked first because a wrongly quoted space would give two arguments, and an
    // empty result would make back[0] invalid.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], argument);
  }
}

}  // namespace
