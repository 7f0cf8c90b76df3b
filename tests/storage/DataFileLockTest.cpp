// The data-file lock across real processes: a child program (children/
// LockChild.cpp) holds or tries the lock while this process does the other.
// Try counts are checked through the exact log lines, never through time.
#include "platform/base/Utf.h"
#include "platform/system/Event.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/DataProvider.h"
#include "tests/storage/ChildProcess.h"
#include "tests/storage/LogCapture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorbel::test::LinesFrom;
using vorbel::test::LogCapture;
using vorbel::test::PlatformPathOfHost;
using vorbel::test::ReadLogLines;

// The path has blanks as well as backslashes, so both replacements are needed to get from it to
// kLockName.
const std::u16string kPath = u"\\My Documents\\Work Files\\Work.vbd";
const std::u16string kLockName = u"_My_Documents_Work_Files_Work.vbd";
const std::u16string kNotAcquired = u"Lock NOT acquired, because another app has done so, releasing";
// A child process under the sanitizers on a loaded machine starts slowly.
constexpr std::chrono::milliseconds kChildDeadline{60000};

std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// A named event this process creates before the child that sets or waits for it starts.
class NamedEvent {
 public:
  // Manual reset, initially unset: once set, the event stays set, so it does not matter whether
  // the other process starts waiting before or after Set.
  explicit NamedEvent(const std::u16string& name) : m_event(CreateEvent(nullptr, TRUE, FALSE, name.c_str())) {}
  ~NamedEvent() { CloseHandle(m_event); }
  HANDLE Handle() const { return m_event; }
  void Set() { SetEvent(m_event); }

 private:
  HANDLE m_event;
};

// A child that holds the lock of kPath until told to let go (or is killed).
class Holder {
 public:
  explicit Holder(bool forever = false) : m_ready(u"holder.ready"), m_go(u"holder.go") {
    // Both events exist by now, since members are built before the constructor's body runs. The
    // last argument, "holder", is the part that the two event names share.
    m_info = StartChild(LOCK_CHILD_PATH,
                        std::u16string(forever ? u"hold-forever " : u"hold ") + Quoted(kPath) + u" holder");
    // The constructor does not return until the child reports the lock as taken. Without this
    // wait, a test's own try could come first and succeed.
    EXPECT_TRUE(vorbel::test::WaitForSignal("the holder to take the lock", m_ready.Handle(), kChildDeadline));
  }
  ~Holder() {
    // Release and Kill clear m_info, so a holder that was already ended is not waited for, nor its
    // handles closed, a second time.
    if (m_info.hProcess != nullptr) Release();
  }
  DWORD Release() {
    // The signal must come before the wait, since the child holds on until it sees the event.
    m_go.Set();
    DWORD code = FinishChild(m_info, 60000);
    m_info = {};
    return code;
  }
  void Kill() {
    // Ends the child without giving it a chance to release the lock itself. FinishChild then waits
    // for the real end of the process, so the lock can be tried straight after Kill returns.
    TerminateProcess(m_info.hProcess, 1);
    FinishChild(m_info, 60000);
    m_info = {};
  }

 private:
  NamedEvent m_ready;
  NamedEvent m_go;
  PROCESS_INFORMATION m_info = {};
};

size_t CountLines(const std::vector<std::u16string>& lines, const std::u16string& line) {
  size_t count = 0;
  for (const std::u16string& l : lines) count += l == line ? 1 : 0;
  return count;
}

// "Lock handle: 0x%.8x, err: <error> (hr: <hr>)".
bool IsHandleLine(const std::u16string& line, const char* error, const char* hr) {
  // The handle's value differs from run to run, so it is matched by its shape, eight lower-case
  // hex digits, while error and hr must match exactly. regex_match covers the whole line, so extra
  // text fails.
  std::regex pattern(std::string("Lock handle: 0x[0-9a-f]{8}, err: ") + error + " \\(hr: " + hr + "\\)");
  return std::regex_match(Narrow(line), pattern);
}

// The log file has a line saying a try found the lock taken.
bool HasBusyTry(const std::filesystem::path& log) { return CountLines(ReadLogLines(log), kNotAcquired) > 0; }

class DataFileLockTest : public ::testing::Test {
 protected:
  // A fatal check: without a working capture the test body is not run, as the tests draw their
  // conclusions from the log.
  void SetUp() override { ASSERT_TRUE(log_.Works()); }

