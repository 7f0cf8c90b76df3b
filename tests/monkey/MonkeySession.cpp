/*
 * Drives the program under test like a person at its screen and judges what comes of each step.
 * Run prepares the folder and display, then for each step starts a program if none is up, looks at
 * the screen, takes an action from the plan or a logged run, carries it out through xdotool or a
 * signal, and lets Settle wait for the answer. Each way a program can end leads to Examine, which
 * classifies the end, reports through Fault and clears program_ so that a later step starts anew.
 * The step log doubles as the input of a replay.
 */
#include "tests/monkey/MonkeySession.h"

#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "tests/monkey/MonkeyFixture.h"
#include "tests/monkey/MonkeyPlan.h"
#include "tests/monkey/MonkeyReport.h"
#include "tests/monkey/MonkeyScreen.h"
#include "tests/platform/desktop/VirtualDisplay.h"
#include "tests/support/TestPeer.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <cairo.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace vorbel::monkey {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t kStepsShown = 25;   // the steps printed before a fault
constexpr int kSteadyMs = 15000;     // the longest wait for a step's answer to stand still
constexpr int kReportSeconds = 60;   // for a sanitizer to finish writing its report
constexpr int kProbeMs = 5000;       // one WM_NULL's wait

struct ProgramWindow {
  HWND hwnd = nullptr;
  std::u16string className;
};

// The program's shown top-level windows, as another process sees them.
std::vector<ProgramWindow> ShownWindows(pid_t pid) {
  // EnumWindows passes only one LPARAM to its callback, so the process id and the results travel
  // together in this struct.
  struct Search {
    DWORD pid;
    std::vector<ProgramWindow> found;
  } search{static_cast<DWORD>(pid), {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // TRUE keeps the enumeration going; another process's window or a hidden one is merely
        // passed over.
        if (owner != s->pid || !(static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_VISIBLE)) return TRUE;
        TCHAR name[260] = {};
        GetClassName(window, name, 260);
        s->found.push_back(ProgramWindow{window, name});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Each comparison adds 0 or 1, so a window raises at most one of the counts.
WindowCounts Count(const std::vector<ProgramWindow>& windows) {
  WindowCounts counts;
  for (const ProgramWindow& w : windows) {
    counts.menus += w.className == u"VorbelPopupMenu";
    counts.dialogs += w.className == u"#32770";
    counts.boxes += w.className == u"VorbelMessageBox";
  }
  return counts;
}

// The window whose answer tells that the program's main thread goes on: the
// frame, else whatever it shows.
HWND ProbeWindow(const std::vector<ProgramWindow>& windows) {
  // Null comes back only for an empty list.
  for (const ProgramWindow& w : windows) {
    if (w.className.starts_with(u"Afx:")) return w.hwnd;
  }
  return windows.empty() ? nullptr : windows.front().hwnd;
}

// Whether a thread of the process runs or waits for the disk.
bool Busy(pid_t pid) {
  // If the process has gone, opening the directory sets `error` instead of throwing, and the
  // answer is false.
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // A thread's name stands in brackets and may itself hold blanks and brackets, so the state
    // letter is found from the last ')': in "12 (a) b) R 1" it is the 'R' two places on.
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'R' || line[close + 2] == 'D'))
      return true;
  }
  return false;
}

// A missing file reads as "", in which FindFault finds no fault.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WritePng(const DesktopPicture& picture, const fs::path& file) {
  if (picture.empty()) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because cairo's stride may be longer than the picture's row.
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(data + static_cast<size_t>(y) * stride, &picture.pixels[static_cast<size_t>(y) * picture.width],
                sizeof(std::uint32_t) * picture.width);
  }
  // Cairo must be told that its pixels were written directly, before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
}

// The abbreviation comes without its prefix, so SEGV becomes "SIGSEGV"; a number without a name is
// printed as it is.
std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : std::to_string(signal);
}

// The children of this process (the X server, the program, what the program
// left behind when it ended: this process takes in its orphans).
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  std::error_code error;
  // The kernel lists children under the thread that has them, so every thread of this process is
  // asked.
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "children");
    pid_t pid = 0;
    while (in >> pid) children.push_back(pid);
  }
  return children;
}

class Session {
 public:
  // plan_ reads settings_ and not the moved-from parameter, which works because settings_ is
  // declared before it.
  explicit Session(Settings settings) : settings_(std::move(settings)), plan_(settings_.seed, settings_.size) {}
  int Run();

