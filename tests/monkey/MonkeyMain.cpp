// vorbel_monkey: a random person using the real program on an X server
// (see README.md beside this file; `make monkey` runs it).
#include "tests/monkey/MonkeySession.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

void Usage() {
  std::cerr << "usage: vorbel_monkey [--seed N] [--steps N] [--size 480x640|240x320|320x240|mixed]\n"
               "                     [--folder DIR] [--program PATH] [--known FILE] [--replay STEPS.LOG]\n"
               "                     [--display :N] [--start-seconds N] [--hang-seconds N] [--exit-seconds N]\n"
               "                     [--pause-ms N] [--keep-going] [--shots]\n";
}

// Compares the whole text, so a size turned round, such as "640x480", is refused.
bool IsSize(const std::string& size) {
  return size == "mixed" || size == "480x640" || size == "240x320" || size == "320x240";
}

}  // namespace

// Sets the defaults first, lets the arguments override them in order (the last one wins), and
// checks size and steps at the end. A bad command line answers 2 before anything is run; otherwise
// the exit code is what RunMonkey returns.
int main(int argc, char** argv) {
  vorbel::monkey::Settings settings;
  // Without --seed the clock picks one below 1000000, short enough to type again. A seed given by
  // hand is not cut down.
  settings.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000;
  settings.program = VORBEL_PROGRAM;
  settings.knownFaults = MONKEY_KNOWN_FAULTS;
  settings.folder = "monkey";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // The two options without a value are dealt with before the check for a following argument, so
    // either may stand last on the line.
    if (option == "--keep-going" || option == "--shots") {
      (option == "--shots" ? settings.shots : settings.keepGoing) = true;
      continue;
    }
    if (i + 1 >= argc) {
      Usage();
      return 2;
    }
    const std::string value = argv[++i];
    try {
      if (option == "--seed") settings.seed = std::stoull(value);
      else if (option == "--steps") settings.steps = std::stoi(value);
      else if (option == "--size") settings.size = value;
      else if (option == "--folder") settings.folder = value;
      else if (option == "--program") settings.program = value;
      else if (option == "--known") settings.knownFaults = value;
      else if (option == "--replay") settings.replayLog = value;
      else if (option == "--display") settings.display = value;
      else if (option == "--start-seconds") settings.startSeconds = std::stoi(value);
      else if (option == "--hang-seconds") settings.hangSeconds = std::stoi(value);
      else if (option == "--exit-seconds") settings.exitSeconds = std::stoi(value);
      else if (option == "--pause-ms") settings.pauseMs = std::stoi(value);
      else {
        Usage();
        return 2;
      }
    } catch (const std::exception&) {
      // std::stoi and std::stoull throw both for text that is no number and for one out of range;
      // both end here.
      std::cerr << "vorbel_monkey: " << option << " takes a number, not \"" << value << "\"\n";
      return 2;
    }
  }
  if (!IsSize(settings.size) || settings.steps < 1) {
    Usage();
    return 2;
  }
  // Fixed against the current directory now, so a later change of directory cannot move it.
  settings.folder = std::filesystem::absolute(settings.folder);
  return vorbel::monkey::RunMonkey(settings);
}
