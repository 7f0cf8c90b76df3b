// Test helper: switches the process to a locale whose decimal point is a
// comma, for checks that number texts ignore the process locale. Uses an
// installed German (or similar) locale; otherwise builds de_DE.UTF-8 with
// localedef into the test's temporary folder. active() is false when neither
// works (the test then skips). Restores the previous locale when destroyed.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace vorbel::test {

class CommaLocale {
 public:
  CommaLocale() {
    saved_ = setlocale(LC_ALL, nullptr);
    if (const char* path = std::getenv("LOCPATH")) saved_locpath_ = path;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
      if (TrySet(name)) return;
    }
    if (std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
      std::filesystem::path dir = TempDir() / "locales";
      std::filesystem::create_directories(dir);
      std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != -1) {
        setenv("LOCPATH", dir.c_str(), 1);
        if (TrySet("de_DE.UTF-8")) return;
      }
    }
    Restore();
  }
  ~CommaLocale() { Restore(); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  bool TrySet(const char* name) {
    active_ = setlocale(LC_ALL, name) != nullptr && std::strcmp(localeconv()->decimal_point, ",") == 0;
    return active_;
  }

  void Restore() {
    if (saved_locpath_) {
      setenv("LOCPATH", saved_locpath_->c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
    setlocale(LC_ALL, saved_.c_str());
  }

  std::string saved_;
  std::optional<std::string> saved_locpath_;
  bool active_ = false;
};

}  // namespace vorbel::test
