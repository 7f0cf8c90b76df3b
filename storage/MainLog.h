// The deliverable's main log, reached through GetLog().
//
// The owner of the main log (the device-wide settings of the main program, or
// the getter of a library) creates the CLog and installs it with SetMainLog;
// until then, and after SetMainLog(nullptr), GetLog() answers a disabled log
// without file, so callers never test for null. The device-wide settings
// install theirs only when no log is installed: a library that runs the main
// program's dialog code (the quick entry) keeps its own log as the main one.
//
// Thread rules: GetLog may be called from any thread. Install and remove the
// main log while no other thread logs through the old one.
#pragma once

#include "platform/base/ProcessHook.h"
#include "storage/Log.h"

// The main log; never null.
CLog* GetLog();

// Makes `log` the main log (not owned); null restores the disabled default.
void SetMainLog(CLog* log);
// Makes `log` the main log when none is installed; true when it did.
bool SetMainLogIfNone(CLog* log);
// Installs a log (or null) and answers the one it replaced (null for the default).
CLog* ExchangeMainLog(CLog* log);

using CScopedMainLog = platform::ScopedHook<&ExchangeMainLog>;