 private:
  bool SetUp();
  bool StartNext();
  bool StartProgram(const Start& start);
  Sight Look();
  void Do(const Action& action);
  // After a step (`after` names it, for the messages): its answer, or the fault it led to.
  void Settle(const std::string& after, bool terminated);
  bool WaitForEnd(int seconds);
  DesktopPicture WaitSteady(int timeoutMs);
  bool Alive();
  bool StderrShowsFault();
  void Examine(const std::string& hang = "");
  void Hang(const std::string& why);
  void Fault(const std::string& kind, const FaultReport& report, const std::string& detail);
  void Kill();
  void Finish();
  void CleanUp();
  void Record(const std::string& line);
  // How to do the steps to this one again.
  std::string ReplayCommand(const fs::path& steps) const;

  Settings settings_;
  Plan plan_;
  // Stays null when the settings name a display; otherwise the X server lives as long as the
  // session.
  std::unique_ptr<test::VirtualDisplay> xserver_;
  std::string display_;
  fs::path documents_;
  fs::path tasksFile_;
  std::vector<KnownFault> known_;
  std::ofstream log_;
  // The latest kStepsShown lines of the log, printed with a fault.
  std::deque<std::string> recent_;
  std::vector<std::string> replay_;  // the lines of a log done again
  // The next line of replay_ to be used; starts and steps share this one position.
  size_t replayAt_ = 0;

  // Above 0 with ended_ false, the program was running when last asked. Above 0 with ended_ true,
  // it has been reaped but not yet judged. Otherwise there is none, and Run starts one.
  pid_t program_ = -1;
  bool ended_ = false;  // reaped; its status is endStatus_
  int endStatus_ = 0;
  fs::path stderr_;
  Start start_;
  int run_ = 0;
  int step_ = 0;
  // The screen as the latest Look saw it: the `before` of the next Sight and the picture saved
  // with a fault. Emptied at each start.
  DesktopPicture previous_;
  // Where the pointer was last sent, in desktop coordinates; -1,-1 after a start, when its place
  // is not known.
  POINT pointer_{-1, -1};

  std::map<std::string, int> knownSeen_;
  int newFaults_ = 0;
  bool stop_ = false;
};

// The order matters: the replay log is read before the folder is cleared, the environment is set
// before any program starts, and the step log is opened once its folder exists. False makes Run
// return 2.
bool Session::SetUp() {
  // Read before the folder is made afresh: the log may lie in it.
  if (!settings_.replayLog.empty()) {
    std::ifstream in(settings_.replayLog);
    std::string line;
    while (std::getline(in, line)) {
      // Keeps starts and numbered steps. The heading "# seed ..." has no digit after its '#', and
      // notes such as "  (ended)" are indented, so both are left out.
      if (line.starts_with("start ") || std::regex_search(line, std::regex(R"(^#\d+ )"))) replay_.push_back(line);
    }
    if (replay_.empty()) {
      std::cerr << "monkey: no steps in " << settings_.replayLog << "\n";
      return false;
    }
  }

  std::error_code error;
  fs::remove_all(settings_.folder, error);
  const fs::path home = settings_.folder / "home", temp = settings_.folder / "tmp";
  documents_ = settings_.folder / "documents";
  for (const fs::path& folder : {home, temp, documents_}) fs::create_directories(folder, error);
  if (settings_.shots) fs::create_directories(settings_.folder / "shots", error);
  if (error) {
    std::cerr << "monkey: cannot make " << settings_.folder << ": " << error.message() << "\n";
    return false;
  }
  // The program and this process share the home: its windows are found there.
  setenv("VORBEL_HOME", home.c_str(), 1);
  setenv("VORBEL_DOCUMENTS", documents_.c_str(), 1);
  setenv("TMPDIR", temp.c_str(), 1);
  display_ = settings_.display;
  if (display_.empty()) {
    xserver_ = std::make_unique<test::VirtualDisplay>();
    display_ = xserver_->name();
  }
  if (display_.empty()) {
    std::cerr << "monkey: Xvfb cannot start\n";
    return false;
  }
  setenv("DISPLAY", display_.c_str(), 1);
  // With it set, a toolkit could open its window on a Wayland desktop instead of the X display
  // chosen here.
  unsetenv("WAYLAND_DISPLAY");
  // Whatever the program leaves running when it ends comes to this process, which ends it at the end.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::string why;
  tasksFile_ = documents_ / "Tasks.vbd";
  if (!MakeTasksFile(tasksFile_, &why)) {
    std::cerr << "monkey: cannot write " << tasksFile_ << ": " << why << "\n";
    return false;
  }
  if (!settings_.knownFaults.empty()) known_ = ReadKnownFaults(settings_.knownFaults);
  log_.open(settings_.folder / "steps.log");
  log_ << "# seed " << settings_.seed << ", size " << settings_.size << ", " << settings_.steps << " steps\n";
  return true;
}

