// The services manager: the host's request checks in-process, and the
// calls of "coredll.dll" against the real services host program running the
// reminder service stand-in from the install folder.
#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/services/ServicesHost.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The Win32 error number, typed DWORD so that it compares with GetLastError() without a cast.
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;

// The size is in bytes and counts the closing null: "VBQ" takes (3 + 1) * 2 = 8. A failed
// assertion here ends only this helper, and the calling test goes on.
void WriteText(HKEY key, LPCTSTR name, const std::u16string& text) {
  const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size), ERROR_SUCCESS);
}

void WriteDword(HKEY key, LPCTSTR name, DWORD value) {
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
}

// The reminder stand-in registered as "VBQRem", the build folder as the install folder.
void RegisterReminderService() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, nullptr, 0, 0,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The build's path is turned into the platform's form before it is stored.
  WriteText(key, u"InstallDir", platform::PlatformPath(SERVICES_INSTALL_DIR));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  WriteText(key, u"Dll", u"VBQRemindSvc.dll");
  // Prefix and index together make the name the service is later found by, "VBQ0:".
  WriteText(key, u"Prefix", u"VBQ");
  WriteDword(key, u"Index", 0);
  WriteDword(key, u"Keep", 1);
  RegCloseKey(key);
}

// Ends the services host that ActivateService started, and waits for its
// window to go.
void CloseHost() {
  // With no host running there is nothing to close, so this can be called whether or not a start
  // succeeded.
  HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host == nullptr) return;
  // Posting only asks the host to close. The wait that follows keeps its window from being found
  // by a later test that expects none.
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vorbel::test::WaitUntil("the services host closed",
                                      [] { return FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr) == nullptr; }));
}

// Hands the host a zero-filled block of the given size directly, with no window or second process
// between. What comes back is the host's answer, in which a failure carries its error code.
LRESULT Request(CServicesHost& host, ULONG_PTR code, size_t size) {
  std::vector<BYTE> block(size, 0);
  COPYDATASTRUCT data = {code, static_cast<DWORD>(size), block.data()};
  return host.HandleRequest(&data);
}

TEST(ServicesHostTest, RequestsOfTheWrongSizeOrKindAreRefused) {
  CServicesHost host;
  struct Case {
    ULONG_PTR code;
    size_t size;
    DWORD error;
  };
  // The size has to match exactly, so both a shorter and a longer block are refused. The blocks
  // hold zeros in every case: a wrong size is reported as such, and only a right one gets as far
  // as its contents being judged.
  const Case cases[] = {
      {platform::SERVICES_ACTIVATE, platform::SERVICES_ACTIVATE_SIZE - 1, ERROR_INVALID_DATA},
      {platform::SERVICES_ACTIVATE, platform::SERVICES_ACTIVATE_SIZE + 2, ERROR_INVALID_DATA},
      {platform::SERVICES_GET_HANDLE, 2, ERROR_INVALID_DATA},
      {platform::SERVICES_DEREGISTER, 8, ERROR_INVALID_DATA},
      {77, 4, ERROR_INVALID_FUNCTION},
      // Right sizes, but empty names and an unknown handle.
      {platform::SERVICES_ACTIVATE, platform::SERVICES_ACTIVATE_SIZE, ERROR_INVALID_NAME},
      {platform::SERVICES_GET_HANDLE, platform::SERVICES_GET_HANDLE_SIZE, ERROR_SERVICE_DOES_NOT_EXIST},
      {platform::SERVICES_DEREGISTER, platform::SERVICES_DEREGISTER_SIZE, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " / " + std::to_string(c.size));
    EXPECT_EQ(Request(host, c.code, c.size), platform::ServicesFailure(c.error));
  }
  // A missing request is answered with an error of its own rather than read.
  EXPECT_EQ(host.HandleRequest(nullptr), platform::ServicesFailure(ERROR_INVALID_PARAMETER));
}

