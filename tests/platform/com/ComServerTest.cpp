/*
 * Exercises class creation against a real server library, the registrar scripts that write its
 * registry keys, type library registration and the dispatch table. The class tests write a library
 * path under the class's key, create objects through COM and follow the number of loaded libraries
 * as objects and locks come and go. The fixture puts COM on the thread before each of them and
 * takes it off afterwards, freeing unused libraries first. The registrar tests write keys with the
 * platform's functions and read them back through plain registry calls. The dispatch table test
 * needs neither COM nor the registry.
 */
#include "platform/com/CoCreate.h"
#include "platform/com/ComInit.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registrar.h"
#include "platform/system/Path.h"
#include "tests/platform/com/TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using platform::RegistrarHandling;
using platform::RegistrarKey;
using platform::RegistrarValue;

// The braced form of a GUID takes 38 characters and a terminator, so 40 is enough.
std::u16string GuidText(REFGUID guid) {
  TCHAR text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Writes the path as the default value of the class's InprocServer32 key, where class creation
// looks for it. A second call for the same class overwrites the path. A failed assertion here
// leaves only this helper; the calling test runs on.
void RegisterServer(REFCLSID clsid, const std::u16string& path) {
  std::u16string key = u"CLSID\\" + GuidText(clsid) + u"\\InprocServer32";
  RegistrarKey script[] = {{HKEY_CLASSES_ROOT, key, RegistrarHandling::kNormal, {platform::DefaultText(path)}}};
  ASSERT_EQ(platform::RunRegistrarScript(script, true, {}), S_OK);
}

std::u16string ServerPath() { return platform::PlatformPath(COM_TEST_SERVER); }

// Any failure to open the key counts as absent, not only a missing key.
bool KeyExists(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Reads the key's default value when name is null. Failures come back as marker texts, so a failed
// comparison shows whether the key or the value was missing.
std::u16string ReadText(HKEY root, const std::u16string& path, LPCTSTR name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  TCHAR text[300] = {};
  // Two bytes less than the buffer: the last character stays zero from the initialisation, so the
  // text ends even when the stored value has no terminator.
  DWORD type = 0, size = sizeof(text) - 2;
  LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

// COM answers S_OK only to the first initialisation on a thread, so a test must leave its
// CoInitializeEx and CoUninitialize calls balanced or the next SetUp fails.
class ComServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK); }
  void TearDown() override {
    // The test's own pointers are gone by now, so a server without locks can be unloaded here and
    // does not show up in the next test's library count.
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
};

// The first creation expects that the class has no server key when the test starts.
TEST_F(ComServerTest, AnUnregisteredClassIsReportedAsSuch) {
  ComPtr<ITestCounter> counter;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, counter.OutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(counter);
  // A class key without its server key is not registered either.
  RegistrarKey script[] = {{HKEY_CLASSES_ROOT, u"CLSID\\" + GuidText(CLSID_TestCounter), RegistrarHandling::kNormal,
                            {platform::DefaultText(u"Counter")}}};
  ASSERT_EQ(platform::RunRegistrarScript(script, true, {}), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, counter.OutVoid()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ComServerTest, CreatesObjectsFromTheRegisteredLibraryAndUnloadsItWhenUnused) {
  RegisterServer(CLSID_TestCounter, ServerPath());
  ComPtr<ITestCounter> first, second;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                             IID_ITestCounter, first.OutVoid()),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, second.OutVoid()),
            S_OK);
  // The number comes from a counter inside the library, so 2 means that both objects live in the
  // same loaded copy.
  EXPECT_EQ(first->LiveObjects(), 2);
  EXPECT_EQ(platform::LoadedComLibraryCount(), 1);  // one load for both

  ComPtr<IClassFactory> factory;
  EXPECT_EQ(first.As(IID_IClassFactory, &factory), E_NOINTERFACE);
  ComPtr<IUnknown> unknown;
  // The server's factory refuses an outer object before it makes a counter, so the number of live
  // objects stays at 2.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, first.get(), CLSCTX_INPROC, IID_IUnknown, unknown.OutVoid()),
            CLASS_E_NOAGGREGATION);

  first.Reset();
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedComLibraryCount(), 1);  // an object is still alive
  // Holds the library by a lock instead of an object: after second.Reset() the server has 0
  // objects but 1 lock, and still refuses to be unloaded.
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC, nullptr, IID_IClassFactory, factory.OutVoid()), S_OK);
  factory->LockServer(TRUE);
  second.Reset();
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedComLibraryCount(), 1);  // locked
  factory->LockServer(FALSE);
  // Detach gives the pointer up without a Release. The factory lives in the library's own memory,
  // so a Release after the unload would call code that is no longer there; its Release counts
  // nothing, so nothing is lost.
  factory.Detach();  // a static object of the library
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedComLibraryCount(), 0);

  // Loaded again on the next creation.
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, first.OutVoid()), S_OK);
  EXPECT_EQ(first->LiveObjects(), 1);
}