// Returns 2 when the setup failed, 1 after at least one new fault, else 0. Known faults do not
// change the result.
int Session::Run() {
  if (!SetUp()) return 2;
  const bool replaying = !replay_.empty();
  if (replaying) {
    std::cout << "monkey: the steps of " << settings_.replayLog.string();
  } else {
    std::cout << "monkey: seed " << settings_.seed << ", " << settings_.steps << " steps, size " << settings_.size;
  }
  std::cout << ", on " << display_ << ", files in " << settings_.folder.string() << std::endl;
  for (step_ = 1; step_ <= settings_.steps && !stop_; ++step_) {
    if (replaying && replayAt_ >= replay_.size()) break;
    // A logged start comes when the program of the log ended; here it may still run.
    if (replaying && replayAt_ < replay_.size() && replay_[replayAt_].starts_with("start ") && program_ > 0) {
      Finish();
    }
    // A false from StartNext means that no further start is possible, and ends the run; a program
    // that started but failed at once uses up a step instead.
    if (program_ <= 0 && !StartNext()) break;
    if (program_ <= 0) continue;  // the start failed: noted, tried again next step
    const Sight sight = Look();
    if (sight.now.empty()) {
      Record("#" + std::to_string(step_) + " (no window to see)");
      Settle("a step without a window", false);
      continue;
    }
    Action action;
    if (replaying) {
      if (replayAt_ >= replay_.size()) break;  // the log ended with a start
      // The line is used up even when it cannot be parsed, so the replay moves on at the cost of
      // one step.
      const std::optional<Action> logged = ParseAction(replay_[replayAt_++]);
      if (!logged) continue;
      action = *logged;
    } else {
      action = plan_.Next(sight);
    }
    // Logged before it is carried out, so that the copy of the log saved with a fault includes the
    // step that led to it.
    Record("#" + std::to_string(step_) + " " + Describe(action));
    if (settings_.shots) WritePng(sight.now, settings_.folder / "shots" / ("step-" + std::to_string(step_) + ".png"));
    Do(action);
    // Only SIGTERM obliges the program to end. The close button and the Exit item are settled like
    // other steps, where an end is noticed by Alive.
    Settle(Describe(action), action.gesture == Gesture::kTerminate);
    if (settings_.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settings_.pauseMs));
    if (step_ % 50 == 0) std::cout << "monkey: step " << step_ << " (run " << run_ << ")" << std::endl;
  }
  // The last program is also ended in the orderly way, so that its leaks are reported before the
  // totals are printed.
  if (program_ > 0) Finish();
  CleanUp();

  // The loop leaves step_ one past the last step done: 101 after 100 full steps, 41 after a fault
  // at step 40. A break leaves it at the step that was not done, so the subtraction fits there
  // too.
  std::cout << "monkey: " << std::min(step_ - 1, settings_.steps) << " steps in " << run_ << " runs";
  if (!replaying) std::cout << ", seed " << settings_.seed;
  std::cout << "; " << newFaults_ << " new fault(s)";
  for (const auto& [name, count] : knownSeen_) std::cout << "; known " << name << " x" << count;
  std::cout << "\nmonkey: steps in " << (settings_.folder / "steps.log").string() << std::endl;
  return newFaults_ > 0 ? 1 : 0;
}

// False only when a replay has no earlier start to repeat or when StartProgram could not launch
// anything.
bool Session::StartNext() {
  Start start;
  if (!replay_.empty()) {
    static const std::regex kStart(R"(^start \d+ (\S+) (\S+))");
    std::smatch m;
    // When the next line is a step, it is left in place for Run, and only the start is repeated.
    if (replayAt_ >= replay_.size() || !std::regex_search(replay_[replayAt_], m, kStart)) {
      // The program ended where it did not in the logged run: start as that run did last.
      start = start_;
      if (start.size.empty()) return false;
    } else {
      ++replayAt_;
      start.size = m[1];
      start.file = StartFileOfToken(m[2]).value_or(StartFile::kFixture);
    }
  } else {
    start = plan_.NextStart();
  }
  return StartProgram(start);
}

