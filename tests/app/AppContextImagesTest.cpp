// The application context's drawing resources: the twenty image lists and
// fifteen icons in both pixel regimes, their release, the brushes and pens,
// the screen orientation, and the outline page's menu 144. All image lists
// side by side are tests/fixtures/app/images.png; set
// VORBEL_UPDATE_FIXTURES=1 to rewrite it.
#include "app/AppContext.h"

#include "platform/gui/Menu.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/Screen.h"
#include "storage/ScreenMetrics.h"

#include "tests/support/FixedScreen.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorbel::test::FixedScreen;

// A context made on a normal (240 x 320) or a high-resolution (480 x 640) screen.
class AppContextImagesTest : public ::testing::Test {
 protected:
  // The metrics object goes first because it was given a raw pointer to the screen. ResetScreen
  // follows, since the orientation tests change the screen of the whole process and the next test
  // must not inherit their mode.
  void TearDown() override {
    screenInstalled_.reset();
    platform::gdi::ResetScreen();
  }

  // The screen is installed before the context is constructed, so the constructor already runs
  // under the chosen size. A second call replaces the screen of the first, which is why a test
  // with two contexts loads the images of one before it makes the other.
  std::unique_ptr<CAppContext> MakeContext(bool high) {
    screen_ = std::make_unique<FixedScreen>(high ? 480 : 240, high ? 640 : 320);
    screenInstalled_.emplace(screen_.get());
    return std::make_unique<CAppContext>();
  }

  std::unique_ptr<FixedScreen> screen_;
  // Declared after screen_ so that it is destroyed before the object it was given.
  std::optional<CScopedScreenMetrics> screenInstalled_;
};

struct ListShape {
  int count;
  int cx;
  int cy;
};

struct ListCase {
  int number;
  // A list either doubles its size from one regime to the other, as the more button does from 45 x
  // 16 to 90 x 32, or has a fixed size and the same shape in both, as the bells, the stars, the
  // pointer and the blank have.
  ListShape normal;
  ListShape high;
};

// Both check-state lists hold the recurring box as their sixth picture, so it
// shows at every icon size.
constexpr ListCase kLists[] = {
    {IMAGELIST_SMALL_CHECKS, {6, 8, 8}, {6, 16, 16}},  {IMAGELIST_CHECKS, {6, 16, 16}, {6, 32, 32}},
    {IMAGELIST_LINK, {1, 16, 16}, {1, 32, 32}},        {IMAGELIST_PROPERTIES, {9, 16, 16}, {9, 32, 32}},
    {IMAGELIST_SMALL_SIGNS, {4, 8, 8}, {4, 16, 16}},   {IMAGELIST_SIGNS, {4, 16, 16}, {4, 32, 32}},
    {IMAGELIST_BELLS_8, {2, 8, 8}, {2, 8, 8}},         {IMAGELIST_BELLS_16, {2, 16, 16}, {2, 16, 16}},
    {IMAGELIST_BELLS_32, {2, 32, 32}, {2, 32, 32}},    {IMAGELIST_STARS_8, {3, 8, 8}, {3, 8, 8}},
    {IMAGELIST_STARS_16, {3, 16, 16}, {3, 16, 16}},    {IMAGELIST_STARS_32, {3, 32, 32}, {3, 32, 32}},
    {IMAGELIST_DROP_ARROW, {2, 16, 16}, {2, 32, 32}},  {IMAGELIST_BLACK_ARROWS, {2, 16, 16}, {2, 32, 32}},
    {IMAGELIST_MORE_BUTTON, {2, 45, 16}, {2, 90, 32}}, {IMAGELIST_UP_DOWN, {2, 16, 16}, {2, 32, 32}},
    {IMAGELIST_POINTER, {1, 16, 16}, {1, 16, 16}},     {IMAGELIST_BLANK, {1, 16, 16}, {1, 16, 16}},
    {IMAGELIST_PERIOD_LOCK, {1, 16, 32}, {1, 32, 64}}, {IMAGELIST_MOVE_ARROWS, {4, 16, 16}, {4, 32, 32}},
};