// The registry leads to the library, but its DllGetClassObject compares the class id and refuses
// this one. The library's error reaches the caller unchanged.
TEST_F(ComServerTest, ALibraryAnswersOnlyForItsOwnClasses) {
  RegisterServer(CLSID_TestOther, ServerPath());
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(CoCreateInstance(CLSID_TestOther, nullptr, CLSCTX_INPROC, IID_IUnknown, unknown.OutVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ComServerTest, OnlyAnExistingLibraryNamedByItsFullPathIsLoaded) {
  std::u16string server = ServerPath();
  // The file name after the last backslash, so that the cases can name the same existing library
  // without its full path.
  std::u16string name = server.substr(server.rfind(u'\\') + 1);
  struct Case {
    const char* what;
    std::u16string path;
    HRESULT expected;
  } cases[] = {
      {"bare name", name, CO_E_DLLNOTFOUND},
      {"relative path", u"lib\\" + name, CO_E_DLLNOTFOUND},
      {"missing file", server + u".gone", CO_E_DLLNOTFOUND},
      {"empty", u"", REGDB_E_CLASSNOTREG},
  };
  // Each round overwrites the path of the round before. An empty path counts as no registration at
  // all, unlike a path that leads to no library.
  for (const Case& c : cases) {
    RegisterServer(CLSID_TestCounter, c.path);
    ComPtr<ITestCounter> counter;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, counter.OutVoid()),
              c.expected)
        << c.what;
  }
  EXPECT_EQ(platform::LoadedComLibraryCount(), 0);
}

TEST_F(ComServerTest, CreationNeedsComOnTheThread) {
  RegisterServer(CLSID_TestCounter, ServerPath());
  // Undoes the fixture's initialisation. The class is registered beforehand, so the missing COM is
  // the only reason left to fail.
  CoUninitialize();
  ComPtr<ITestCounter> counter;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, counter.OutVoid()),
            CO_E_NOTINITIALIZED);
  // Gives TearDown's CoUninitialize its counterpart again.
  CoInitializeEx(nullptr, 0);
}

TEST(RegistrarTest, KeptReplacedAndNormalKeys) {
  // Something of another program below the kept key, and leftovers below the replaced one.
  ASSERT_EQ(platform::RunRegistrarScript(
                std::vector<RegistrarKey>{
                    {HKEY_CLASSES_ROOT, u"CLSID\\{other}", RegistrarHandling::kNormal, {}},
                    {HKEY_CLASSES_ROOT, u"CLSID\\{mine}\\Stale", RegistrarHandling::kNormal, {}},
                    {HKEY_CLASSES_ROOT, u"Prog.1\\Foreign", RegistrarHandling::kNormal, {}},
                },
                true, {}),
            S_OK);
  // Replacing a key drops everything below it, so {mine} stands before its own subkeys. The
  // doubled percent sign stands for a single one, while %MODULE% is filled in from the
  // replacements passed with the script.
  std::vector<RegistrarKey> script = {
      {HKEY_CLASSES_ROOT, u"Prog.1", RegistrarHandling::kNormal, {platform::DefaultText(u"Thing Class")}},
      {HKEY_CLASSES_ROOT, u"CLSID", RegistrarHandling::kKept, {}},
      {HKEY_CLASSES_ROOT, u"CLSID\\{mine}", RegistrarHandling::kReplaced, {platform::DefaultText(u"Thing")}},
      {HKEY_CLASSES_ROOT, u"CLSID\\{mine}\\InprocServer32", RegistrarHandling::kNormal,
       {platform::DefaultText(u"%MODULE%")}},
      {HKEY_CLASSES_ROOT, u"CLSID\\{mine}\\Programmable", RegistrarHandling::kReplaced, {}},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Menu\\{mine}", RegistrarHandling::kReplaced,
       {platform::DefaultText(u"100%% sure"), RegistrarValue{u"Enabled", REG_DWORD, u"", 1}}},
  };
  ASSERT_EQ(platform::RunRegistrarScript(script, true, {{u"MODULE", u"\\opt\\q\\Thing.dll"}}), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{mine}\\Stale"));  // replaced: written afresh
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"CLSID\\{mine}\\InprocServer32"), u"\\opt\\q\\Thing.dll");
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Menu\\{mine}"), u"100% sure");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{mine}\\Programmable"));
  // A placeholder without a replacement fails the script instead of ending up in the registry as
  // text.
  EXPECT_EQ(platform::RunRegistrarScript(script, true, {}), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));  // no MODULE

  // False unregisters. The path differs from the registered one, and the keys go all the same.
  ASSERT_EQ(platform::RunRegistrarScript(script, false, {{u"MODULE", u"\\x"}}), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{mine}"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Menu\\{mine}"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{other}"));  // kept key and its other children
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"Prog.1\\Foreign"));  // a normal key with foreign children stays
  // A second unregistration finds nothing to do.
  EXPECT_EQ(platform::RunRegistrarScript(script, false, {{u"MODULE", u"\\x"}}), S_OK);
}