// True does not mean that the program is up: if it ended early or showed no window, Examine has
// already judged it and set program_ to -1. False means that the empty file or the process could
// not be made.
bool Session::StartProgram(const Start& start) {
  start_ = start;
  ++run_;
  Record("start " + std::to_string(run_) + " " + start.size + " " + StartFileToken(start.file) + "  (" +
         StartFileName(start.file) + ")");
  test::ProcessSpec spec;
  spec.argv = {settings_.program.string()};
  if (start.file == StartFile::kFixture) {
    spec.argv.push_back(tasksFile_.string());
  } else if (start.file == StartFile::kEmpty) {
    // The run's number keeps the name new, as in "Empty 3.vbd". For kLastUsed no argument is added
    // at all.
    const fs::path empty = documents_ / ("Empty " + std::to_string(run_) + ".vbd");
    std::string why;
    if (!MakeEmptyFile(empty, &why)) {
      std::cerr << "monkey: cannot write " << empty << ": " << why << "\n";
      return false;
    }
    spec.argv.push_back(empty.string());
  }
  // One file for each run, so that a fault of an earlier run is not found again in this one.
  stderr_ = settings_.folder / ("run-" + std::to_string(run_) + ".stderr");
  spec.stderrFile = stderr_;
  // Stacks for UBSan's reports, a hung program's stack when it is stopped by
  // SIGABRT, and reads of a returned function's locals caught too.
  spec.env = {"VORBEL_SCREEN_SIZE=" + start.size, "SDL_VIDEODRIVER=x11", "UBSAN_OPTIONS=print_stacktrace=1",
              "ASAN_OPTIONS=handle_abort=1:detect_stack_use_after_return=1"};
  spec.unsetEnv = {"VORBEL_SCREEN"};
  for (int attempt = 0; attempt < 3; ++attempt) {
    program_ = test::StartProcess(spec);
    // What belonged to the previous process is dropped: its end, its last picture and the
    // pointer's place. An old picture here would make the whole new screen look like something
    // that just opened.
    ended_ = false;
    previous_ = {};
    pointer_ = POINT{-1, -1};
    if (program_ <= 0) {
      std::cerr << "monkey: cannot start " << settings_.program << "\n";
      return false;
    }
    const auto until = Clock::now() + std::chrono::seconds(settings_.startSeconds);
    RECT place{};
    // Ends on whichever comes first: the program's end, its window, or the time limit.
    while (Alive() && !test::DesktopWindowPlace(display_, &place) && Clock::now() < until)
      std::this_thread::sleep_for(100ms);
    if (!Alive()) {
      // A busy X server now and then refuses the first connection: the program says "no screen" (1).
      const bool noScreen = WIFEXITED(endStatus_) && WEXITSTATUS(endStatus_) == 1 &&
                            FindFault(ReadFile(stderr_)).kind.empty();
      // The first two attempts are repeated; a third such end goes to Examine and counts as exit
      // code 1.
      if (noScreen && attempt < 2) continue;
      Examine();
      return true;
    }
    // Asked after Alive, so a program that died while waiting is judged by its own end and not as
    // a hang.
    if (Clock::now() >= until) {
      Hang("no window " + std::to_string(settings_.startSeconds) + " s after the start");
      return true;
    }
    // The window may be up before its content is drawn; the first Look should see the finished
    // screen.
    WaitSteady(settings_.startSeconds * 1000);
    return true;
  }
  return true;
}

// Moves the pictures on by one, so it must run once a step: a second call would make `before`
// equal to `now` and hide what the step opened.
Sight Session::Look() {
  Sight sight;
  sight.before = previous_;
  sight.now = test::GrabDesktopWindow(display_);
  sight.windows = Count(ShownWindows(program_));
  previous_ = sight.now;
  return sight;
}

