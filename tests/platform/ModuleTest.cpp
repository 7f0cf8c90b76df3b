/*
 * Checks how modules are loaded, found by name, searched for functions and released, using a real
 * test library, the running executable and a library whose functions are registered from code. The
 * tests compare handles to show that different spellings of a name reach one module, and read the
 * last error after each failed load or lookup. Paths come back through one helper, so each
 * comparison is between whole strings. Loads and frees must stay paired in the first test, since
 * its final checks depend on the count reaching zero.
 */
#include "platform/system/Module.h"

#include "platform/rc/ImageBase.h"
#include "platform/system/Process.h"
#include "tests/platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorbel::test::PlatformPathOf;

// Without a backslash rfind gives npos, and substr then returns the whole path unchanged.
std::u16string Folder(const std::u16string& path) { return path.substr(0, path.rfind(u'\\')); }

std::u16string FileName(HMODULE module) {
  TCHAR buffer[1024];
  DWORD length = GetModuleFileName(module, buffer, 1024);
  return std::u16string(buffer, length);
}

TEST(ModuleTest, LoadsALibraryByPathOrPlatformNameAndFindsItsFunctions) {
  const std::u16string path = PlatformPathOf(KERNEL_TESTLIB_PATH);
  HMODULE module = LoadLibrary(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(FileName(module), path);

  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, "KernelTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, u"KernelTestAdd")), reinterpret_cast<void*>(add));
  // Cleared first so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // The platform's name of the same library, in its folder, gives the same module.
  std::u16string dll = Folder(path) + u"\\KernelTestLib.dll";
  EXPECT_EQ(LoadLibrary(dll.c_str()), module);
  EXPECT_EQ(GetModuleHandle(u"kerneltestlib.DLL"), module);

  // The two LoadLibrary calls each took a reference, while GetModuleHandle took none. The first
  // free leaves the module loaded, the second unloads it, and a third has nothing to release.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandle(u"KernelTestLib.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(module));
}

TEST(ModuleTest, MissingLibraryIsModNotFound) {
  SetLastError(0);
  EXPECT_EQ(LoadLibrary(u"\\no\\such\\VBQNewMenu.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibrary(u"VBQNoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The code is 126, or 0x7E; the macro adds the failure bit and the Win32 facility, 0x80070000,
  // giving 0x8007007E.
  EXPECT_EQ(HRESULT_FROM_WIN32(GetLastError()), (HRESULT)0x8007007E);
}

TEST(ModuleTest, ExecutableModule) {
  HMODULE self = GetModuleHandle(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self, platform::rc::ExecutableModule());
  TCHAR exe[1024];
  DWORD length = platform::GetProcessModuleFileName(GetCurrentProcessId(), exe, 1024);
  EXPECT_EQ(FileName(nullptr), std::u16string(exe, length));
  EXPECT_EQ(FileName(self), std::u16string(exe, length));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(self, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // A short buffer: cut, terminated, answer = size, ERROR_INSUFFICIENT_BUFFER.
  TCHAR small[5];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileName(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Five slots hold four characters and the terminator, hence the comparison with the first four
  // of the full path.
  EXPECT_EQ(std::u16string(small), std::u16string(exe, 4));
}

INT_PTR TestActivateService() { return 0x1234; }
using ActivateServiceFunction = INT_PTR (*)();

TEST(ModuleTest, PlatformLibraryNamesResolveToPlatformFunctions) {
  HMODULE coredll = LoadLibrary(u"coredll.dll");
  ASSERT_NE(coredll, nullptr);
  EXPECT_EQ(LoadLibrary(u"COREDLL.DLL"), coredll);
  EXPECT_EQ(GetModuleHandle(u"coredll.dll"), coredll);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(coredll, "NotRegisteredHere"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // Registered after the library was loaded: the handle obtained earlier must find the new
  // function too.
  platform::RegisterBuiltinLibrary(u"coredll.dll", {{"ActivateService", platform::AsFarProc(&TestActivateService)}});
  FARPROC activate = GetProcAddress(coredll, u"ActivateService");
  ASSERT_NE(activate, nullptr);
  // FARPROC has to be cast back to the function's real signature before the call; the distinctive
  // result proves which function was reached.
  EXPECT_EQ(reinterpret_cast<ActivateServiceFunction>(activate)(), 0x1234);
  EXPECT_EQ(FileName(coredll), u"\\Windows\\coredll.dll");
  EXPECT_TRUE(FreeLibrary(coredll));
}

}  // namespace
