// IScreenMetrics: the screen size (the platform's system metrics) as the
// storage core's helpers see it. The drawing layer installs the real source;
// until then the default screen of this system answers: 480 x 640.
//
// Thread rules: install the source before other threads use it.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

class IScreenMetrics {
 public:
  virtual ~IScreenMetrics() = default;
  // Width and height of the screen in pixels.
  virtual int GetScreenWidth() = 0;
  virtual int GetScreenHeight() = 0;
};

constexpr int kDefaultScreenWidth = 480;
constexpr int kDefaultScreenHeight = 640;

// The installed source (not owned), or null for the default screen.
IScreenMetrics* GetScreenMetrics();
void SetScreenMetrics(IScreenMetrics* metrics);
// Installs a source (or null) and answers the one it replaced.
IScreenMetrics* ExchangeScreenMetrics(IScreenMetrics* metrics);

using CScopedScreenMetrics = platform::ScopedHook<&ExchangeScreenMetrics>;
