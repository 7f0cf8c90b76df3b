// An environment variable set (or unset) for a scope, put back as it was on
// every way out: for a program a test starts meanwhile, which takes the
// environment along, or for a switch the code under test reads.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vorbel::test {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) m_old = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace vorbel::test
