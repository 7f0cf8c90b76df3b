// Image lists, drag images, and pictures loaded from BMP/ICO/PNG data.
#include "platform/gui/gdi/ImageListApi.h"

#include "platform/base/HResult.h"
#include "platform/gui/gdi/Images.h"
#include "tests/platform/GdiTestSupport.h"
#include "tests/platform/TestColors.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using vorbel::test::MemoryCanvas;

namespace {


// Builds small pictures byte by byte, loads them as bitmaps, icons and image lists, and checks
// single pixels after drawing. Put16 and Put32 append little-endian numbers, MakeBmp uses them to
// write a whole BMP file, and MakeStrip turns such a file into the three-picture bitmap that
// several tests cut up. The canvas starts out white, so a white pixel in a check means that
// nothing was painted there. A bitmap added to a list still belongs to the test, which deletes it
// apart from the list.
void Put16(std::vector<BYTE>& b, int v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// Lowest byte first: 54 becomes 36 00 00 00 in hex. The unsigned type keeps the shifts free of
// sign bits.
void Put32(std::vector<BYTE>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A 24-bit bottom-up BMP file of a picture given as rows of COLORREFs.
std::vector<BYTE> MakeBmp(const std::vector<std::vector<COLORREF>>& rows) {
  // The first row sets the width for the whole picture, so there must be at least one row and the
  // others must be as long.
  int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  // BMP rows are padded to a multiple of 4 bytes: 6 pixels take 18 bytes and are stored in 20,
  // while 12 pixels take 36 and need no padding.
  int stride = (w * 3 + 3) / 4 * 4;
  std::vector<BYTE> b{'B', 'M'};
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header.
  Put32(b, 54 + stride * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, w);
  // A positive height declares the rows bottom-up, which is why the loop below writes the last row
  // first.
  Put32(b, h);
  Put16(b, 1);
  Put16(b, 24);
  // The six remaining header fields, 24 bytes in all; zero compression means plain pixels.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      COLORREF c = rows[y][x];
      // BMP stores blue, green, red, the reverse of the order in the macro RGB.
      b.push_back(GetBValue(c));
      b.push_back(GetGValue(c));
      b.push_back(GetRValue(c));
    }
    for (int p = w * 3; p < stride; ++p) b.push_back(0);
  }
  return b;
}

// Three 4x4 pictures side by side: red, blue, red; each with a magenta corner pixel.
HBITMAP MakeStrip() {
  std::vector<std::vector<COLORREF>> rows(4, std::vector<COLORREF>(12));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) rows[y][x] = (x / 4 == 1) ? kBlue : kRed;
  // The corners lie at x = 0, 4 and 8 of the top row. The one at 0 is also the pixel that
  // CLR_DEFAULT picks as the mask colour.
  for (int n = 0; n < 3; ++n) rows[0][n * 4] = kMagenta;
  std::vector<BYTE> bmp = MakeBmp(rows);
  return platform::gdi::CreateBitmapFromImageData(bmp.data(), bmp.size());
}

TEST(ImageListTest, AddMaskedCutsTheBitmapAndMakesTheMaskColourTransparent) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 1);
  HBITMAP strip = MakeStrip();
  ASSERT_NE(strip, nullptr);
  // The answer is the index of the first picture added, not how many: a strip 12 wide cut every 4
  // pixels adds three.
  EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, 4);

  MemoryCanvas c(20, 10);
  // Picture 1 covers 2 to 5 in both directions, so (5, 5) is its last pixel and (6, 6) the first
  // one outside.
  ASSERT_TRUE(ImageList_Draw(list, 1, c.dc(), 2, 2, ILD_NORMAL));
  EXPECT_EQ(c.At(2, 2), kWhite);  // the corner shows what was beneath
  EXPECT_EQ(c.At(3, 2), kBlue);
  EXPECT_EQ(c.At(5, 5), kBlue);
  EXPECT_EQ(c.At(6, 6), kWhite);

  // With a background colour, ILD_NORMAL fills the transparent part; ILD_TRANSPARENT does not.
  ImageList_SetBkColor(list, RGB(0, 255, 0));
  ImageList_Draw(list, 0, c.dc(), 10, 2, ILD_NORMAL);
  EXPECT_EQ(c.At(10, 2), RGB(0, 255, 0));
  ImageList_Draw(list, 0, c.dc(), 15, 2, ILD_TRANSPARENT);
  EXPECT_EQ(c.At(15, 2), kWhite);
  EXPECT_EQ(c.At(16, 2), kRed);

  EXPECT_FALSE(ImageList_Draw(list, 3, c.dc(), 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list, -1, c.dc(), 0, 0, ILD_NORMAL));
  DeleteObject(strip);
  ImageList_Destroy(list);
}

