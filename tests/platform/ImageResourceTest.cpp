// Bitmaps, icons, toolbars and named resources compiled from test_templates.rc.
#include "platform/base/HResult.h"
#include "platform/rc/ImageResource.h"
#include "tests/fixtures/platform/test_templates.h"

#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Looks up resources compiled into the program and compares them with the fixture files or with
// the values expected of them. FixtureBytes reads a file and Bytes copies a compiled-in picture,
// so that the two can be compared as vectors. Bitmaps, icons, toolbars and named resources are
// looked up separately, and an id or name of one kind is not found as another.
std::vector<BYTE> FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(PLATFORM_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A null image gives an empty vector, so a failed lookup shows up as a mismatch rather than a
// crash.
std::vector<BYTE> Bytes(const platform::rc::ImageResource* image) {
  if (image == nullptr) return {};
  return std::vector<BYTE>(image->bytes, image->bytes + image->size);
}

}  // namespace

TEST(ImageResource, FilesComeBackByteForByte) {
  std::vector<BYTE> bitmap = FixtureBytes("tiny.bmp");
  std::vector<BYTE> icon = FixtureBytes("tiny.ico");
  // Checked first because a file that cannot be opened also reads as empty, and would then equal a
  // resource that was not found.
  ASSERT_EQ(bitmap.size(), 78u);
  ASSERT_EQ(icon.size(), 86u);
  EXPECT_EQ(Bytes(platform::rc::FindBitmapBytes(nullptr, IDB_TINY)), bitmap);
  // The toolbar's id also names its bitmap, here the same picture as IDB_TINY.
  EXPECT_EQ(Bytes(platform::rc::FindBitmapBytes(nullptr, IDR_TOOLBAR)), bitmap);
  EXPECT_EQ(Bytes(platform::rc::FindIcon(nullptr, IDI_TINY)), icon);
}

// Programs draw their compiled-in pictures without registering anything.
TEST(ImageResource, LoadBitmapAndLoadIconFindTheProgramsOwnResources) {
  HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_TINY));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
  EXPECT_GT(info.bmWidth, 0);
  DeleteObject(bitmap);
  HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(IDI_TINY));
  EXPECT_NE(icon, nullptr);
  // EXPECT_NE lets the test go on after a failure, so the icon may still be null here.
  if (icon) DestroyIcon(icon);
  // Cleared so that the code read below can only come from the failing LoadBitmap.
  SetLastError(0);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(IDI_TINY)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(ImageResource, BitmapsAndIconsAreSeparateKinds) {
  SetLastError(0);
  EXPECT_EQ(platform::rc::FindIcon(nullptr, IDB_TINY), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(platform::rc::FindBitmapBytes(nullptr, IDI_TINY), nullptr);
}

TEST(ImageResource, ToolbarListsItsButtons) {
  const platform::rc::ToolbarResource* toolbar = platform::rc::FindToolbar(nullptr, IDR_TOOLBAR);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->image_width, 16);
  EXPECT_EQ(toolbar->image_height, 15);
  std::vector<WORD> buttons(toolbar->buttons, toolbar->buttons + toolbar->button_count);
  EXPECT_EQ(buttons, (std::vector<WORD>{ID_TASK_NEW, 0, 1}));
  // IDB_TINY has a bitmap but no toolbar.
  EXPECT_EQ(platform::rc::FindToolbar(nullptr, IDB_TINY), nullptr);
}

TEST(ImageResource, NamedResourcesOfTheirOwnTypeHoldTheirWords) {
  const platform::rc::CustomResource* aware = platform::rc::FindCustomResource(nullptr, u"HI_RES_AWARE", u"CEUX");
  ASSERT_NE(aware, nullptr);
  // Words are stored low byte first: {1, 0} is the single word 1, and the pair below is 0x1234 and
  // 0xFFFF.
  EXPECT_EQ(std::vector<BYTE>(aware->bytes, aware->bytes + aware->size), (std::vector<BYTE>{1, 0}));
  const platform::rc::CustomResource* pair = platform::rc::FindCustomResource(nullptr, u"pair", u"words");
  ASSERT_NE(pair, nullptr);  // names in either case
  EXPECT_EQ(std::vector<BYTE>(pair->bytes, pair->bytes + pair->size), (std::vector<BYTE>{0x34, 0x12, 0xFF, 0xFF}));
  SetLastError(0);
  EXPECT_EQ(platform::rc::FindCustomResource(nullptr, u"HI_RES_AWARE", u"WORDS"), nullptr);  // another type
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}
