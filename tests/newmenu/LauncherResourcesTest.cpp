// The quick entry launcher's resources: its program icon, icon group 102 of
// three images, and the shell's high-resolution mark (HI_RES_AWARE of type
// CEUX, the word 1), compiled from the script the launcher carries.
#include "platform/gui/gdi/Images.h"
#include "platform/rc/ImageResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(LauncherResourcesTest, IconGroup102HoldsThreeImagesOfThreeSizes) {
  const platform::rc::ImageResource* icon = platform::rc::FindIcon(nullptr, 102);
  ASSERT_NE(icon, nullptr);
  // The icon directory: reserved 0, type 1, count; then 16 bytes an image.
  ASSERT_GE(icon->size, 6u);
  WORD header[3] = {};
  std::memcpy(header, icon->bytes, sizeof(header));
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1);
  ASSERT_EQ(header[2], 3);
  ASSERT_GE(icon->size, 6u + 3 * 16);
  std::set<int> widths;
  for (int i = 0; i < 3; ++i) {
    const BYTE* entry = icon->bytes + 6 + 16 * i;
    DWORD size = 0, offset = 0;
    std::memcpy(&size, entry + 8, 4);
    std::memcpy(&offset, entry + 12, 4);
    EXPECT_LE(static_cast<size_t>(offset) + size, icon->size) << "image " << i;
    widths.insert(entry[0] == 0 ? 256 : entry[0]);
  }
  EXPECT_EQ(widths.size(), 3u);
  HICON loaded = LoadIcon(nullptr, MAKEINTRESOURCE(102));
  EXPECT_NE(loaded, nullptr);
  if (loaded != nullptr) DestroyIcon(loaded);
}

TEST(LauncherResourcesTest, TheShellIsToldTheLauncherDrawsForHighResolutionScreens) {
  const platform::rc::CustomResource* aware = platform::rc::FindCustomResource(nullptr, u"HI_RES_AWARE", u"CEUX");
  ASSERT_NE(aware, nullptr);
  EXPECT_EQ(std::vector<BYTE>(aware->bytes, aware->bytes + aware->size), (std::vector<BYTE>{1, 0}));
}

}  // namespace