  // Everything from the first entry into a CDataProvider method to the end of the log, so whatever
  // was logged earlier does not disturb the exact line counts.
  std::vector<std::u16string> LockLines() const { return LinesFrom(log_.Lines(), u"ENTER: CDataProvider::"); }

  LogCapture log_;
};

TEST_F(DataFileLockTest, ZeroTriesTakeNothing) {
  // A non-null start value shows that the call itself clears the out pointer, even when it makes
  // no try.
  HANDLE lock = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(1));
  EXPECT_FALSE(CDataProvider::TryAcquireLock(0, kPath.c_str(), &lock));
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(LockLines(), (std::vector<std::u16string>{
                             u"ENTER: CDataProvider::TryAcquireLock(0)",
                             u"Locking `\\My Documents\\Work Files\\Work.vbd'",
                             u"LEAVE: CDataProvider::TryAcquireLock() = 0",
                         }));
}

TEST_F(DataFileLockTest, MissingOutPointerTakesNothing) {
  // The "Locking" line is absent here, unlike with zero tries: the missing pointer is refused
  // before the path is looked at.
  EXPECT_FALSE(CDataProvider::TryAcquireLock(3, kPath.c_str(), nullptr));
  EXPECT_EQ(LockLines(), (std::vector<std::u16string>{
                             u"ENTER: CDataProvider::TryAcquireLock(3)",
                             u"LEAVE: CDataProvider::TryAcquireLock() = 0",
                         }));
}

TEST_F(DataFileLockTest, AnEmptyPathTakesNothing) {
  HANDLE lock = nullptr;
  EXPECT_FALSE(CDataProvider::TryAcquireLock(3, u"", &lock));
  EXPECT_FALSE(CDataProvider::TryAcquireLock(3, nullptr, &lock));
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(CountLines(LockLines(), u"LEAVE: CDataProvider::TryAcquireLock() = 0"), 2u);
  // No handle line means that no lock object was created for an empty or null path, although three
  // tries were allowed.
  EXPECT_EQ(LinesFrom(LockLines(), u"Lock handle:").size(), 0u);
}

TEST_F(DataFileLockTest, AFreeLockIsTakenAtTheFirstTry) {
  HANDLE lock = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(5, kPath.c_str(), &lock));
  EXPECT_NE(lock, nullptr);
  CDataProvider::ReleaseLock(lock);
  std::vector<std::u16string> lines = LockLines();
  // Five lines for taking the lock and four for releasing it. A second try would add lines, so the
  // count also proves that the first one succeeded.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], u"ENTER: CDataProvider::TryAcquireLock(5)");
  EXPECT_EQ(lines[1], u"Locking `\\My Documents\\Work Files\\Work.vbd'");
  EXPECT_TRUE(IsHandleLine(lines[2], "0", "0x00000000")) << Narrow(lines[2]);
  EXPECT_EQ(lines[3], u"Lock acquired, exiting");
  EXPECT_EQ(lines[4], u"LEAVE: CDataProvider::TryAcquireLock() = 1");
  EXPECT_EQ(lines[5], u"ENTER: CDataProvider::ReleaseLock()");
  char handle[32];
  // The log prints the low 32 bits of the handle, so the pointer is cut to the same width before
  // the texts are compared.
  std::snprintf(handle, sizeof(handle), "0x%.8x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(lock)));
  EXPECT_EQ(Narrow(lines[6]), std::string("Releasing lock ") + handle);
  EXPECT_EQ(lines[7], u"Lock released");
  EXPECT_EQ(lines[8], u"LEAVE: CDataProvider::ReleaseLock()");
}

TEST_F(DataFileLockTest, ReleasingNoLockWritesOnlyEntryAndExit) {
  CDataProvider::ReleaseLock(nullptr);
  EXPECT_EQ(LockLines(), (std::vector<std::u16string>{
                             u"ENTER: CDataProvider::ReleaseLock()",
                             u"LEAVE: CDataProvider::ReleaseLock()",
                         }));
}