TEST(RegistrarTest, TypeLibraryKeys) {
  constexpr GUID libid = {0xBDA8A82C, 0xC748, 0x47C9, {0x81, 0xDD, 0x4B, 0x54, 0x42, 0x2D, 0x1D, 0xBE}};
  platform::TypeLibraryDescription library{libid, 1, 0, 1033, u"Thing 1.0 Type Library", {{IID_ITestCounter, u"ITestCounter"}}};
  ASSERT_EQ(platform::RegisterTypeLibrary(library, u"\\opt\\q\\Thing.dll"), S_OK);
  // The key is made of the library id and the version, major 1 and minor 0; the language 1033
  // becomes a subkey below it.
  std::u16string base = u"TypeLib\\{BDA8A82C-C748-47C9-81DD-4B54422D1DBE}\\1.0";
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base), u"Thing 1.0 Type Library");
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base + u"\\1033\\win32"), u"\\opt\\q\\Thing.dll");
  // The module's path cut after its last backslash.
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base + u"\\HELPDIR"), u"\\opt\\q\\");
  std::u16string face = u"Interface\\" + GuidText(IID_ITestCounter);
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, face), u"ITestCounter");
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, face + u"\\TypeLib", u"Version"), u"1.0");
  ASSERT_EQ(platform::UnregisterTypeLibrary(library), S_OK);
  // The whole library key is gone, not just its 1.0 subkey.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{BDA8A82C-C748-47C9-81DD-4B54422D1DBE}"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, face));
}

TEST(DispatchTableTest, NamesAndCalls) {
  platform::DispatchTable table({{u"Count", 7, [](WORD, DISPPARAMS*, VARIANT* result) {
                                    result->vt = VT_I4;
                                    result->lVal = 42;
                                    return S_OK;
                                  }}});
  // Starts at 9 so that the 0 is seen to be written.
  UINT count = 9;
  EXPECT_EQ(table.GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  OLECHAR name[] = u"count";
  OLECHAR unknown[] = u"Size";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  // The lower-case name finds the entry "Count".
  EXPECT_EQ(table.GetIDsOfNames(names, 1, &id), S_OK);
  EXPECT_EQ(id, 7);
  names[0] = unknown;
  EXPECT_EQ(table.GetIDsOfNames(names, 1, &id), DISP_E_UNKNOWNNAME);
  // The 7 of the earlier lookup must not survive a failed one.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(table.Invoke(7, DISPATCH_PROPERTYGET, nullptr, &result), S_OK);
  EXPECT_EQ(result.lVal, 42);
  EXPECT_EQ(table.Invoke(8, DISPATCH_METHOD, nullptr, &result), DISP_E_MEMBERNOTFOUND);
  // An empty description answers every name as unknown.
  platform::DispatchTable empty({});
  // Back to a name the first table knows, so that only the empty table can cause the failure.
  names[0] = name;
  EXPECT_EQ(empty.GetIDsOfNames(names, 1, &id), DISP_E_UNKNOWNNAME);
}

}  // namespace
