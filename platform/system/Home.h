// Where the platform keeps per-user state outside data files: $VORBEL_HOME
// (default ~/.local/share/vorbel) holds the registry, the protected-data key
// and run/, the folder of named kernel objects and window endpoints.
//
// The environment is read on every call, so tests that point $VORBEL_HOME at
// a fresh folder see it at once. Thread-safe.
#pragma once

#include <filesystem>

namespace platform {

// $VORBEL_HOME, created (mode 0700) when missing. Empty path when it cannot be created.
std::filesystem::path VorbelHome();

// $VORBEL_HOME/run: created with mode 0700; refused (empty path, last error
// ERROR_ACCESS_DENIED) when it is a symbolic link, not ours, or open to others.
std::filesystem::path RunDir();

}  // namespace platform