TEST_F(DataFileLockTest, ALockHeldByAnotherProcessFailsEveryTry) {
  Holder holder;
  HANDLE lock = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(1));
  EXPECT_FALSE(CDataProvider::TryAcquireLock(3, kPath.c_str(), &lock));
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(holder.Release(), 0u);
  std::vector<std::u16string> lines = LockLines();
  // Two opening lines, two for each of the three tries and one closing line: 2 + 3 * 2 + 1 = 9.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], u"ENTER: CDataProvider::TryAcquireLock(3)");
  EXPECT_EQ(lines[1], u"Locking `\\My Documents\\Work Files\\Work.vbd'");
  for (size_t i = 2; i < 8; i += 2) {
    // 183 is ERROR_ALREADY_EXISTS, and 0x800700b7 is the same code as an HRESULT, 183 being 0xb7.
    // The try does get a handle, but to an object that someone else created, so it counts as
    // refused.
    EXPECT_TRUE(IsHandleLine(lines[i], "183", "0x800700b7")) << Narrow(lines[i]);
    EXPECT_EQ(lines[i + 1], kNotAcquired);
  }
  EXPECT_EQ(lines[8], u"LEAVE: CDataProvider::TryAcquireLock() = 0");
}

TEST_F(DataFileLockTest, AReleaseDuringTheWaitLetsTheNextTrySucceed) {
  Holder holder;
  HANDLE lock = nullptr;
  BOOL taken = FALSE;
  // The tries run on their own thread because the call blocks between them, and this thread has to
  // release the holder meanwhile.
  std::thread trier([&] { taken = CDataProvider::TryAcquireLock(60, kPath.c_str(), &lock); });
  // Releases the holder after a refusal has reached the log, not after a fixed time. Otherwise the
  // first try might already find the lock free and the test would prove nothing about waiting.
  EXPECT_TRUE(vorbel::test::WaitUntil("a try that found the lock taken", [&] { return HasBusyTry(log_.File()); },
                                      {.deadline = kChildDeadline, .every = std::chrono::milliseconds(100)}));
  EXPECT_EQ(holder.Release(), 0u);
  // The thread writes taken and lock, so neither may be read before it has ended.
  trier.join();
  ASSERT_TRUE(taken);
  EXPECT_NE(lock, nullptr);
  CDataProvider::ReleaseLock(lock);
  std::vector<std::u16string> lines = LinesFrom(LockLines(), u"ENTER: CDataProvider::TryAcquireLock");
  std::vector<std::u16string> tries = LinesFrom(lines, u"Lock handle:");
  size_t busy = CountLines(lines, kNotAcquired);
  EXPECT_GE(busy, 1u);
  // Each busy try is a handle line and a refusal; then the successful try.
  auto success = LinesFrom(lines, u"Lock acquired, exiting");
  ASSERT_GE(success.size(), 2u);
  EXPECT_EQ(success[1], u"LEAVE: CDataProvider::TryAcquireLock() = 1");
  // Both lists run to the end of the log, so their difference is the number of lines from the
  // first handle line up to "Lock acquired, exiting". With two refusals that is 2 * 2 + 1 = 5, the
  // last one being the handle line of the try that succeeded.
  EXPECT_EQ(tries.size() - success.size(), busy * 2 + 1);
}

TEST_F(DataFileLockTest, AKilledHolderFreesTheLock) {
  Holder holder(/*forever=*/true);
  HANDLE lock = nullptr;
  // Shows that the lock really is held before the kill; without it, the success below could mean
  // that it was never taken.
  EXPECT_FALSE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &lock));
  holder.Kill();
  // A single try is allowed, so the lock has to be free as soon as the process has ended.
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &lock));
  CDataProvider::ReleaseLock(lock);
}

TEST_F(DataFileLockTest, AnExitRequestedBeforehandMakesNoTry) {
  std::filesystem::path childLog = vorbel::test::TempDir() / "child.log";
  PROCESS_INFORMATION child =
      StartChild(LOCK_CHILD_PATH, u"try-exit-first " + Quoted(kPath) + u" 5 " + Quoted(PlatformPathOfHost(childLog)));
  EXPECT_EQ(FinishChild(child, 60000), 0u);  // not taken, though nobody holds it
  // The "Locking" line is there but no handle line follows: the exit request is looked at before
  // the first try, not just between tries.
  EXPECT_EQ(LinesFrom(ReadLogLines(childLog), u"ENTER: CDataProvider::"),
            (std::vector<std::u16string>{
                u"ENTER: CDataProvider::TryAcquireLock(5)",
                u"Locking `\\My Documents\\Work Files\\Work.vbd'",
                u"LEAVE: CDataProvider::TryAcquireLock() = 0",
            }));
}

