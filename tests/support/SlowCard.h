// The slow-card shim (SlowCardShim.c) loaded into the programs that a test
// starts in a scope, with the shim's settings as its environment variables
// ("VORBEL_SLOW_CARD_GATE" and the others the shim reads). For test targets
// that call vorbel_slow_card (SLOW_CARD_SHIM names the shim).
#pragma once

#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

class ScopedSlowCard {
 public:
  explicit ScopedSlowCard(const std::vector<std::pair<const char*, std::string>>& settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The shim is plain C, loaded ahead of the sanitizers' runtime.
    const std::string asanOptions =
        (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0";
    m_env.emplace_back("ASAN_OPTIONS", asanOptions);
    m_env.emplace_back("LD_PRELOAD", std::string(SLOW_CARD_SHIM));
    for (const auto& [name, value] : settings) m_env.emplace_back(name, value);
  }

 private:
  std::list<ScopedEnv> m_env;
};

}  // namespace vorbel::test
