// A fixture run once on each screen size it is given: the program's screen
// (VORBEL_SCREEN_SIZE and a fresh offscreen screen) and the storage core's
// metrics take that size before the fixture's own set-up, and the default
// screen is back after its tear-down.
//
//   class AboutOnEachScreen : public OnEachScreen<AppAboutTest> {};
//   INSTANTIATE_TEST_SUITE_P(Screens, AboutOnEachScreen, ProgramScreens(), ScreenName);
#pragma once

#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "storage/ScreenMetrics.h"
#include "tests/support/FixedScreen.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vorbel::test {

template <class Fixture>
class OnEachScreen : public Fixture, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  void SetUp() override {
    const ScreenSize screen = this->GetParam();
    m_size = SizeName(screen.width, screen.height);
    ::setenv("VORBEL_SCREEN_SIZE", m_size.c_str(), 1);
    platform::gdi::ResetScreen();
    m_metrics.emplace(screen.width, screen.height);
    m_metricsInstalled.emplace(&*m_metrics);
    Fixture::SetUp();
  }
  void TearDown() override {
    Fixture::TearDown();
    m_metricsInstalled.reset();
    ::unsetenv("VORBEL_SCREEN_SIZE");
    platform::gdi::ResetScreen();
    platform::gdi::OffscreenScreen::Start();
  }

  std::string m_size;  // "480x640"

 private:
  std::optional<FixedScreen> m_metrics;
  std::optional<CScopedScreenMetrics> m_metricsInstalled;
};

// The screens the program runs on, and their names, for INSTANTIATE_TEST_SUITE_P.
inline auto ProgramScreens() {
  return ::testing::Values(ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240});
}
inline std::string ScreenName(const ::testing::TestParamInfo<ScreenSize>& info) {
  return SizeName(info.param.width, info.param.height);
}

}  // namespace vorbel::test
