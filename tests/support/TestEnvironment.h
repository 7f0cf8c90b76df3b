// Every test runs in a fresh set of folders: $VORBEL_HOME (registry, run/),
// the documents folder and the temporary folder all point into one new
// directory that is removed after the test. Set VORBEL_KEEP_TEST_DIRS=1 to keep
// it for a look after a failure.
#pragma once

#include <filesystem>

namespace vorbel::test {

// The root of the current test's folders.
const std::filesystem::path& TestRoot();
// $VORBEL_HOME, $VORBEL_DOCUMENTS and $TMPDIR of the current test.
std::filesystem::path HomeDir();
std::filesystem::path DocumentsDir();
std::filesystem::path TempDir();

}  // namespace vorbel::test