TEST(ImageListTest, SelectedStyleBlendsTowardsTheHighlight) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 1);
  HBITMAP strip = MakeStrip();
  ImageList_AddMasked(list, strip, CLR_DEFAULT);  // the top-left pixel: magenta
  MemoryCanvas c(10, 10);
  ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_SELECTED);
  COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF blended = c.At(1, 1);
  // Half picture, half highlight: the picture's red is 255 and its blue 0. The tolerance of 2
  // allows for rounding.
  EXPECT_NEAR(GetRValue(blended), (255 + GetRValue(hi)) / 2, 2);
  EXPECT_NEAR(GetBValue(blended), (0 + GetBValue(hi)) / 2, 2);
  EXPECT_EQ(c.At(0, 0), kWhite);  // still transparent
  // Zero width and height draw the picture at its full size. A quarter of black leaves 255 * 3 / 4
  // = 191 of the red.
  ImageList_DrawEx(list, 0, c.dc(), 5, 5, 0, 0, CLR_NONE, RGB(0, 0, 0), ILD_BLEND25);
  EXPECT_NEAR(GetRValue(c.At(6, 6)), 255 * 3 / 4, 2);
  DeleteObject(strip);
  ImageList_Destroy(list);
}

TEST(ImageListTest, DuplicateIsIndependentAndRemoveShrinks) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 1);
  HBITMAP strip = MakeStrip();
  ImageList_AddMasked(list, strip, kMagenta);
  HIMAGELIST copy = ImageList_Duplicate(list);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_EQ(ImageList_GetImageCount(copy), 3);
  // Destroyed before the copy is drawn, so the copy must hold pixels of its own.
  ImageList_Destroy(list);
  MemoryCanvas c(10, 10);
  EXPECT_TRUE(ImageList_Draw(copy, 2, c.dc(), 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_TRUE(ImageList_RemoveAll(copy));
  EXPECT_EQ(ImageList_GetImageCount(copy), 0);
  ImageList_Destroy(copy);
  // A handle already destroyed must be recognised: a second destroy fails and the count reads 0.
  EXPECT_FALSE(ImageList_Destroy(copy));
  EXPECT_EQ(ImageList_GetImageCount(copy), 0);
  DeleteObject(strip);
}

TEST(ImageListTest, WithoutMaskFlagPicturesAreOpaque) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32, 3, 1);
  HBITMAP strip = MakeStrip();
  // Without ILC_MASK the list has nowhere to keep transparency, so the mask colour stays an
  // ordinary colour.
  ImageList_AddMasked(list, strip, kMagenta);
  MemoryCanvas c(10, 10);
  ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.At(0, 0), kMagenta);
  DeleteObject(strip);
  ImageList_Destroy(list);
}

TEST(ImageListTest, IconsGoInAndComeOut) {
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  HICON icon = LoadIcon(nullptr, IDI_HAND);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
  HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
  ASSERT_NE(back, nullptr);
  MemoryCanvas c(10, 10);
  EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, back, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.At(0, 0), kWhite);  // a disc: the corner is transparent
  EXPECT_NE(c.At(2, 4), kWhite);
  // ImageList_GetIcon makes a new icon, which the caller has to destroy.
  DestroyIcon(back);
  EXPECT_TRUE(DestroyIcon(icon));  // system icons stay
  EXPECT_NE(LoadIcon(nullptr, IDI_HAND), nullptr);
  ImageList_Destroy(list);
}

TEST(ImageListTest, DragImageFollowsItsCalls) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 1);
  HBITMAP strip = MakeStrip();
  ImageList_AddMasked(list, strip, kMagenta);
  EXPECT_FALSE(ImageList_DragEnter(nullptr, 1, 1));  // no drag begun
  // Drags picture 1, with the hot spot 2 across and 3 down from its corner.
  ASSERT_TRUE(ImageList_BeginDrag(list, 1, 2, 3));
  ImageList_Destroy(list);  // the drag keeps its own copy
  EXPECT_TRUE(ImageList_DragEnter(nullptr, 10, 20));
  EXPECT_TRUE(ImageList_DragMove(30, 40));
  POINT pos, hot;
  // Hands back the place of the last move and the hot spot given at the start; the drag's list
  // holds just the dragged picture.
  HIMAGELIST drag = ImageList_GetDragImage(&pos, &hot);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(pos.x, 30);
  EXPECT_EQ(hot.y, 3);
  EXPECT_EQ(ImageList_GetImageCount(drag), 1);
  EXPECT_TRUE(platform::gdi::CurrentDragImage().visible);
  ImageList_DragShowNolock(FALSE);
  EXPECT_FALSE(platform::gdi::CurrentDragImage().visible);
  // Hiding the picture leaves the drag running; only this call ends it, after which there is no
  // drag image to get.
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  DeleteObject(strip);
}

