// The random person: from a seed and what the screen shows, the next thing
// to do. Each choice is drawn from one random engine seeded once, and it
// depends on nothing but the seed and the sights it was shown, so the same
// seed shown the same screens does the same steps (which is how a run is
// replayed).
//
// The choices are informed, so that a run goes deep rather than tapping
// blank space: taps aim at the command bar and, while a menu is open, at its
// items (the part of the screen that changed when it opened); at the tab
// strip, list rows and their check boxes, stars and expand boxes; at the
// "ok" of a dialog's caption and the buttons of a message box. Now and then
// the person leaves by File > Exit, the desktop's close button or SIGTERM,
// and the next start picks a data file and, when allowed, a screen size.
#pragma once

#include "tests/monkey/MonkeyScreen.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vorbel::monkey {

enum class Gesture {
  kTap,
  kDoubleTap,
  kHold,        // the stylus held down past the tap-and-hold time
  kRightClick,  // the desktop's finished tap-and-hold
  kDrag,
  kKey,   // one key, an xdotool key name: "Return", "Escape", "Up"...
  kType,  // a few letters
  kTerminate,  // SIGTERM to the program
  kClose,      // the desktop's close button
};

struct Action {
  Gesture gesture = Gesture::kTap;
  POINT at{};
  POINT to{};        // where a drag ends
  std::string keys;  // the key's name or the text typed
  std::string aim;   // what the person aimed at, for the log
  // The program is meant to end by it (the Exit item, SIGTERM, the close button).
  bool ends = false;

  bool operator==(const Action& other) const {
    return gesture == other.gesture && at.x == other.at.x && at.y == other.at.y && to.x == other.to.x &&
           to.y == other.to.y && keys == other.keys && aim == other.aim && ends == other.ends;
  }
};

// One line for the log: "tap 30,612 [bar: File]", "key Escape", "drag 40,22 -> 40,200 [rows]".
std::string Describe(const Action& action);
// Reads such a line back (the aim and a leading step number are optional).
std::optional<Action> ParseAction(const std::string& line);

// The program's top-level windows that tell what is up.
struct WindowCounts {
  int menus = 0;    // open menu levels
  int dialogs = 0;  // dialogs, property sheets included
  int boxes = 0;    // message boxes
};

// What the person sees before a step.
struct Sight {
  DesktopPicture before;  // the screen before the last step; empty after a start
  DesktopPicture now;
  WindowCounts windows;
};

// How the next program run starts.
enum class StartFile {
  kFixture,   // the data file with tasks, as the runs before left it
  kLastUsed,  // no file named: the one the program worked on last
  kEmpty,     // a new, empty data file
};
struct Start {
  std::string size;  // "480x640", "240x320" or "320x240"
  StartFile file = StartFile::kFixture;
};
// How a start file is named for a person, and in the log (read back by a replay).
const char* StartFileName(StartFile file);
const char* StartFileToken(StartFile file);
std::optional<StartFile> StartFileOfToken(const std::string& token);

class Plan {
 public:
  // `size` is one of the three sizes, or "mixed": each start may pick another.
  Plan(std::uint64_t seed, std::string size);

  Start NextStart();
  Action Next(const Sight& sight);

 private:
  int Below(int n);                                // 0 <= r < n
  bool Chance(int percent);                        // true `percent` times of 100
  int Pick(const std::vector<int>& weights);       // an index, by weight
  POINT Within(const CRect& box, int margin = 0);  // a point inside
  static Action Tap(POINT at, std::string aim);
  static Action Key(std::string name);

  Action InMenu(const Sight& sight, const ScreenLayout& layout);
  std::optional<Action> AnswerBox(const Sight& sight, const ScreenLayout& layout);
  Action AnswerDialog(const Sight& sight, const ScreenLayout& layout);
  Action OnScreen(const ScreenLayout& layout);
  Action AtRow(const ScreenLayout& layout, Gesture gesture);
  Action AtBar(const ScreenLayout& layout);
  Action AtTabs(const ScreenLayout& layout);
  Action Keys();
  Action Drag(const ScreenLayout& layout);

  std::mt19937_64 random_;
  std::string size_;
  std::string lastSize_;
  CRect focus_;       // what opened last: a menu level, a list, a box
  bool exiting_ = false;  // File was tapped to leave by its Exit item
};

}  // namespace vorbel::monkey
