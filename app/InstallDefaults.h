// The installation defaults: what an installer writes into the registry (the
// install folder, the store switch, the reminder service's key), kept as a
// registry script (resources/vorbel/install.reg) that the programs carry. The
// main program applies it at its first start, the utility whenever it sets
// the installation up (startservice).
//
// The script's $(InstallDir) is the folder of the running program, where
// the programs and libraries of the installation lie together.
#pragma once

#include "platform/base/HResult.h"

#include <string_view>

// Applies the script when any of its keys is missing: HKCU "Software\VBQ\VBQ",
// HKLM "Services\VBQRem" or HKLM "SOFTWARE\Apps\Quendrix PocketPC Edition";
// S_FALSE when all exist. Only missing values are written: a value already
// there (Keep 0, an engine switch) stays. Setting an installation up
// (`installing`) applies it whatever keys are there and writes the install
// folder: the installation is then the one in the running program's folder.
// When that folder is not known (the program's path cannot be read, does not
// fit MAX_PATH or names no folder) nothing is written and the reason is
// logged. A failure is logged and answered.
HRESULT ApplyInstallDefaults(std::string_view script, bool installing = false);
