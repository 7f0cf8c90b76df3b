// The threads Pango's fontconfig font map starts for its fontconfig work,
// which the ThreadSanitizer build leaves out of its checks (Fonts.cpp says
// why), and the Pango threads this process has started.
//
// Thread rules: any thread.
#pragma once

#include <string>
#include <vector>

namespace platform::gdi {

// Every thread the font map starts, by the name Pango gives it.
std::vector<std::string> PangoFontThreadNames();
// The names of the Pango threads ("[pango] ...") started so far, each once:
// the ThreadSanitizer build notes them as they start; other builds note none.
std::vector<std::string> PangoThreadsStarted();

}  // namespace platform::gdi
