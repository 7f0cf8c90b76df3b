// A run of the random person against the real program on an X server:
// started on a data file at a screen size, shown each step's screen, its
// gestures made with xdotool, started again after it ends, and watched for
// faults after every step:
//   - a sanitizer report on its standard error (AddressSanitizer,
//     LeakSanitizer at its end, UndefinedBehaviorSanitizer);
//   - a crash (ended by a signal) or an end with another exit code than 0;
//   - a hang: it shows no window `startSeconds` after a start, its windows
//     stop answering (a WM_NULL sent to its main window goes unanswered
//     for `hangSeconds`), it shows no window for
//     `exitSeconds` while it runs (it does not end after File > Exit), it
//     does not end within `exitSeconds` of SIGTERM, or it reports that it
//     ended late.
// A fault prints the seed, the step and the steps that led to it, the
// report's top frames, and how to replay it; a fault on the known list is
// counted and the run goes on with the program started again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorbel::monkey {

struct Settings {
  std::uint64_t seed = 1;
  int steps = 500;
  std::string size = "mixed";           // "480x640", "240x320", "320x240" or "mixed"
  std::filesystem::path program;        // the sanitized vorbel
  std::filesystem::path folder;         // the run's home, documents, logs; made afresh
  std::filesystem::path knownFaults;    // the list of known faults; none when empty
  std::filesystem::path replayLog;      // a steps.log to do again, instead of the seed's choices
  std::string display;                  // an X display to run on instead of a private one
  int startSeconds = 120;  // for the first window of a sanitized start on a loaded machine
  int hangSeconds = 60;
  int exitSeconds = 40;
  int pauseMs = 0;         // a pause after each step, for a person watching
  bool keepGoing = false;  // a new fault is noted and the run goes on
  bool shots = false;      // the screen each step saw, kept as shots/step-N.png
};

// Runs the steps; 0 when no new fault was seen, 1 when one was, 2 when the
// run could not be set up.
int RunMonkey(const Settings& settings);

}  // namespace vorbel::monkey