// A list that is null or whose size cannot be read keeps the count -1. That differs from each
// count in kLists, where the smallest is 1, so a missing list shows as a failed comparison, and a
// drawing loop up to the count runs zero times.
ListShape ShapeOf(CImageList* list) {
  ListShape shape{-1, 0, 0};
  if (list && ImageList_GetIconSize(list->GetSafeHandle(), &shape.cx, &shape.cy))
    shape.count = list->GetImageCount();
  return shape;
}

TEST_F(AppContextImagesTest, ImageListsHoldTheirPicturesInBothPixelRegimes) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high resolution" : "normal screen");
    auto context = MakeContext(high);
    EXPECT_EQ(context->IsHighResolution(), high ? 1 : 0);
    EXPECT_EQ(context->GetImageList(IMAGELIST_CHECKS)->GetSafeHandle(), nullptr);
    context->LoadImages();
    for (const ListCase& c : kLists) {
      SCOPED_TRACE("list " + std::to_string(c.number));
      ListShape want = high ? c.high : c.normal;
      ListShape got = ShapeOf(context->GetImageList(c.number));
      EXPECT_EQ(got.count, want.count);
      EXPECT_EQ(got.cx, want.cx);
      EXPECT_EQ(got.cy, want.cy);
    }
    EXPECT_EQ(context->GetImageList(0), nullptr);
    EXPECT_EQ(context->GetImageList(IMAGELIST_COUNT + 1), nullptr);
  }
}

TEST_F(AppContextImagesTest, IconsLoadAndTheDialogsFindTheirPictures) {
  auto context = MakeContext(true);
  EXPECT_EQ(context->GetIcon(APPICON_STAR), nullptr);
  context->LoadImages();
  for (int number = 1; number <= APPICON_COUNT; ++number) {
    SCOPED_TRACE("icon " + std::to_string(number));
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(context->GetIcon(number), &info));
  }
  EXPECT_EQ(context->GetIcon(0), nullptr);
  EXPECT_EQ(context->GetIcon(APPICON_COUNT + 1), nullptr);

  // The first argument picks the done variant, the second the large one. Comparing handles shows
  // that the context hands out its own icons and no copies, so destroying one would break the
  // context's icon as well.
  EXPECT_EQ(context->GetGoalIcon(FALSE, FALSE), context->GetIcon(APPICON_GOAL_SMALL));
  EXPECT_EQ(context->GetGoalIcon(TRUE, FALSE), context->GetIcon(APPICON_GOAL_DONE_SMALL));
  EXPECT_EQ(context->GetGoalIcon(FALSE, TRUE), context->GetIcon(APPICON_GOAL_LARGE));
  EXPECT_EQ(context->GetGoalIcon(TRUE, TRUE), context->GetIcon(APPICON_GOAL_DONE_LARGE));
  // The closed sign is picture 2, the lock of the date period picture 0.
  EXPECT_GE(context->GetClosedSignImageList(FALSE)->GetImageCount(), 3);
  EXPECT_GE(context->GetClosedSignImageList(TRUE)->GetImageCount(), 3);
  EXPECT_GE(context->GetLockSignImageList()->GetImageCount(), 1);
  EXPECT_EQ(context->GetTabImageList()->GetImageCount(), 9);
  EXPECT_EQ(context->GetCheckStateImageList(TRUE), context->GetImageList(IMAGELIST_CHECKS));
  EXPECT_EQ(context->GetDurationStyle(), 1);
  EXPECT_EQ(context->GetItemFontHeight(), -11);
}

TEST_F(AppContextImagesTest, ImagesAreMadeOnlyTheFirstTime) {
  auto context = MakeContext(false);
  context->LoadImages();
  HIMAGELIST checks = context->GetImageList(IMAGELIST_CHECKS)->GetSafeHandle();
  HIMAGELIST more = context->GetImageList(IMAGELIST_MORE_BUTTON)->GetSafeHandle();
  HICON star = context->GetIcon(APPICON_STAR);
  for (int page = 0; page < 2; ++page) context->LoadImages();
  EXPECT_EQ(context->GetImageList(IMAGELIST_CHECKS)->GetSafeHandle(), checks);
  EXPECT_EQ(context->GetImageList(IMAGELIST_MORE_BUTTON)->GetSafeHandle(), more);
  EXPECT_EQ(context->GetIcon(APPICON_STAR), star);
}