// The gesture becomes a single xdotool command line, built up in `args` and run at the end.
// SIGTERM and the close button do not go through xdotool and return early.
void Session::Do(const Action& action) {
  if (action.gesture == Gesture::kTerminate) {
    kill(program_, SIGTERM);
    return;
  }
  if (action.gesture == Gesture::kClose) {
    test::CloseDesktopWindow(display_);
    return;
  }
  std::vector<std::string> args{"xdotool"};
  RECT place{};
  // Without a window there is no origin to count from, and the gesture is dropped.
  if (!test::DesktopWindowPlace(display_, &place)) return;
  auto moveTo = [&](POINT device) {
    // Actions are in device pixels, counted from the window's corner: with the window at 100,50 a
    // tap at 30,612 goes to 130,662.
    const POINT desktop{place.left + device.x, place.top + device.y};
    args.push_back("mousemove");
    // --sync waits for the pointer to move, which it does not when it is there already.
    if (desktop.x != pointer_.x || desktop.y != pointer_.y) args.push_back("--sync");
    args.push_back(std::to_string(desktop.x));
    args.push_back(std::to_string(desktop.y));
    pointer_ = desktop;
  };
  switch (action.gesture) {
    case Gesture::kTap:
      moveTo(action.at);
      args.insert(args.end(), {"click", "1"});
      break;
    case Gesture::kDoubleTap:
      moveTo(action.at);
      args.insert(args.end(), {"click", "--repeat", "2", "--delay", "120", "1"});
      break;
    case Gesture::kHold:
      moveTo(action.at);
      args.insert(args.end(), {"mousedown", "1", "sleep", "1.5", "mouseup", "1"});
      break;
    case Gesture::kRightClick:
      moveTo(action.at);
      args.insert(args.end(), {"click", "3"});
      break;
    case Gesture::kDrag: {
      moveTo(action.at);
      args.insert(args.end(), {"mousedown", "1"});
      // Five short moves with the button down, so the program sees a stroke and not a jump.
      // Multiplying before dividing makes the last one land exactly on the end: from y 22 to 200
      // the stops are 57, 93, 128, 164 and 200.
      for (int part = 1; part <= 5; ++part) {
        const POINT between{action.at.x + (action.to.x - action.at.x) * part / 5,
                            action.at.y + (action.to.y - action.at.y) * part / 5};
        args.insert(args.end(), {"sleep", "0.08"});
        moveTo(between);
      }
      args.insert(args.end(), {"sleep", "0.1", "mouseup", "1"});
      break;
    }
    case Gesture::kKey:
      args.insert(args.end(), {"key", action.keys});
      break;
    case Gesture::kType:
      args.insert(args.end(), {"type", "--delay", "60", action.keys});
      break;
    default:
      return;
  }
  test::RunToEnd(args);
}

// Asking has an effect: it reaps the program once it has ended and keeps the status. That can be
// collected only once, so ended_ answers from then on.
bool Session::Alive() {
  if (program_ <= 0 || ended_) return false;
  int status = 0;
  if (waitpid(program_, &status, WNOHANG) == program_) {
    ended_ = true;
    endStatus_ = status;
    return false;
  }
  return true;
}

// True when the program has ended, or when there is none; false when the time ran out.
bool Session::WaitForEnd(int seconds) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Alive() && Clock::now() < until) std::this_thread::sleep_for(100ms);
  return !Alive();
}

DesktopPicture Session::WaitSteady(int timeoutMs) {
  // The same picture for 400 ms while the program has nothing to do.
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  DesktopPicture last;
  Clock::time_point since{};
  while (Clock::now() < until && Alive()) {
    const auto at = Clock::now();
    const bool busy = Busy(program_);
    DesktopPicture now = test::GrabDesktopWindow(display_);
    // An empty picture, a busy thread or a changed pixel starts the 400 ms again. A program that
    // computes without drawing is therefore not taken for finished.
    if (now.empty() || busy || !(now == last)) {
      since = at;
      last = std::move(now);
    } else if (at - since >= 400ms) {
      return last;
    }
    std::this_thread::sleep_for(50ms);
  }
  // Reached when time ran out or the program ended. That is no fault by itself; Settle finds out
  // which it was.
  return last;
}

bool Session::StderrShowsFault() { return !FindFault(ReadFile(stderr_)).kind.empty(); }

