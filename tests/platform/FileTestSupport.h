// Files for the file-system tests: a platform path in the test's temporary
// folder, and a host file's bytes written and read behind the platform's back.
#pragma once

#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::u16string InTemp(const std::string& name) { return platform::PlatformPath(vorbel::test::TempDir() / name); }

inline void WriteHostFile(const std::u16string& path, const std::string& content) {
  std::ofstream(platform::HostPath(path), std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::u16string& path) {
  std::ifstream in(platform::HostPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a one-byte host file, with the folders it lies in.
inline void Touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}