TEST_F(AppContextImagesTest, ReleaseFreesListsIconsBrushesAndPens) {
  auto context = MakeContext(true);
  context->LoadImages();
  // The raw handles are collected before the release, because afterwards the context answers null
  // and could no longer show whether the system objects behind the handles were freed.
  std::vector<HIMAGELIST> lists;
  for (int number = 1; number <= IMAGELIST_COUNT; ++number)
    lists.push_back(context->GetImageList(number)->GetSafeHandle());
  std::vector<HICON> icons;
  for (int number = 1; number <= APPICON_COUNT; ++number) icons.push_back(context->GetIcon(number));
  // The background brush has to stay first: the size check on objects[0] reads it as a LOGBRUSH.
  std::vector<HGDIOBJ> objects = {context->GetBackgroundBrush().GetSafeHandle(), context->GetTextBrush().GetSafeHandle(),
                                  context->GetBackgroundPen().GetSafeHandle(), context->GetTitleBrush().GetSafeHandle(),
                                  context->GetClosedSignPen().GetSafeHandle(), context->GetClosedSignBrush().GetSafeHandle()};
  LOGBRUSH brush{};
  for (HGDIOBJ object : objects) EXPECT_NE(object, nullptr);
  // GetObject returns the number of bytes it wrote, here a whole LOGBRUSH, and 0 for a dead
  // handle. The success before the release gives the zeros after it their meaning.
  EXPECT_EQ(GetObject(objects[0], sizeof(brush), &brush), static_cast<int>(sizeof(brush)));

  context->Release();
  for (int number = 1; number <= IMAGELIST_COUNT; ++number) {
    int cx = 0, cy = 0;
    // Two things are checked for each number: the context has forgotten the handle, and the old
    // handle itself is dead. Lists are numbered from 1 and the vector from 0, so list 20 is
    // lists[19].
    EXPECT_EQ(context->GetImageList(number)->GetSafeHandle(), nullptr);
    EXPECT_FALSE(ImageList_GetIconSize(lists[number - 1], &cx, &cy)) << "list " << number;
  }
  for (int number = 1; number <= APPICON_COUNT; ++number) {
    EXPECT_EQ(context->GetIcon(number), nullptr);
    EXPECT_FALSE(DestroyIcon(icons[number - 1])) << "icon " << number;  // already gone
  }
  for (HGDIOBJ object : objects) EXPECT_EQ(GetObject(object, sizeof(brush), &brush), 0);
  EXPECT_EQ(context->GetBackgroundBrush().GetSafeHandle(), nullptr);
  context->Release();  // nothing left to free
}

// The top-left pixel of each bitmap is the transparent colour: an empty
// picture leaves the background as it was, a drawn one covers it.
TEST_F(AppContextImagesTest, PicturesAreTransparentAroundTheirShapes) {
  // The normal screen is needed here: its check list has 16 x 16 pictures, which fill the bitmap
  // exactly. On the high-resolution screen they are 32 x 32 and three quarters of each would be
  // cut off.
  auto context = MakeContext(false);
  context->LoadImages();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF red = RGB(255, 0, 0);
  HBRUSH brush = CreateSolidBrush(red);
  RECT all{0, 0, 16, 16};
  // Paints the bitmap red, draws one picture over it and counts the pixels that are no longer red,
  // from 0 to 256. The fill on each call removes the previous picture, and a pixel of exactly this
  // red in a picture would count as uncovered.
  auto coveredPixels = [&](int number, int picture) {
    FillRect(dc, &all, brush);
    ImageList_Draw(context->GetImageList(number)->GetSafeHandle(), picture, dc, 0, 0, ILD_TRANSPARENT);
    int covered = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) covered += GetPixel(dc, x, y) != red;
    return covered;
  };
  EXPECT_EQ(coveredPixels(IMAGELIST_CHECKS, 0), 0);
  EXPECT_EQ(coveredPixels(IMAGELIST_BLANK, 0), 0);
  int box = coveredPixels(IMAGELIST_CHECKS, 1);
  EXPECT_GT(box, 60);
  EXPECT_LT(box, 256);
  EXPECT_GT(coveredPixels(IMAGELIST_STARS_16, 1), 40);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Every list of both regimes, one row a list, and the icons below.