TEST(ServicesHostTest, ActivationNeedsARegisteredServiceWithAPlainLibraryName) {
  RegisterReminderService();
  CServicesHost host;
  EXPECT_EQ(host.Activate(u"Nothing", 0), platform::ServicesFailure(ERROR_SERVICE_DOES_NOT_EXIST));
  // A name with a path in it is refused as a bad name, not reported as a service that does not
  // exist.
  EXPECT_EQ(host.Activate(u"..\\VBQRem", 0), platform::ServicesFailure(ERROR_INVALID_NAME));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, 0, &key), ERROR_SUCCESS);
  // From here one value at a time is made bad and put right again before the next, so each refusal
  // can come only from the value under test.
  WriteText(key, u"Dll", u"sub\\VBQRemindSvc.dll");
  EXPECT_EQ(host.Activate(u"VBQRem", 0), platform::ServicesFailure(ERROR_INVALID_NAME));
  WriteText(key, u"Dll", u"VBQRemindSvc.dll");
  WriteText(key, u"Prefix", u"V_Q");
  EXPECT_EQ(host.Activate(u"VBQRem", 0), platform::ServicesFailure(ERROR_INVALID_NAME));
  WriteText(key, u"Prefix", u"VBQ");
  // The index is the last value spoiled and stays so; RegisterReminderService writes it anew for a
  // test that needs it.
  WriteDword(key, u"Index", 10);
  EXPECT_EQ(host.Activate(u"VBQRem", 0), platform::ServicesFailure(ERROR_INVALID_NAME));
  RegCloseKey(key);
}

TEST(ServicesHostTest, CoreLibraryCallsRunTheServiceInTheHostProgram) {
  RegisterReminderService();
  // Done before the library is loaded and its service calls are looked up by name.
  platform::RegisterServicesManager();
  // On every way out: the library let go, and the host the calls started ended.
  struct Started {
    HMODULE core = LoadLibrary(u"coredll.dll");
    // A destructor also runs when a failed ASSERT_ leaves the test early, so a started host does
    // not outlive the test.
    ~Started() {
      if (core != nullptr) FreeLibrary(core);
      CloseHost();
    }
  } started;
  HMODULE core = started.core;
  ASSERT_NE(core, nullptr);
  // The cast is not checked against the library, so these signatures must be kept the same as
  // those of the functions behind the names.
  auto activate = reinterpret_cast<HANDLE (*)(LPCWSTR, DWORD)>(GetProcAddress(core, "ActivateService"));
  auto getHandle = reinterpret_cast<HANDLE (*)(LPCWSTR, LPWSTR, DWORD*)>(GetProcAddress(core, "GetServiceHandle"));
  auto deregister = reinterpret_cast<BOOL (*)(HANDLE)>(GetProcAddress(core, "DeregisterService"));
  ASSERT_TRUE(activate && getHandle && deregister);

  HANDLE service = activate(u"VBQRem", 0);
  ASSERT_NE(service, nullptr) << GetLastError();
  // Looked for at once, without waiting: the service's window has to be up by the time the
  // activation returns.
  HWND window = FindWindow(u"VBQRem_Notify_Class", nullptr);
  ASSERT_NE(window, nullptr);
  DWORD hostProcess = 0;
  GetWindowThreadProcessId(window, &hostProcess);
  // The window's owner tells where the service runs, and it must be a process other than the
  // test's.
  EXPECT_NE(hostProcess, GetCurrentProcessId());

  // A second activation fails instead of handing out the handle again, and the first handle stays
  // good, as the lookup below shows.
  EXPECT_EQ(activate(u"VBQRem", 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  TCHAR buffer[MAX_PATH] = {u'x'};
  DWORD size = MAX_PATH;
  // The name matches whatever its case, and the lookup gives the very handle the activation
  // returned. Index 1 was never registered, so "VBQ1:" finds nothing.
  EXPECT_EQ(getHandle(u"vbq0:", buffer, &size), service);
  EXPECT_EQ(getHandle(u"VBQ1:", buffer, &size), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

  EXPECT_TRUE(deregister(service));
  // As with the start, no waiting: the window must be gone when the call returns.
  EXPECT_EQ(FindWindow(u"VBQRem_Notify_Class", nullptr), nullptr);
  // The handle is spent after the first call, and using it again is an error rather than a second
  // success.
  EXPECT_FALSE(deregister(service));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The service's key is made without values and this test writes no InstallDir. The call must then
// fail with a missing path, and the last check makes sure that no host was left running by the
// attempt.
TEST(ServicesHostTest, WithoutAnInstallFolderNothingStarts) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ActivateService(u"VBQRem", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr), nullptr);
}

}  // namespace