// Goes from the surest sign to the weakest: the program ended, its error output holds a report, it
// shows no window, its main thread does not answer. The first that applies decides; if none does,
// the program is ready for the next step.
void Session::Settle(const std::string& after, bool terminated) {
  if (terminated) {
    if (!WaitForEnd(settings_.exitSeconds)) {
      Hang("still running " + std::to_string(settings_.exitSeconds) + " s after SIGTERM");
    } else {
      Examine();
    }
    return;
  }
  WaitSteady(kSteadyMs);
  if (!Alive()) return Examine();
  // Asked while the program still runs, because a report can be in the file before the process is
  // gone. Killing it now could cut the report short.
  if (StderrShowsFault()) {
    // A sanitizer writes its report, then ends the program.
    WaitForEnd(kReportSeconds);
    return Examine();
  }
  // It shows no window and still runs: it should be ending.
  auto until = Clock::now() + std::chrono::seconds(settings_.exitSeconds);
  std::vector<ProgramWindow> windows = ShownWindows(program_);
  while (windows.empty() && Alive() && Clock::now() < until) {
    std::this_thread::sleep_for(200ms);
    windows = ShownWindows(program_);
  }
  if (!Alive()) return Examine();
  if (windows.empty()) {
    return Hang("no window for " + std::to_string(settings_.exitSeconds) + " s and still running (after " + after + ")");
  }
  // Its main thread answers.
  until = Clock::now() + std::chrono::seconds(settings_.hangSeconds);
  for (;;) {
    DWORD_PTR result = 0;
    // WM_NULL does nothing, but it is answered only if the window's thread handles messages. Each
    // try waits up to kProbeMs, and the deadline is checked after a failed try, so the total can
    // exceed hangSeconds by about one try.
    if (SendMessageTimeout(ProbeWindow(windows), WM_NULL, 0, 0, SMTO_NORMAL, kProbeMs, &result)) return;
    if (!Alive()) return Examine();
    if (Clock::now() >= until) {
      return Hang("no answer to WM_NULL for " + std::to_string(settings_.hangSeconds) + " s");
    }
    // The window asked may have closed meanwhile, so the next try picks from a fresh list.
    windows = ShownWindows(program_);
    if (windows.empty()) return;  // ending: the next step sees to it
  }
}

void Session::Hang(const std::string& why) {
  // SIGABRT to the main thread: AddressSanitizer prints where it stands, then ends it.
  if (Alive()) {
    // A process's main thread has the process id as its thread id. A plain kill could be taken by
    // another thread, and the report would then show the wrong stack.
    syscall(SYS_tgkill, program_, program_, SIGABRT);
    if (!WaitForEnd(kReportSeconds)) Kill();
  }
  // Passing the reason keeps the verdict a hang; otherwise the SIGABRT sent above would be
  // reported as a crash.
  Examine("hang: " + why);
}

// The causes are tried in order: a hang, a report in the error output, a signal, an exit code
// other than 0, and last an ordinary end. The report comes before the exit code because a
// sanitizer also ends the program with a failing code, which says less.
void Session::Examine(const std::string& hang) {
  // The status is read below, so the program must be reaped by now.
  if (!ended_ && program_ > 0) Kill();
  const FaultReport report = FindFault(ReadFile(stderr_));
  if (!hang.empty()) {
    Fault(hang, report, report.kind.empty() ? "" : "where its main thread stood (" + report.kind + ")");
  } else if (!report.kind.empty()) {
    Fault(report.kind, report, "");
  } else if (WIFSIGNALED(endStatus_)) {
    Fault("crash: " + SignalName(WTERMSIG(endStatus_)), report, "");
  } else if (WIFEXITED(endStatus_) && WEXITSTATUS(endStatus_) != 0) {
    Fault("ended with exit code " + std::to_string(WEXITSTATUS(endStatus_)), report, "");
  } else {
    Record("  (ended)");
  }
  // Tells Run that the next step needs a start.
  program_ = -1;
}