TEST(ImageListTest, LoadImageReadsBmpFilesAndRejectsBadData) {
  std::vector<std::vector<COLORREF>> rows(2, std::vector<COLORREF>(6, kRed));
  rows[0][0] = kBlue;
  std::vector<BYTE> bmp = MakeBmp(rows);
  auto path = vorbel::test::TempDir() / "strip.bmp";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything loads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  std::string narrow = path.string();
  std::u16string wide(narrow.begin(), narrow.end());

  // Pictures 2 wide cut the 6-pixel bitmap into three.
  HIMAGELIST list = ImageList_LoadImage(nullptr, wide.c_str(), 2, 1, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  MemoryCanvas c(4, 4);
  ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.At(0, 0), kWhite);  // blue was the mask colour (top-left pixel)
  EXPECT_EQ(c.At(1, 1), kRed);
  ImageList_Destroy(list);

  HBITMAP bm = static_cast<HBITMAP>(LoadImage(nullptr, wide.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bm, nullptr);
  BITMAP info{};
  GetObject(bm, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 6);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 24);
  DeleteObject(bm);

  // Truncated, lying about its size, or not an image at all.
  std::vector<std::vector<BYTE>> bad = {
      std::vector<BYTE>(bmp.begin(), bmp.begin() + 40),
      std::vector<BYTE>(bmp.begin(), bmp.end() - 5),
      {'B', 'M', 0, 0},
      {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
  };
  std::vector<BYTE> huge = bmp;
  // Bytes 18 to 21 hold the width, lowest first; with both changes it reads 0x7F0000FF instead of
  // 6.
  huge[18] = 0xFF;  // width far beyond the data
  huge[21] = 0x7F;
  bad.push_back(huge);
  for (const auto& data : bad) {
    // Cleared each time round, so an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(platform::gdi::CreateBitmapFromImageData(data.data(), data.size()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  EXPECT_EQ(LoadImage(nullptr, u"/no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(31999)), nullptr);  // no such bitmap here
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(ImageListTest, PngRoundTripAndIconFiles) {
  MemoryCanvas c(6, 4);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 3, 4};
  FillRect(c.dc(), &r, red);
  DeleteObject(red);
  auto path = vorbel::test::TempDir() / "out.png";
  ASSERT_EQ(platform::gdi::SaveBitmapAsPng(c.bitmap(), path), S_OK);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  std::vector<BYTE> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HBITMAP back = platform::gdi::CreateBitmapFromImageData(png.data(), png.size());
  ASSERT_NE(back, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, back);
  EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
  EXPECT_EQ(GetPixel(dc, 4, 1), kWhite);
  // The bitmap must leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(back);

  // An ICO file with one 24-bit 2x2 entry whose AND mask hides one pixel.
  std::vector<BYTE> ico;
  // The ICO header: a reserved zero, type 1 for icons, and one entry.
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, 1);
  std::vector<BYTE> dib;
  Put32(dib, 40);
  Put32(dib, 2);
  // The height counts the colour rows and the mask rows together: 2 + 2.
  Put32(dib, 4);  // doubled height
  Put16(dib, 1);
  Put16(dib, 24);
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  for (int y = 0; y < 2; ++y) {  // two rows of two blue pixels, padded to 8 bytes
    for (int x = 0; x < 2; ++x) {
      dib.push_back(255);
      dib.push_back(0);
      dib.push_back(0);
    }
    dib.push_back(0);
    dib.push_back(0);
  }
  // Mask rows hold one bit a pixel, padded to 4 bytes. The first byte written is 0x80, whose top
  // bit is the left pixel; as the bottom row comes first, this hides (0, 1).
  Put32(dib, 0x00000080);  // bottom row: left pixel masked out
  Put32(dib, 0);
  ico.insert(ico.end(), {2, 2, 0, 0});
  Put16(ico, 1);
  Put16(ico, 24);
  Put32(ico, static_cast<std::uint32_t>(dib.size()));
  // The picture data begins after the 6-byte header and one 16-byte entry.
  Put32(ico, 22);
  ico.insert(ico.end(), dib.begin(), dib.end());
  HICON icon = platform::gdi::CreateIconFromImageData(ico.data(), ico.size(), 0, 0);
  ASSERT_NE(icon, nullptr);
  MemoryCanvas d(4, 4);
  DrawIcon(d.dc(), 0, 0, icon);
  EXPECT_EQ(d.At(0, 0), kBlue);
  EXPECT_EQ(d.At(0, 1), kWhite);
  EXPECT_EQ(d.At(1, 1), kBlue);
  DestroyIcon(icon);
  // Leaves 8 bytes of the 40-byte picture header, so the entry points past the end of the data.
  ico.resize(30);
  EXPECT_EQ(platform::gdi::CreateIconFromImageData(ico.data(), ico.size(), 0, 0), nullptr);
}

}  // namespace
