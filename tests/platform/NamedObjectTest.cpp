// Named mutexes and events across handles and processes.
#include "platform/system/Event.h"
#include "platform/system/Mutex.h"
#include "platform/system/NamedObjectFile.h"
#include "platform/system/Thread.h"
#include "tests/platform/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using vorbel::test::FinishChild;
using vorbel::test::RunChild;
using vorbel::test::StartChild;

// CreateMutex(name) and its last error; the handle goes to *handle.
DWORD CreateNamedMutex(const std::u16string& name, HANDLE* handle) {
  SetLastError(12345);
  *handle = CreateMutex(nullptr, FALSE, name.c_str());
  EXPECT_NE(*handle, nullptr);
  return GetLastError();
}

// Waits for the child's "<name>.ready" event.
void WaitUntilReady(const std::u16string& name) {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, (name + u".ready").c_str());
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  CloseHandle(ready);
}

TEST(NamedObjectTest, MutexExistsWhileAnyHandleInThisProcessIsOpen) {
  HANDLE first;
  HANDLE second;
  HANDLE third;
  EXPECT_EQ(CreateNamedMutex(u"VBQSYNC_MUTEX", &first), ERROR_SUCCESS);
  EXPECT_EQ(CreateNamedMutex(u"VBQSYNC_MUTEX", &second), ERROR_ALREADY_EXISTS);  // same process counts too
  CloseHandle(first);
  EXPECT_EQ(CreateNamedMutex(u"VBQSYNC_MUTEX", &third), ERROR_ALREADY_EXISTS);  // the second still holds it
  CloseHandle(second);
  CloseHandle(third);
  EXPECT_EQ(CreateNamedMutex(u"VBQSYNC_MUTEX", &first), ERROR_SUCCESS);  // the name went with its last handle
  CloseHandle(first);
  // Names are case-sensitive.
  EXPECT_EQ(CreateNamedMutex(u"vbqsync_mutex", &first), ERROR_SUCCESS);
  EXPECT_EQ(CreateNamedMutex(u"VBQSYNC_MUTEX", &second), ERROR_SUCCESS);
  CloseHandle(first);
  CloseHandle(second);
}

TEST(NamedObjectTest, MutexExistenceSeenByAnotherProcess) {
  // The child tests the name while we hold it, and after we closed it.
  HANDLE mine;
  ASSERT_EQ(CreateNamedMutex(u"/home/ann/vorbel", &mine), ERROR_SUCCESS);
  EXPECT_EQ(RunChild(u"create-mutex /home/ann/vorbel"), ERROR_ALREADY_EXISTS);
  CloseHandle(mine);
  EXPECT_EQ(RunChild(u"create-mutex /home/ann/vorbel"), ERROR_SUCCESS);
}

TEST(NamedObjectTest, MutexHeldByAnotherProcessUntilItClosesOrDies) {
  const std::u16string name = u"data-file-lock";
  // Held by a child that closes its handle when told to.
  PROCESS_INFORMATION holder = StartChild(u"hold-mutex " + name);
  WaitUntilReady(name);
  HANDLE probe;
  EXPECT_EQ(CreateNamedMutex(name, &probe), ERROR_ALREADY_EXISTS);
  CloseHandle(probe);
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, (name + u".go").c_str());
  SetEvent(go);
  EXPECT_EQ(FinishChild(holder), WAIT_OBJECT_0);
  CloseHandle(go);
  EXPECT_EQ(CreateNamedMutex(name, &probe), ERROR_SUCCESS);
  CloseHandle(probe);

  // Held by a child that gets killed: the kernel drops its hold.
  holder = StartChild(u"hold-mutex " + name);
  WaitUntilReady(name);
  EXPECT_EQ(CreateNamedMutex(name, &probe), ERROR_ALREADY_EXISTS);
  CloseHandle(probe);
  TerminateProcess(holder.hProcess, 1);
  FinishChild(holder);
  EXPECT_EQ(CreateNamedMutex(name, &probe), ERROR_SUCCESS);
  CloseHandle(probe);
}

TEST(NamedObjectTest, OwnershipAcrossProcessesAndAbandonment) {
  const std::u16string name = u"12345678_log_mutex";
  PROCESS_INFORMATION owner = StartChild(u"own-mutex " + name);
  WaitUntilReady(name);
  HANDLE mutex;
  EXPECT_EQ(CreateNamedMutex(name, &mutex), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_TIMEOUT);  // existence is not ownership
  TerminateProcess(owner.hProcess, 1);
  FinishChild(owner);
  EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_ABANDONED);  // we own it now
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // released cleanly: no longer abandoned
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(NamedObjectTest, MutexCanBeOwnedByCodeThatRunsAsTheProcessExits) {
  // Static destructors and the unload of libraries run after the main
  // thread's thread_local objects are gone; they still own and release.
  const std::filesystem::path answer = vorbel::test::TempDir() / "at-exit.txt";
  EXPECT_EQ(RunChild(u"mutex-at-exit " + platform::Utf8ToUtf16(answer.string())), 0u);
  std::ifstream in(answer);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "0 1");  // WAIT_OBJECT_0, released
}

