// Pictures made on one thread while another draws. cairo hands the objects
// it pools (contexts, clips) from thread to thread with atomics that
// ThreadSanitizer does not see; only the drawing lock, held around all of
// cairo's work, orders them for it. Under make tsan a picture made outside
// the lock reads as a race with the drawing that takes its pooled objects.
#include "platform/gui/gdi/Images.h"
#include "tests/platform/GdiTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The drawing lock (platform/gui/gdi/GdiInternal.h, which needs cairo's own
// headers).
namespace platform::gdi {
std::recursive_mutex& GdiLock();
}

namespace {

// Whether the thread waits in the kernel for a lock another holds.
bool WaitsForLock(pid_t thread) {
  std::ifstream wchan("/proc/self/task/" + std::to_string(thread) + "/wchan");
  std::string where;
  return std::getline(wchan, where) && where.rfind("futex", 0) == 0;
}

// A 1x1 24-bit BMP file, one red pixel.
const std::vector<BYTE> kOnePixelBmp = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                                // file header
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                        //
    0, 0, 255, 0};                                                                  // the pixel, padded

struct PictureMaker {
  const char* name;
  std::function<HGDIOBJ()> make;
};

class GdiLockTest : public testing::TestWithParam<PictureMaker> {};

TEST_P(GdiLockTest, APictureIsMadeOnlyOnceTheDrawingThreadLetsGo) {
  // This thread is in the middle of drawing, as a paint holds the lock.
  std::unique_lock drawing(platform::gdi::GdiLock());
  std::atomic<pid_t> maker{0};
  HGDIOBJ made = nullptr;
  std::thread thread([&] {
    maker = gettid();
    made = GetParam().make();
  });
  EXPECT_TRUE(vorbel::test::WaitUntil("the picture's maker waiting for the drawing lock",
                                      [&] { return maker != 0 && WaitsForLock(maker); }));
  {
    // Drawing now takes whatever cairo pooled last.
    vorbel::test::MemoryCanvas canvas(16, 16);
    RECT r{0, 0, 16, 16};
    DrawText(canvas.dc(), u"x", 1, &r, DT_SINGLELINE | DT_NOPREFIX);
  }
  drawing.unlock();
  thread.join();
  ASSERT_NE(made, nullptr);
  if (std::string(GetParam().name) == "IconFromData") {
    DestroyIcon(static_cast<HICON>(made));
  } else {
    DeleteObject(made);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Makers, GdiLockTest,
    testing::Values(PictureMaker{"Bitmap", [] { return HGDIOBJ(CreateBitmap(8, 8, 1, 32, nullptr)); }},
                    PictureMaker{"DibSection",
                                 [] {
                                   BITMAPINFO info{};
                                   info.bmiHeader.biSize = sizeof(info.bmiHeader);
                                   info.bmiHeader.biWidth = 8;
                                   info.bmiHeader.biHeight = -8;
                                   info.bmiHeader.biPlanes = 1;
                                   info.bmiHeader.biBitCount = 32;
                                   info.bmiHeader.biCompression = BI_RGB;
                                   void* bits = nullptr;
                                   return HGDIOBJ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
                                 }},
                    PictureMaker{"BitmapFromData",
                                 [] {
                                   return HGDIOBJ(platform::gdi::CreateBitmapFromImageData(kOnePixelBmp.data(),
                                                                                           kOnePixelBmp.size()));
                                 }},
                    PictureMaker{"IconFromData",
                                 [] {
                                   return HGDIOBJ(platform::gdi::CreateIconFromImageData(kOnePixelBmp.data(),
                                                                                         kOnePixelBmp.size(), 0, 0));
                                 }}),
    [](const testing::TestParamInfo<PictureMaker>& info) { return std::string(info.param.name); });

}  // namespace