void Session::Fault(const std::string& kind, const FaultReport& report, const std::string& detail) {
  // The match goes by the report's frames, so a crash or exit code without a report has nothing to
  // match and counts as new.
  const std::string known = MatchKnownFault(report, known_);
  if (!known.empty()) {
    ++knownSeen_[known];
    Record("  known fault " + known + ": " + kind);
    std::cout << "monkey: step " << step_ << ": known fault " << known << " (" << kind << "), going on" << std::endl;
    return;
  }
  ++newFaults_;
  const std::string name = "fault-" + std::to_string(newFaults_);
  const fs::path screen = settings_.folder / (name + ".png");
  // The picture from the Look before the step. After a failed start it is empty, and no file is
  // written.
  WritePng(previous_, screen);
  // The steps so far, to do again whatever happens to the run's folder later.
  const fs::path steps = settings_.folder / (name + ".steps.log");
  std::error_code ignored;
  // Record flushes each line, so the file is complete up to this step. A failed copy is ignored,
  // since the report below matters more.
  fs::copy_file(settings_.folder / "steps.log", steps, fs::copy_options::overwrite_existing, ignored);
  std::ostringstream out;
  out << "\n==== monkey: FAULT at step " << step_ << " of seed " << settings_.seed << " (run " << run_ << ", "
      << start_.size << ", " << StartFileName(start_.file) << ")\n"
      << "kind: " << kind << "\n";
  if (!detail.empty()) out << "      " << detail << "\n";
  if (!report.headline.empty()) out << "report: " << report.headline << "\n";
  if (!report.frames.empty()) {
    out << "top frames:\n";
    for (size_t i = 0; i < report.frames.size() && i < 12; ++i) out << "  " << report.frames[i] << "\n";
  }
  out << "the steps before it:\n";
  for (const std::string& line : recent_) out << "  " << line << "\n";
  out << "replay: " << ReplayCommand(steps) << "\n"
      << "stderr: " << stderr_.string() << "\nscreen before the last step: " << screen.string() << "\n";
  std::cout << out.str() << std::endl;
  Record("  FAULT " + kind);
  // Only a flag: the current step is finished first, then Run's loop condition ends the run, and
  // CleanUp still takes place.
  if (!settings_.keepGoing) stop_ = true;
}

std::string Session::ReplayCommand(const fs::path& steps) const {
  std::ostringstream command;
  // The step count is cut to the current step, so that the repeat ends where the fault appeared.
  const std::string again = "make monkey MONKEY_REPLAY=" + steps.string() + " MONKEY_STEPS=" + std::to_string(step_);
  // In a replay the steps came from the log and not from the seed, so a command with the seed
  // would not lead here.
  if (!settings_.replayLog.empty()) return again;
  command << "make monkey MONKEY_SEED=" << settings_.seed << " MONKEY_STEPS=" << step_ << " MONKEY_SIZE="
          << settings_.size << "\n        or the same gestures, whatever the screens show: " << again;
  return command.str();
}

// SIGKILL cannot be caught or ignored, so waiting without a time limit is acceptable here. A
// program that was already reaped is left alone, because its id may belong to another process by
// then.
void Session::Kill() {
  if (program_ <= 0 || ended_) return;
  kill(program_, SIGKILL);
  waitpid(program_, &endStatus_, 0);
  ended_ = true;
}

// Call only with program_ above 0: kill with -1 would signal every process it may reach. Both
// branches pass through Examine and leave program_ at -1.
void Session::Finish() {
  // The end of a run: SIGTERM, as the session ends; LeakSanitizer has its say.
  Record("  (SIGTERM: the end of the run)");
  kill(program_, SIGTERM);
  if (!WaitForEnd(settings_.exitSeconds)) {
    Hang("still running " + std::to_string(settings_.exitSeconds) + " s after SIGTERM");
  } else {
    Examine();
  }
}

void Session::CleanUp() {
  // Whatever the program left running (the reminder service's host...); the
  // X server ends with its owner.
  auto others = [] {
    std::vector<pid_t> found;
    for (pid_t child : Children()) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      std::getline(comm, name);
      // The X server is a child too, but the session's display still uses it.
      if (name != "Xvfb") found.push_back(child);
    }
    return found;
  };
  // First a request to end, then half a second, then force. The list is taken again for the second
  // round, so processes that were handed over meanwhile are included and those that ended are
  // reaped.
  for (pid_t child : others()) kill(child, SIGTERM);
  std::this_thread::sleep_for(500ms);
  for (pid_t child : others()) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

void Session::Record(const std::string& line) {
  // endl writes the line out at once, so the log is complete even if this process is stopped, and
  // Fault can copy it.
  log_ << line << std::endl;
  recent_.push_back(line);
  while (recent_.size() > kStepsShown) recent_.pop_front();
}

}  // namespace

// The session is a temporary with its own copy of the settings, so an X server it started goes
// when the call returns.
int RunMonkey(const Settings& settings) { return Session(settings).Run(); }

}  // namespace vorbel::monkey
