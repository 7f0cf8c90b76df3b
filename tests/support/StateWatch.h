// Process-wide hooks and flags that a test must leave as it found them.
//
// Lower layers reach higher ones through a few process-wide hooks (the model
// host, the message box host, the dialog auto-answer, the test clock...). A
// test that installs one and forgets it changes what later tests see, so that
// they pass or fail by their order. The listener that every test binary
// installs reads each watched value before and after each test and fails the
// test that changed one; install hooks with the scoped guards beside them.
// It watches every hook the linked libraries list (platform/base/ProcessHook.h)
// and the clipboard.
#pragma once

namespace vorbel::test {

// Adds the listener; main calls it.
void InstallStateWatch();

}  // namespace vorbel::test
