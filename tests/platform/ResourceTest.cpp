#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/rc/ImageBase.h"
#include "platform/rc/ResourceRegistry.h"
#include "platform/rc/Resources.h"
#include "tests/fixtures/platform/test_strings.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

std::u16string Load(HINSTANCE module, UINT id, int max = 512) {
  std::u16string buffer(max, u'#');
  int n = LoadString(module, id, buffer.data(), max);
  EXPECT_EQ(buffer[n], u'\0') << id;
  return buffer.substr(0, n);
}

const HINSTANCE kOtherModule = reinterpret_cast<HINSTANCE>(0x7e5700000000);

}  // namespace

TEST(Resource, StringTableTextsAsWritten) {
  struct Case {
    UINT id;
    std::u16string expected;
  } cases[] = {
      {IDS_GREETING, u"Hello, world"},
      {IDS_WEEK, u" week"},  // leading blanks are part of the text
      {IDS_DAY, u" day"},    // id given as an expression in the header
      {65002, u"Plain number id"},
      {65027, u"Hexadecimal id"},
      {IDS_RUSSIAN, u"Задача выполнена"},
      {IDS_GERMAN, u"Größe ändern: Übersicht"},
      {IDS_ESCAPES, std::u16string(u"Tab\there\nline two \\ backäA\0end", 30)},
      {IDS_QUOTES, u"Say \"hi\" and \"bye\""},
      {IDS_FORMAT, u"%s of %i items"},
      {IDS_SURROGATES, u"Note \U0001F5D2 done"},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(nullptr, c.id), c.expected) << c.id;
}

TEST(Resource, NullModuleIsTheExecutable) {
  HINSTANCE executable = platform::rc::ExecutableModule();
  ASSERT_NE(executable, nullptr);
  // Code of this test program lies in the executable's image.
  EXPECT_EQ(platform::rc::ModuleOfAddress(reinterpret_cast<const void*>(&Load)), executable);
  EXPECT_EQ(Load(executable, IDS_GREETING), u"Hello, world");
}

TEST(Resource, TruncatesToBufferAndCountsUnitsCopied) {
  struct Case {
    int max;
    std::u16string expected;
  } cases[] = {
      {1, u""}, {2, u"0"}, {5, u"0123"}, {20, u"0123456789abcdefghi"}, {21, u"0123456789abcdefghij"},
      {100, u"0123456789abcdefghij"},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(nullptr, IDS_LONG, c.max), c.expected) << c.max;
  // A surrogate pair is cut like any other two units.
  EXPECT_EQ(Load(nullptr, IDS_SURROGATES, 7), u"Note \xD83D");
}

TEST(Resource, MissingStringReturnsZeroWithError) {
  char16_t buffer[16] = u"untouched";
  SetLastError(0);
  EXPECT_EQ(LoadString(nullptr, IDS_MISSING, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(buffer[0], u'\0');

  SetLastError(0);
  EXPECT_EQ(LoadString(kOtherModule, IDS_GREETING, buffer, 16), 0);  // a module without resources
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(Resource, EmptyTextLoadsAsEmpty) {
  char16_t buffer[4] = u"abc";
  EXPECT_EQ(LoadString(nullptr, IDS_EMPTY, buffer, 4), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(Resource, ZeroMaxHandsOutTheTextInPlace) {
  LPCTSTR text = nullptr;
  int n = LoadString(nullptr, IDS_LONG, reinterpret_cast<LPTSTR>(&text), 0);
  ASSERT_EQ(n, 20);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, n), u"0123456789abcdefghij");
  // The length is the whole text, embedded NULs included.
  EXPECT_EQ(LoadString(nullptr, IDS_ESCAPES, reinterpret_cast<LPTSTR>(&text), 0), 30);
}

TEST(Resource, BadArgumentsFail) {
  char16_t buffer[8];
  SetLastError(0);
  EXPECT_EQ(LoadString(nullptr, IDS_GREETING, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(LoadString(nullptr, IDS_GREETING, buffer, -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Resource, EachModuleHasItsOwnTables) {
  static const platform::rc::StringResource strings[] = {
      {IDS_GREETING, 5, u"Hallo"},
      {65300, 4, u"Only"},
  };
  static const platform::rc::ResourceScript script{"other.rc", strings, 2};
  {
    platform::rc::ScriptRegistration registration(kOtherModule, &script);
    EXPECT_EQ(Load(kOtherModule, IDS_GREETING), u"Hallo");
    EXPECT_EQ(Load(kOtherModule, 65300), u"Only");
    EXPECT_EQ(Load(nullptr, IDS_GREETING), u"Hello, world");
    EXPECT_EQ(Load(nullptr, 65300), u"");
  }
  // Unloading the image takes its tables away.
  EXPECT_EQ(Load(kOtherModule, IDS_GREETING), u"");
}

TEST(Resource, CurrentResourceModuleDefaultsToTheExecutable) {
  EXPECT_EQ(AfxGetResourceHandle(), platform::rc::ExecutableModule());
  AfxSetResourceHandle(kOtherModule);
  EXPECT_EQ(AfxGetResourceHandle(), kOtherModule);
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), platform::rc::ExecutableModule());
}

TEST(Resource, CStringLoadsFromTheCurrentResourceModule) {
  CString text(u"old");
  EXPECT_TRUE(text.LoadString(IDS_RUSSIAN));
  EXPECT_EQ(text.str(), u"Задача выполнена");

  static const platform::rc::StringResource strings[] = {{IDS_RUSSIAN, 8, u"Erledigt"}};
  static const platform::rc::ResourceScript script{"de.rc", strings, 1};
  platform::rc::ScriptRegistration registration(kOtherModule, &script);
  AfxSetResourceHandle(kOtherModule);
  EXPECT_TRUE(text.LoadString(IDS_RUSSIAN));
  EXPECT_EQ(text.str(), u"Erledigt");
  EXPECT_FALSE(text.LoadString(IDS_GREETING));
  EXPECT_TRUE(text.IsEmpty());
  AfxSetResourceHandle(nullptr);

  EXPECT_FALSE(text.LoadString(IDS_EMPTY));
  EXPECT_TRUE(text.LoadString(IDS_ESCAPES));
  EXPECT_EQ(text.GetLength(), 30);
}

TEST(Resource, SharedLibraryKeepsItsOwnStrings) {
  void* library = dlopen(RESOURCE_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto load = reinterpret_cast<int (*)(UINT, char16_t*, int)>(dlsym(library, "ResourceLibraryLoadString"));
  auto handle = reinterpret_cast<HINSTANCE (*)()>(dlsym(library, "ResourceLibraryResourceHandle"));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(handle, nullptr);

  HINSTANCE module = platform::rc::ModuleOfAddress(reinterpret_cast<const void*>(load));
  EXPECT_NE(module, platform::rc::ExecutableModule());
  EXPECT_EQ(handle(), module);  // a library's default resource module is itself

  char16_t buffer[64];
  ASSERT_EQ(load(IDS_GREETING, buffer, 64), 22);
  EXPECT_EQ(std::u16string(buffer), u"Hello from the library");
  EXPECT_EQ(load(65400, buffer, 64), 12);
  EXPECT_EQ(load(IDS_RUSSIAN, buffer, 64), 0);  // the program's strings are not the library's

  EXPECT_EQ(Load(nullptr, IDS_GREETING), u"Hello, world");
  EXPECT_EQ(Load(nullptr, 65400), u"");
  dlclose(library);
}
