/*
 * Checks that strings, dialogs, menus and bitmaps are looked up by module and numeric id, and that
 * one module's tables stay invisible to another. The lookups run against three kinds of module:
 * the test program itself, a handle that gets its tables through ScriptRegistration, and a shared
 * library loaded with dlopen. Registered tables can be found while their registration object
 * lives, and library results are used before dlclose. Tests that change the current resource
 * module set it back to null before they end, since later tests count on the default.
 */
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

// Loads a string and returns exactly the number of units reported, so embedded NULs survive. The
// buffer starts full of '#', which means the NUL checked at buffer[n] must have been written by
// LoadString. A missing string and an empty one both come back as u"". `max` must be at least 1,
// because 0 selects the in-place form of LoadString.
std::u16string Load(HINSTANCE module, UINT id, int max = 512) {
  std::u16string buffer(max, u'#');
  int n = LoadString(module, id, buffer.data(), max);
  EXPECT_EQ(buffer[n], u'\0') << id;
  return buffer.substr(0, n);
}

// A handle made from a number rather than by loading an image. It has no resources except while a
// test keeps a ScriptRegistration for it.
const HINSTANCE kOtherModule = reinterpret_cast<HINSTANCE>(0x7e5700000000);

}  // namespace

TEST(Resource, StringTableTextsAsWritten) {
  struct Case {
    UINT id;
    // A counted string rather than a pointer, because the IDS_ESCAPES text has a NUL inside: 26
    // units, the NUL and "end" make 30.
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

// A null module and the executable's own handle must lead to the same tables. The handle is also
// checked against the module found from the address of a function in this program.
TEST(Resource, NullModuleIsTheExecutable) {
  HINSTANCE executable = platform::rc::ExecutableModule();
  ASSERT_NE(executable, nullptr);
  // Code of this test program lies in the executable's image.
  EXPECT_EQ(platform::rc::ModuleOfAddress(reinterpret_cast<const void*>(&Load)), executable);
  EXPECT_EQ(Load(executable, IDS_GREETING), u"Hello, world");
}

TEST(Resource, TruncatesToBufferAndCountsUnitsCopied) {
  struct Case {
    // Buffer size in units, terminator included. The text has 20 units, so 20 loses the last one
    // and 21 is the first size that holds it all.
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
  // Filled beforehand, so the check for a NUL at the front shows that a failed load still empties
  // the buffer.
  char16_t buffer[16] = u"untouched";
  // Cleared so that an error left by earlier code cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(LoadString(nullptr, IDS_MISSING, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(buffer[0], u'\0');

  // The first half left the very code expected here, so it is cleared again.
  SetLastError(0);
  EXPECT_EQ(LoadString(kOtherModule, IDS_GREETING, buffer, 16), 0);  // a module without resources
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// An existing but empty string returns 0 just as a missing one does, so the return value alone
// does not tell them apart.
TEST(Resource, EmptyTextLoadsAsEmpty) {
  char16_t buffer[4] = u"abc";
  EXPECT_EQ(LoadString(nullptr, IDS_EMPTY, buffer, 4), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

// With a size of 0 the buffer argument is taken as the address of a pointer, which receives the
// location of the stored text. Nothing is copied and the length is returned.
TEST(Resource, ZeroMaxHandsOutTheTextInPlace) {
  LPCTSTR text = nullptr;
  int n = LoadString(nullptr, IDS_LONG, reinterpret_cast<LPTSTR>(&text), 0);
  ASSERT_EQ(n, 20);
  ASSERT_NE(text, nullptr);
  // Built from pointer and length, without assuming that the stored text ends in a NUL.
  EXPECT_EQ(std::u16string(text, n), u"0123456789abcdefghij");
  // The length is the whole text, embedded NULs included.
  EXPECT_EQ(LoadString(nullptr, IDS_ESCAPES, reinterpret_cast<LPTSTR>(&text), 0), 30);
}

TEST(Resource, BadArgumentsFail) {
  char16_t buffer[8];
  SetLastError(0);
  // A null buffer is an error when the size is not 0, and so is a negative size with a valid
  // buffer.
  EXPECT_EQ(LoadString(nullptr, IDS_GREETING, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(LoadString(nullptr, IDS_GREETING, buffer, -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Registers a second set of strings under kOtherModule. IDS_GREETING exists in both modules with
// different texts, and 65300 exists in the registered one alone, so a lookup that strayed into the
// wrong module would show.
TEST(Resource, EachModuleHasItsOwnTables) {
  // Each row is id, length in units and text, so "Hallo" has 5. The tables are static and thus
  // outlive the registration that points to their script.
  static const platform::rc::StringResource strings[] = {
      {IDS_GREETING, 5, u"Hallo"},
      {65300, 4, u"Only"},
  };
  static const platform::rc::ResourceScript script{"other.rc", strings, 2};
  {
    // Lives until the end of this inner block, where its destructor takes the tables out again.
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
  // Null does not mean "no module" here: it brings back the default, the executable.
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), platform::rc::ExecutableModule());
}

// CString::LoadString takes no module and uses the current resource module, so the same id yields
// Russian or German text depending on AfxSetResourceHandle.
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
  // The executable has this string, but there is no fallback to it. The failed load also empties
  // the text, which held "Erledigt" until now.
  EXPECT_FALSE(text.LoadString(IDS_GREETING));
  EXPECT_TRUE(text.IsEmpty());
  // The loads below need the executable's strings, and later tests need the default.
  AfxSetResourceHandle(nullptr);

  // An empty string counts as a failure, since the result depends on whether any units were
  // loaded.
  EXPECT_FALSE(text.LoadString(IDS_EMPTY));
  EXPECT_TRUE(text.LoadString(IDS_ESCAPES));
  EXPECT_EQ(text.GetLength(), 30);
}

// Uses a real shared library whose exported functions load strings from within its own code, to
// show that library and program each see their own tables.
TEST(Resource, SharedLibraryKeepsItsOwnStrings) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded afterwards.
  void* library = dlopen(RESOURCE_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto load = reinterpret_cast<int (*)(UINT, char16_t*, int)>(dlsym(library, "ResourceLibraryLoadString"));
  auto handle = reinterpret_cast<HINSTANCE (*)()>(dlsym(library, "ResourceLibraryResourceHandle"));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(handle, nullptr);

  // The module is found from the address of a function inside it, the same way the executable's
  // handle is checked above.
  HINSTANCE module = platform::rc::ModuleOfAddress(reinterpret_cast<const void*>(load));
  EXPECT_NE(module, platform::rc::ExecutableModule());
  EXPECT_EQ(handle(), module);  // a library's default resource module is itself

  char16_t buffer[64];
  ASSERT_EQ(load(IDS_GREETING, buffer, 64), 22);
  EXPECT_EQ(std::u16string(buffer), u"Hello from the library");
  EXPECT_EQ(load(65400, buffer, 64), 12);
  EXPECT_EQ(load(IDS_RUSSIAN, buffer, 64), 0);  // the program's strings are not the library's

  // The program's own lookups must be unaffected while the library is loaded.
  EXPECT_EQ(Load(nullptr, IDS_GREETING), u"Hello, world");
  EXPECT_EQ(Load(nullptr, 65400), u"");
  // Comes last because `load` and `handle` point into the library's code.
  dlclose(library);
}

// Does for dialogs and menus what SharedLibraryKeepsItsOwnStrings does for strings. Ids 300 and
// 144 exist on both sides with different contents.
TEST(Resource, SharedLibraryKeepsItsOwnTemplates) {
  void* library = dlopen(RESOURCE_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto find_dialog =
      reinterpret_cast<const platform::rc::DialogTemplate* (*)(UINT)>(dlsym(library, "ResourceLibraryFindDialog"));
  auto find_menu = reinterpret_cast<const platform::rc::MenuTemplate* (*)(UINT)>(dlsym(library, "ResourceLibraryFindMenu"));
  ASSERT_NE(find_dialog, nullptr);
  ASSERT_NE(find_menu, nullptr);

  // The same ids name different templates in the program and in the library.
  const platform::rc::DialogTemplate* own = platform::rc::FindDialogTemplate(nullptr, 300);
  const platform::rc::DialogTemplate* theirs = find_dialog(300);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(std::u16string(own->caption), u"Every control");
  EXPECT_EQ(std::u16string(theirs->caption), u"Library dialog");
  // Comparing pointers shows that null and the explicit handle reach the same template, not just
  // an equal one.
  EXPECT_EQ(platform::rc::FindDialogTemplate(platform::rc::ExecutableModule(), 300), own);
  EXPECT_EQ(platform::rc::FindDialogTemplate(kOtherModule, 300), nullptr);

  const platform::rc::MenuTemplate* menu = find_menu(144);
  ASSERT_NE(menu, nullptr);
  // Must hold before items[0] is read.
  ASSERT_EQ(menu->item_count, 1u);
  EXPECT_EQ(std::u16string(menu->items[0].text), u"Library item");
  EXPECT_EQ(find_menu(149), nullptr);  // only the program has it
  EXPECT_EQ(std::u16string(platform::rc::FindMenuTemplate(nullptr, 144)->items[0].text), u"<Outline - More>");
  dlclose(library);
}

// Registers a script with dialogs and a bitmap but no strings or menus, and checks both what is
// found and what is not.
TEST(Resource, RegisteredTablesOfEveryKind) {
  static const platform::rc::DialogItemTemplate items[] = {
      {u"BUTTON", u"Go", false, 0, 1, 0x50010000, 0, 1, 2, 3, 4, 0}};
  static const platform::rc::DialogTemplate dialogs[] = {
      {.id = 5, .extended = false, .style = 0, .ex_style = 0, .x = 0, .y = 0, .cx = 10, .cy = 10, .help_id = 0,
       .caption = u"Five", .menu_id = 0, .class_name = u"", .point_size = 0, .weight = 0, .italic = false,
       .charset = 0, .face = u"", .items = items, .item_count = 1},
      {.id = 9, .extended = false, .style = 0, .ex_style = 0, .x = 0, .y = 0, .cx = 10, .cy = 10, .help_id = 0,
       .caption = u"Nine", .menu_id = 0, .class_name = u"", .point_size = 0, .weight = 0, .italic = false,
       .charset = 0, .face = u"", .items = nullptr, .item_count = 0}};
  static const BYTE bytes[] = {'B', 'M', 1, 2};
  static const platform::rc::ImageResource bitmaps[] = {{7, bytes, sizeof bytes}};
  // Members not named here are zero, so the script has no menus.
  static const platform::rc::ResourceScript script{
      .name = "kinds.rc", .strings = nullptr, .string_count = 0, .dialogs = dialogs, .dialog_count = 2,
      .bitmaps = bitmaps, .bitmap_count = 1};
  platform::rc::ScriptRegistration registration(kOtherModule, &script);
  ASSERT_NE(platform::rc::FindDialogTemplate(kOtherModule, 9), nullptr);
  EXPECT_EQ(std::u16string(platform::rc::FindDialogTemplate(kOtherModule, 9)->caption), u"Nine");
  EXPECT_EQ(std::u16string(platform::rc::FindDialogTemplate(kOtherModule, 5)->items[0].text), u"Go");
  // Id 6 lies between the two registered ids, so a lookup that settled for the nearest entry would
  // fail here.
  EXPECT_EQ(platform::rc::FindDialogTemplate(kOtherModule, 6), nullptr);
  EXPECT_EQ(platform::rc::FindBitmapBytes(kOtherModule, 7)->size, 4u);
  // Dialog 5 exists in this module, yet menu 5 does not: ids are separate for each kind of
  // resource.
  EXPECT_EQ(platform::rc::FindMenuTemplate(kOtherModule, 5), nullptr);  // no menus at all
  EXPECT_EQ(Load(kOtherModule, IDS_GREETING), u"");                    // nor strings
}
