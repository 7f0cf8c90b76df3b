// The style bits that a control is given and leaves alone on purpose, each
// with why: the one place that names them. Every other style bit the
// resource scripts give a control, the control (or the window manager, for
// the WS_ bits every window has) honours; tests/platform/styles holds what
// each does, against the styles the compiled scripts use.
//
// Constant data; any thread.
#pragma once

#include "platform/base/Types.h"

#include <span>
#include <string_view>

namespace platform::controls {

struct IgnoredStyle {
  std::u16string_view className;  // as scripts name it, any case; u"*" for every class
  std::string_view name;
  DWORD mask;   // the bits the style takes up
  DWORD value;  // what they hold for it
  std::string_view why;
};

std::span<const IgnoredStyle> IgnoredStyles();

}  // namespace platform::controls