TEST_F(AppContextImagesTest, AllPicturesSideBySide) {
  const int kWidth = 640, kHeight = 960;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP sheet = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, sheet);
  RECT all{0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC labelFont{};
  GetTextMetrics(dc, &labelFont);

  auto normal = MakeContext(false);
  normal->LoadImages();
  auto high = MakeContext(true);
  high->LoadImages();
  int y = 4;
  for (int number = 1; number <= IMAGELIST_COUNT; ++number) {
    std::string digits = std::to_string(number);
    std::u16string label = u"#" + std::u16string(digits.begin(), digits.end());
    TextOut(dc, 4, y, label.c_str(), static_cast<int>(label.size()));
    int rowHeight = labelFont.tmHeight + 2;
    int x = 56;
    for (CAppContext* context : {normal.get(), high.get()}) {
      CImageList* list = context->GetImageList(number);
      ListShape shape = ShapeOf(list);
      for (int i = 0; i < shape.count; ++i, x += shape.cx + 4)
        ImageList_Draw(list->GetSafeHandle(), i, dc, x, y, ILD_TRANSPARENT);
      rowHeight = std::max(rowHeight, shape.cy + 6);
      // The high-resolution pictures start at 250, or further right when the normal ones need the
      // room. Nine properties pictures of 16 pixels end at 56 + 9 * 20 = 236, and 236 + 16 gives
      // 252; six check pictures give 192 and so start at 250.
      x = std::max(x + 16, 250);
    }
    y += rowHeight;
  }
  for (int size : {16, 32, 64}) {
    int x = 4;
    for (int number = 1; number <= APPICON_COUNT; ++number, x += size + 4) {
      // Wraps before an icon would cross the right edge. At size 64 the ninth icon starts at 548
      // and ends at 612; the tenth would start at 616 and end at 680, past 640, so it moves to x =
      // 4 one row down.
      if (x + size > kWidth) {
        x = 4;
        y += size + 6;
      }
      DrawIconEx(dc, x, y, high->GetIcon(number), size, size, 0, nullptr, DI_NORMAL);
    }
    y += size + 6;
  }
  // GDI silently clips what falls below the bitmap, so this guards against a sheet that has grown
  // past its height and lost icons from the comparison.
  EXPECT_LT(y, kHeight);

  EXPECT_TRUE(vorbel::test::BitmapMatchesPicture(sheet, "app/images.png"));
  SelectObject(dc, old);
  DeleteObject(sheet);
  DeleteDC(dc);
}

// --- screen orientation ---

TEST_F(AppContextImagesTest, OrientationIsReadFromTheDisplayWithoutTurningIt) {
  platform::gdi::SetScreenMode(640, 480);
  CScreenOrientation orientation;
  EXPECT_TRUE(orientation.IsAnySupported());
  // The orientations are bits, 1, 2 and 4, and together make the mask 7. DMDO_0 is 0, so it passes
  // any mask; DMDO_90 | DMDO_270 is 5 and lies within 7, while DMDO_270 | 8 is 12 and has a bit
  // outside it.
  EXPECT_EQ(orientation.GetSupportedOrientations(), DMDO_90 | DMDO_180 | DMDO_270);
  EXPECT_EQ(orientation.GetCurrentOrientation(), DMDO_90);
  EXPECT_EQ(platform::gdi::CurrentScreen().width, 640);
  EXPECT_TRUE(orientation.IsSupported(DMDO_0));
  EXPECT_TRUE(orientation.IsSupported(DMDO_90 | DMDO_270));
  EXPECT_FALSE(orientation.IsSupported(DMDO_270 | 8));
}

