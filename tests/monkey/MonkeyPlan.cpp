/*
 * Chooses what the random person does next, and turns actions into lines of text and back. Next
 * compares two pictures of the screen, remembers the box that changed last, and picks by what is
 * open: a menu, a message box, a dialog or the plain screen. The helpers then draw a gesture and a
 * spot by weight. All draws go through Below and one seeded generator, so the same seed and the
 * same sights give the same actions, and a draw added, dropped or moved changes what follows it.
 * NextStart clears what was remembered of the program's last run.
 */
#include "tests/monkey/MonkeyPlan.h"

#include <array>
#include <regex>
#include <sstream>
#include <utility>

namespace vorbel::monkey {
namespace {

struct GestureName {
  Gesture gesture;
  const char* name;
};
// Read both ways: Describe writes these names and ParseAction looks them up. A gesture without a
// row here would be written without a name and could not be read back. Names may hold only small
// letters and hyphens, as the pattern in ParseAction demands.
constexpr std::array<GestureName, 9> kGestureNames{{
    {Gesture::kTap, "tap"},
    {Gesture::kDoubleTap, "double-tap"},
    {Gesture::kHold, "hold"},
    {Gesture::kRightClick, "right-click"},
    {Gesture::kDrag, "drag"},
    {Gesture::kKey, "key"},
    {Gesture::kType, "type"},
    {Gesture::kTerminate, "terminate"},
    {Gesture::kClose, "close"},
}};

// What "mixed" draws from; any other size given to the Plan is used as it is.
constexpr std::array<const char*, 3> kSizes{"480x640", "240x320", "320x240"};

// Keys a person presses: moving about, answering, editing.
constexpr std::array<const char*, 13> kKeys{"Return", "Escape", "Up", "Down", "Left", "Right", "Tab",
                                           "Delete", "BackSpace", "space", "Home", "End", "Next"};
constexpr std::array<const char*, 3> kMenuKeys{"Up", "Down", "Return"};
// The last word is Café as UTF-8 bytes. A word may not hold a line break, since ParseAction's
// pattern would not match it.
constexpr std::array<const char*, 7> kWords{"milk", "Call Ann", "x", "Report 2", "Zz", "tomorrow 9:00", "Caf\xc3\xa9"};

// Where the command bar's menus and toolbar icons and the tab strip's tabs
// are, in device units from the left (the More button from the right), and
// how often each is aimed at: the Edit menu, where tasks are made, moved,
// undone and redone, most.
struct Spot {
  int units;
  const char* name;
  // Only AtBar reads the weight; tabs and row parts are drawn evenly.
  int weight = 1;
};
// File has to stay first, because Next opens it by index 0 to exit. The weights add up to 12, and
// AtBar adds 1 for a tap anywhere, so Edit gets 4 taps in 13.
constexpr std::array<Spot, 8> kBarSpots{{{15, "File", 2},
                                         {47, "Edit", 4},
                                         {83, "Tools"},
                                         {115, "icon 1"},
                                         {138, "icon 2"},
                                         {161, "icon 3"},
                                         {184, "icon 4"},
                                         {207, "icon 5"}}};
constexpr std::array<Spot, 3> kTabSpots{{{25, "Outline"}, {70, "To-Do"}, {120, "Contexts"}}};

// The parts of a row a tap aims at, in device units from the left (the star
// from the right).
constexpr std::array<Spot, 4> kRowSpots{{{9, "expand box"}, {25, "check box"}, {70, "caption"}, {-11, "star"}}};

}  // namespace

// Writes the gesture, its argument, the aim in brackets and a closing "ends", for example "tap
// 70,120 [row 3 caption]", "type 'milk'" or "terminate ends". The form has to stay in step with
// the pattern in ParseAction.
std::string Describe(const Action& action) {
  std::ostringstream line;
  for (const GestureName& g : kGestureNames) {
    if (g.gesture == action.gesture) line << g.name;
  }
  switch (action.gesture) {
    case Gesture::kKey:
      line << ' ' << action.keys;
      break;
    case Gesture::kType:
      line << " '" << action.keys << "'";
      break;
    case Gesture::kTerminate:
    case Gesture::kClose:
      break;
    case Gesture::kDrag:
      line << ' ' << action.at.x << ',' << action.at.y << " -> " << action.to.x << ',' << action.to.y;
      break;
    default:
      line << ' ' << action.at.x << ',' << action.at.y;
      break;
  }
  if (!action.aim.empty()) line << " [" << action.aim << ']';
  if (action.ends) line << " ends";
  return line.str();
}

// Reads a line of Describe back, with or without a step number such as "#12" before it. Gives
// nothing for an unknown gesture or one without the argument it needs.
std::optional<Action> ParseAction(const std::string& text) {
  // Groups: 1 gesture, 2 and 3 the point, 4 and 5 the end of a drag, 6 typed text, 7 a key, 8 the
  // aim, 9 "ends". The (?!ends$) keeps "terminate ends" from being read as a gesture with a key
  // named "ends", which would be refused below.
  static const std::regex kLine(
      R"(^\s*(?:#\d+\s+)?([a-z-]+)(?:\s+(-?\d+),(-?\d+)(?:\s+->\s+(-?\d+),(-?\d+))?|\s+'(.*)'|\s+(?!ends$)([A-Za-z_0-9]+))?)"
      R"((?:\s+\[([^\]]*)\])?(\s+ends)?\s*$)");
  std::smatch m;
  if (!std::regex_match(text, m, kLine)) return std::nullopt;
  Action action;
  bool known = false;
  for (const GestureName& g : kGestureNames) {
    if (m[1] == g.name) {
      action.gesture = g.gesture;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  const bool hasPoint = m[2].matched, hasText = m[6].matched, hasKey = m[7].matched;
  switch (action.gesture) {
    case Gesture::kKey:
      if (!hasKey) return std::nullopt;
      action.keys = m[7];
      break;
    case Gesture::kType:
      if (!hasText) return std::nullopt;
      action.keys = m[6];
      break;
    case Gesture::kTerminate:
    case Gesture::kClose:
      if (hasPoint || hasText || hasKey) return std::nullopt;
      break;
    case Gesture::kDrag:
      // A drag needs its second point; the first is then read by the default case, as for a tap.
      if (!m[4].matched) return std::nullopt;
      action.to = POINT{std::stoi(m[4]), std::stoi(m[5])};
      [[fallthrough]];
    default:
      if (!hasPoint) return std::nullopt;
      action.at = POINT{std::stoi(m[2]), std::stoi(m[3])};
      break;
  }
  // A group that did not take part gives an empty string, so a line without brackets leaves the
  // aim empty.
  action.aim = m[8];
  action.ends = m[9].matched;
  return action;
}

namespace {
// The token is the form StartFileOfToken reads back; the name is for people and is not accepted
// there.
struct StartFileWords {
  StartFile file;
  const char* token;
  const char* name;
};
constexpr std::array<StartFileWords, 3> kStartFiles{{
    {StartFile::kFixture, "tasks", "the file with tasks"},
    {StartFile::kLastUsed, "last-used", "the file used last"},
    {StartFile::kEmpty, "empty", "a new empty file"},
}};
}  // namespace

const char* StartFileName(StartFile file) {
  for (const StartFileWords& words : kStartFiles) {
    if (words.file == file) return words.name;
  }
  return "";
}

const char* StartFileToken(StartFile file) {
  for (const StartFileWords& words : kStartFiles) {
    if (words.file == file) return words.token;
  }
  return "";
}

std::optional<StartFile> StartFileOfToken(const std::string& token) {
  for (const StartFileWords& words : kStartFiles) {
    if (token == words.token) return words.file;
  }
  return std::nullopt;
}

Plan::Plan(std::uint64_t seed, std::string size) : random_(seed), size_(std::move(size)) {}

// A number from 0 to n - 1. For n of 1 or less it is 0 without touching the generator, which also
// avoids a division by zero.
int Plan::Below(int n) { return n <= 1 ? 0 : static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

bool Plan::Chance(int percent) { return Below(100) < percent; }

// Gives an index as often as its share of the total. With {60, 25, 15} and r = 70, the first
// weight leaves 10, which is below 25, so the answer is 1. If all weights are 0, so is the answer.
int Plan::Pick(const std::vector<int>& weights) {
  int total = 0;
  for (int w : weights) total += w;
  int r = Below(total);
  for (size_t i = 0; i < weights.size(); ++i) {
    if (r < weights[i]) return static_cast<int>(i);
    r -= weights[i];
  }
  return 0;
}

// A box too small for its margins still gives a point: 6 wide with a margin of 4 leaves -2, raised
// to 1, so x is left + 4. The braces evaluate x before y, which keeps the order of the draws
// fixed.
POINT Plan::Within(const CRect& box, int margin) {
  const int width = std::max<int>(1, box.Width() - 2 * margin), height = std::max<int>(1, box.Height() - 2 * margin);
  return POINT{box.left + margin + Below(width), box.top + margin + Below(height)};
}

Action Plan::Tap(POINT at, std::string aim) { return Action{.at = at, .aim = std::move(aim)}; }

Action Plan::Key(std::string name) { return Action{.gesture = Gesture::kKey, .keys = std::move(name)}; }

Start Plan::NextStart() {
  Start start;
  // Has to be read before lastSize_ is set below, as an empty one is the only sign of the first
  // start.
  const bool first = lastSize_.empty();
  if (size_ != "mixed") {
    start.size = size_;
  } else if (first || Chance(50)) {
    start.size = kSizes[Below(static_cast<int>(kSizes.size()))];
  } else {
    start.size = lastSize_;
  }
  lastSize_ = start.size;
  // The first start has no file used last.
  start.file = first ? (Chance(75) ? StartFile::kFixture : StartFile::kEmpty)
                     : std::array{StartFile::kFixture, StartFile::kLastUsed, StartFile::kEmpty}[Pick({60, 25, 15})];
  // Both describe the screen of the run that ended and would mislead the first action of the new
  // one.
  focus_ = CRect();
  exiting_ = false;
  return start;
}

Action Plan::Next(const Sight& sight) {
  const ScreenLayout layout = LayoutOf(sight.now.width, sight.now.height);
  const std::vector<CRect> fresh = ChangedBoxes(sight.before, sight.now, layout.Scaled(4), 6);
  // When nothing changed, the older box stays, so a menu that stands still can still be aimed at.
  if (!fresh.empty()) focus_ = fresh.front();

  // Leaving by the menu takes two calls: one taps File, the next taps the last item, 12 units
  // above the menu's bottom edge. The flag is dropped at once, so if no menu came up the person
  // simply goes on with something else.
  if (exiting_) {
    exiting_ = false;
    if (sight.windows.menus > 0 && !focus_.IsRectEmpty()) {
      const CRect menu = MenuBox(sight.now, focus_);
      Action exit = Tap(POINT{(menu.left + menu.right) / 2, menu.bottom - layout.Scaled(12)}, "File: last item");
      exit.ends = true;
      return exit;
    }
  }
  if (sight.windows.menus > 0) return InMenu(sight, layout);
  // The other half of the time, or when no caption is found, the person does not answer the box
  // and may tap elsewhere.
  if (sight.windows.boxes > 0 && Chance(50)) {
    if (std::optional<Action> answer = AnswerBox(sight, layout)) return *answer;
  }
  if (sight.windows.dialogs > 0 && Chance(8)) return AnswerDialog(sight, layout);
  const bool mainOnTop = sight.windows.dialogs == 0 && sight.windows.boxes == 0;
  // Out of 1020: about 2 in 100 try to exit by the menu, 1 in 510 terminates and 1 in 1020 closes.
  // Only the exit needs the main window on top; otherwise that draw becomes an ordinary action.
  switch (Pick({20, 2, 1, 997})) {
    case 0:
      if (!mainOnTop) break;
      exiting_ = true;
      return Tap(POINT{layout.Scaled(kBarSpots[0].units), layout.bar.CenterPoint().y}, "bar: File, to exit");
    case 1:
      return Action{.gesture = Gesture::kTerminate, .ends = true};
    case 2:
      return Action{.gesture = Gesture::kClose, .ends = true};
    default:
      break;
  }
  return OnScreen(layout);
}

// Weights out of 100. Without a remembered box there is no place to look for the menu, so an item
// tap turns into an action anywhere on the screen.
Action Plan::InMenu(const Sight& sight, const ScreenLayout& layout) {
  switch (Pick({62, 14, 12, 12})) {
    case 0:
      if (focus_.IsRectEmpty()) break;
      return Tap(Within(MenuBox(sight.now, focus_), layout.Scaled(4)), "menu item");
    case 1: {
      const char* key = kMenuKeys[Below(static_cast<int>(kMenuKeys.size()))];
      if (Chance(30)) key = std::array{"Escape", "Left", "Right"}[Below(3)];
      return Key(key);
    }
    case 2:
      return AtBar(layout);
    default:
      break;
  }
  return OnScreen(layout);
}

std::optional<Action> Plan::AnswerBox(const Sight& sight, const ScreenLayout& layout) {
  // The lowest caption is the box's: a full-screen dialog under it has its own at the top.
  const std::vector<CRect> captions = Captions(sight.now, layout.Scaled(40));
  if (captions.empty()) return std::nullopt;
  const CRect box = BoxBelow(sight.now, captions.back());
  const std::vector<CRect> buttons = Buttons(sight.now, box, layout.Scaled(20), layout.Scaled(10));
  // Without a button in sight the first case falls to Return, like the second.
  switch (Pick({60, 25, 15})) {
    case 0:
      if (buttons.empty()) break;
      return Tap(buttons[Below(static_cast<int>(buttons.size()))].CenterPoint(), "box button");
    case 1:
      break;
    default:
      return Key("Escape");
  }
  return Key("Return");
}

// Weights out of 100 in both draws, so a tap on a row comes up in 0.50 * 0.33, about 16 of 100
// actions. A tap at what opened last becomes one anywhere if nothing is remembered.
Action Plan::OnScreen(const ScreenLayout& layout) {
  const CRect screen(0, 0, layout.width, layout.height);
  switch (Pick({50, 7, 6, 4, 6, 20, 7})) {
    case 0:  // tap
      switch (Pick({25, 12, 33, 15, 15})) {
        case 0: return AtBar(layout);
        case 1: return AtTabs(layout);
        case 2: return AtRow(layout, Gesture::kTap);
        case 3:
          if (!focus_.IsRectEmpty()) return Tap(Within(focus_), "what opened last");
          break;
        default: break;
      }
      return Tap(Within(screen), "anywhere");
    case 1: {  // double tap
      // AtRow and Tap only supply the spot and the aim here; the gesture is put over theirs.
      Action action = Chance(70) ? AtRow(layout, Gesture::kTap) : Tap(Within(screen), "anywhere");
      action.gesture = Gesture::kDoubleTap;
      return action;
    }
    case 2: {  // hold
      Action action = Chance(70) ? AtRow(layout, Gesture::kTap) : Tap(Within(screen), "anywhere");
      action.gesture = Gesture::kHold;
      return action;
    }
    case 3: {
      Action action = AtRow(layout, Gesture::kTap);
      action.gesture = Gesture::kRightClick;
      return action;
    }
    case 4: return Drag(layout);
    case 5: return Keys();
    default:
      return Action{.gesture = Gesture::kType, .keys = kWords[Below(static_cast<int>(kWords.size()))]};
  }
}

Action Plan::AnswerDialog(const Sight& sight, const ScreenLayout& layout) {
  // Its "ok" in the caption, else the keys that answer.
  const std::vector<CRect> captions = Captions(sight.now, layout.Scaled(40));
  // Takes the topmost caption, where AnswerBox takes the lowest. If no button is found in it, a
  // key answers instead.
  if (!captions.empty() && Chance(60)) {
    const CRect ok = CaptionButton(sight.now, captions.front(), layout.scale);
    if (!ok.IsRectEmpty()) return Tap(ok.CenterPoint(), "caption ok");
  }
  return Key(Chance(50) ? "Escape" : "Return");
}

// Aims at the middle of a row that fits the body, whether or not a task is there. One time in five
// x is anywhere across the width instead of at a named part.
Action Plan::AtRow(const ScreenLayout& layout, Gesture gesture) {
  const int rows = std::max(1, layout.body.Height() / layout.row);
  const int row = Below(rows);
  const int y = layout.body.top + row * layout.row + layout.row / 2;
  const int which = Below(static_cast<int>(kRowSpots.size()) + 1);
  Action action;
  action.gesture = gesture;
  if (which == static_cast<int>(kRowSpots.size())) {
    action.at = POINT{Below(layout.width), y};
    action.aim = "row " + std::to_string(row + 1);
  } else {
    const Spot& spot = kRowSpots[which];
    // Negative units count from the right: if Scaled doubles them, the star's -11 is -22, and x is
    // 458 on a screen 480 wide.
    const int x = spot.units >= 0 ? layout.Scaled(spot.units) : layout.width + layout.Scaled(spot.units);
    action.at = POINT{x, y};
    action.aim = "row " + std::to_string(row + 1) + " " + spot.name;
  }
  return action;
}

Action Plan::AtBar(const ScreenLayout& layout) {
  const int y = layout.bar.CenterPoint().y;
  std::vector<int> weights;
  for (const Spot& spot : kBarSpots) weights.push_back(spot.weight);
  weights.push_back(1);  // anywhere along it
  // The index one past the table stands for the weight added last.
  const int which = Pick(weights);
  if (which == static_cast<int>(kBarSpots.size())) return Tap(POINT{Below(layout.width), y}, "bar");
  return Tap(POINT{layout.Scaled(kBarSpots[which].units), y}, std::string("bar: ") + kBarSpots[which].name);
}

Action Plan::AtTabs(const ScreenLayout& layout) {
  const int y = layout.tabs.CenterPoint().y;
  // Five even outcomes: the three tabs, then two numbers past the table for the More button and
  // for anywhere along the strip.
  switch (const int which = Below(static_cast<int>(kTabSpots.size()) + 2)) {
    case static_cast<int>(kTabSpots.size()):
      return Tap(POINT{layout.width - layout.Scaled(23), y}, "tabs: More");
    case static_cast<int>(kTabSpots.size()) + 1:
      return Tap(POINT{Below(layout.width), y}, "tabs");
    default:
      return Tap(POINT{layout.Scaled(kTabSpots[which].units), y}, std::string("tabs: ") + kTabSpots[which].name);
  }
}

Action Plan::Keys() { return Key(kKeys[Below(static_cast<int>(kKeys.size()))]); }

// Half of the drags go between rows, a quarter along the right edge and a quarter anywhere. The
// two ends are drawn separately, so they may fall on the same row or even the same point.
Action Plan::Drag(const ScreenLayout& layout) {
  Action drag;
  drag.gesture = Gesture::kDrag;
  const int rows = std::max(1, layout.body.Height() / layout.row);
  auto rowY = [&](int row) { return layout.body.top + row * layout.row + layout.row / 2; };
  switch (Pick({50, 25, 25})) {
    case 0: {
      const int x = layout.Scaled(70);
      drag.at = POINT{x, rowY(Below(rows))};
      // Moves right by less than 40 units, so the drag is mostly up or down unless both rows are
      // near each other.
      drag.to = POINT{x + Below(layout.Scaled(40)), rowY(Below(rows))};
      drag.aim = "rows";
      break;
    }
    case 1: {
      const int x = layout.width - layout.Scaled(5);
      drag.at = POINT{x, layout.body.top + Below(layout.body.Height())};
      drag.to = POINT{x, layout.body.top + Below(layout.body.Height())};
      drag.aim = "right edge";
      break;
    }
    default:
      drag.at = Within(CRect(0, 0, layout.width, layout.height));
      drag.to = Within(CRect(0, 0, layout.width, layout.height));
      drag.aim = "anywhere";
      break;
  }
  return drag;
}

}  // namespace vorbel::monkey