TEST(NamedObjectTest, NamedMutexOwnershipIsSharedByHandlesOfOneProcess) {
  HANDLE a = CreateMutex(nullptr, TRUE, u"shared-owner");
  HANDLE b = CreateMutex(nullptr, FALSE, u"shared-owner");
  // The owning thread takes it again through the other handle (recursion).
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  DWORD other_thread_result = 0;
  struct Args {
    HANDLE mutex;
    DWORD* result;
  } args{b, &other_thread_result};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        *a->result = WaitForSingleObject(a->mutex, 20);
        return 0;
      },
      &args, 0, nullptr);
  EXPECT_TRUE(vorbel::test::WaitForSignal("the other thread's try", thread));
  CloseHandle(thread);
  EXPECT_EQ(other_thread_result, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(ReleaseMutex(b));
  EXPECT_FALSE(ReleaseMutex(a));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(NamedObjectTest, NamedEventSetInOneProcessWakesAWaiterInAnother) {
  const std::u16string name = u"VBQREMNOTIFY";
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Child waits, we set once its wait is in progress.
  HANDLE waiting = CreateEvent(nullptr, TRUE, FALSE, (name + u".waiting").c_str());
  PROCESS_INFORMATION waiter = StartChild(u"wait-event VBQREMNOTIFY 60000");
  EXPECT_TRUE(vorbel::test::WaitForSignal("the child's wait", waiting));
  CloseHandle(waiting);
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(FinishChild(waiter), WAIT_OBJECT_0);
  // The child took the auto-reset event: it is clear again.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  // Child sets, we wait.
  PROCESS_INFORMATION setter = StartChild(u"set-event VBQREMNOTIFY");
  EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(FinishChild(setter), 0u);
  CloseHandle(event);
  // A waiter that nobody signals times out.
  EXPECT_EQ(RunChild(u"wait-event VBQREMNOTIFY 30"), WAIT_TIMEOUT);
}

TEST(NamedObjectTest, ExistingEventKeepsItsKindAndState) {
  HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, u"kind");
  HANDLE again = CreateEvent(nullptr, FALSE, FALSE, u"kind");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);  // still manual reset: stays set
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
  CloseHandle(manual);
  CloseHandle(again);
  // Mutexes and events do not share names.
  HANDLE mutex = CreateMutex(nullptr, FALSE, u"kind");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(mutex);
}

TEST(NamedObjectTest, ObjectFilesAreSafePrivateAndGoWithTheirLastHandle) {
  struct NameCase {
    std::u16string name;
    std::string file;
  };
  const NameCase cases[] = {
      {u"VBQSYNC_MUTEX", "mutex.VBQSYNC_MUTEX"},
      {u"/home/ann/vorbel", "mutex.%2Fhome%2Fann%2Fvorbel"},
      {u"..", "mutex.%2E%2E"},
      {u"a b\u00e9", "mutex.a%20b%C3%A9"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(platform::NamedObjectFile::SafeFileName("mutex", c.name), c.file);
  std::string long_name = platform::NamedObjectFile::SafeFileName("mutex", std::u16string(300, u'/'));
  std::string other = platform::NamedObjectFile::SafeFileName("mutex", std::u16string(299, u'/') + u"x");
  EXPECT_LE(long_name.size(), 255u);
  EXPECT_NE(long_name, other);

  std::filesystem::path run = vorbel::test::HomeDir() / "run";
  HANDLE mutex = CreateMutex(nullptr, FALSE, u"/home/ann/vorbel");
  std::filesystem::path file = run / "mutex.%2Fhome%2Fann%2Fvorbel";
  struct stat st;
  ASSERT_EQ(::stat(run.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CloseHandle(mutex);
  EXPECT_FALSE(std::filesystem::exists(file));

  // A link planted in run/ is never followed.
  std::filesystem::path target = vorbel::test::TempDir() / "target";
  std::filesystem::create_symlink(target, run / "mutex.planted");
  SetLastError(0);
  EXPECT_EQ(CreateMutex(nullptr, FALSE, u"planted"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(std::filesystem::exists(target));

  SetLastError(0);
  EXPECT_EQ(CreateMutex(nullptr, FALSE, std::u16string(261, u'x').c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