TEST_F(AppContextImagesTest, SetOrientationTurnsTheScreenOnlyWhenSupportedAndAccepted) {
  auto context = MakeContext(true);
  CScreenOrientation& orientation = context->GetScreenOrientation();
  ASSERT_EQ(orientation.GetCurrentOrientation(), DMDO_0);

  EXPECT_TRUE(orientation.SetOrientation(DMDO_90));
  EXPECT_EQ(orientation.GetCurrentOrientation(), DMDO_90);
  EXPECT_EQ(platform::gdi::CurrentScreen().orientation, DMDO_90);
  EXPECT_EQ(platform::gdi::CurrentScreen().width, 640);

  struct Refused {
    DWORD orientation;
    const char* why;
  };
  // 8 fails against the mask 7. DMDO_90 | DMDO_180 is 3 and lies within the mask, but no mode has
  // that value. After either refusal, the object and the display must still agree on the last
  // accepted orientation.
  for (Refused r : {Refused{8, "outside the supported set"}, Refused{DMDO_90 | DMDO_180, "supported bits, no mode"}}) {
    SCOPED_TRACE(r.why);
    EXPECT_FALSE(orientation.SetOrientation(r.orientation));
    EXPECT_EQ(orientation.GetCurrentOrientation(), DMDO_90);
    EXPECT_EQ(platform::gdi::CurrentScreen().orientation, DMDO_90);
  }

  EXPECT_TRUE(orientation.SetOrientation(DMDO_0));
  EXPECT_EQ(platform::gdi::CurrentScreen().width, 480);
}

// --- the outline page's menu ---

CString ItemText(HMENU menu, int position) {
  CString text;
  CMenu::FromHandle(menu)->GetMenuString(position, text, MF_BYPOSITION);
  return text;
}

TEST_F(AppContextImagesTest, OutlineMenuHoldsTheMoreMenuAndTheRowMenu) {
  HMENU menu = LoadMenu(nullptr, 144);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 8);
  EXPECT_EQ(ItemText(menu, 0), CString(u"<Outline - More>"));
  EXPECT_EQ(ItemText(menu, 1), CString(u"<Outline - Tree>"));
  EXPECT_EQ(ItemText(menu, 6), CString(u"<CEdit>"));
  EXPECT_EQ(ItemText(menu, 7), CString(u"<Drop>"));

  HMENU more = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemCount(more), 15);
  EXPECT_EQ(ItemText(more, 5), CString(u"&Other"));
  HMENU other = GetSubMenu(more, 5);
  ASSERT_NE(other, nullptr);
  // The command numbers are what a chosen entry sends, so they are pinned together with their
  // places; a moved or inserted entry shifts the positions behind it and fails here.
  EXPECT_EQ(GetMenuItemID(other, 0), 32928u);
  EXPECT_EQ(GetMenuItemID(other, 7), 32939u);
  EXPECT_EQ(GetMenuItemID(more, 11), 33005u);
  HMENU hide = GetSubMenu(more, 0);
  EXPECT_EQ(GetMenuItemCount(hide), 13);
  EXPECT_EQ(GetMenuItemID(hide, 12), 32960u);

  HMENU tree = GetSubMenu(menu, 1);
  EXPECT_EQ(GetMenuItemCount(tree), 19);
  EXPECT_EQ(GetMenuItemID(tree, 0), 32779u);
  EXPECT_EQ(GetMenuItemID(tree, 18), 32811u);
  HMENU operations = GetSubMenu(tree, 11);
  ASSERT_NE(operations, nullptr);
  EXPECT_EQ(GetMenuItemID(operations, 9), 32781u);
  // Destroying the menu destroys its submenus with it, so the handles from GetSubMenu need no call
  // of their own.
  DestroyMenu(menu);
}

}  // namespace