TEST_F(DataFileLockTest, AnExitRequestStopsTheTries) {
  HANDLE lock = nullptr;
  // The roles are swapped here: the parent keeps the lock for the child's whole life, so the child
  // can end in no other way than by giving up.
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &lock));  // this process holds it
  NamedEvent stop(u"trier.stop");
  std::filesystem::path childLog = vorbel::test::TempDir() / "child.log";
  PROCESS_INFORMATION child = StartChild(LOCK_CHILD_PATH, u"try-exit-later " + Quoted(kPath) + u" 43200 " +
                                         Quoted(PlatformPathOfHost(childLog)) + u" trier");
  // Waits for a refusal in the child's own log, so the stop request arrives while the child is
  // between tries and not before it has started.
  EXPECT_TRUE(vorbel::test::WaitUntil("a try of the child that found the lock taken",
                                      [&] { return HasBusyTry(childLog); },
                                      {.deadline = kChildDeadline, .every = std::chrono::milliseconds(100)}));
  stop.Set();
  EXPECT_EQ(FinishChild(child, 60000), 0u);  // gave up long before 43200 tries
  CDataProvider::ReleaseLock(lock);
  std::vector<std::u16string> lines = LinesFrom(ReadLogLines(childLog), u"ENTER: CDataProvider::");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines.front(), u"ENTER: CDataProvider::TryAcquireLock(43200)");
  EXPECT_EQ(lines.back(), u"LEAVE: CDataProvider::TryAcquireLock() = 0");
  size_t busy = CountLines(lines, kNotAcquired);
  EXPECT_GE(busy, 1u);
  // Entry, "Locking" and exit make three lines, and each refused try adds two. One refusal gives
  // 5, the minimum asserted above.
  EXPECT_EQ(lines.size(), 3 + busy * 2);
}

TEST_F(DataFileLockTest, TheLockIsNotReentrantWithinAProcess) {
  HANDLE first = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &first));
  HANDLE second = nullptr;
  // Refused even on the thread that holds the lock. A try succeeds by creating the named object,
  // not by owning a mutex, which the same thread could take again.
  EXPECT_FALSE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &second));
  EXPECT_EQ(second, nullptr);
  CDataProvider::ReleaseLock(first);
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &second));
  CDataProvider::ReleaseLock(second);
}

TEST_F(DataFileLockTest, TheNameIsThePathWithBackslashesAndBlanksReplaced) {
  EXPECT_EQ(std::u16string(CDataProvider::GetLockName(u"\\My Documents\\Work.vbd")), u"_My_Documents_Work.vbd");
  // Hyphens and dots stay as they are, so a name without backslashes or blanks comes back
  // unchanged.
  EXPECT_EQ(std::u16string(CDataProvider::GetLockName(u"plain-name.vbd")), u"plain-name.vbd");

  HANDLE lock = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &lock));
  // Creating a mutex with the expected name shows that the lock uses this very name. CreateMutex
  // gives a valid handle in either case, so the last error tells the two apart and must be read
  // before another call changes it.
  HANDLE probe = CreateMutex(nullptr, FALSE, kLockName.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Closed at once, because an open handle keeps the named object alive even after the lock is
  // released.
  CloseHandle(probe);
  // Case is kept, so another spelling of the path is another lock.
  HANDLE other = nullptr;
  EXPECT_TRUE(CDataProvider::TryAcquireLock(1, u"\\my documents\\work files\\work.vbd", &other));
  CDataProvider::ReleaseLock(other);
  CDataProvider::ReleaseLock(lock);
}

TEST_F(DataFileLockTest, TheLockObjectLivesInTheUsersRunFolder) {
  std::filesystem::path run = vorbel::test::HomeDir() / "run";
  // Counts the folder's entries. A folder that does not exist yet counts as 0, as it may be
  // created with the first lock.
  auto count = [&run] {
    std::error_code error;
    auto entries = std::filesystem::directory_iterator(run, error);
    return error ? 0 : std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
  };
  auto before = count();
  HANDLE lock = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, kPath.c_str(), &lock));
  struct stat info = {};
  ASSERT_EQ(::stat(run.c_str(), &info), 0);
  // Masks out the file type and compares the permission bits: full access for the owner, none for
  // group and others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Compared with the count taken before, so objects already in the folder do not matter: one held
  // lock adds exactly one entry.
  EXPECT_EQ(count(), before + 1);
  CDataProvider::ReleaseLock(lock);
}

}  // namespace
