// CJobScope: one job of the program's - the first load, a reload, an import,
// Save As, a cloud sync, a purge, a backup or restore, a CSV import, the
// reload a device sync's end asks for - from its first step until its
// results are the program's: the new lists installed, the pages rebuilt, the
// worker joined. The code that runs a job holds a scope for that whole span.
// The progress window only shows a job: a job whose window could not be made
// holds its scope all the same, and a job goes on after its window is gone.
// Scopes nest (the runner of a worker inside the command that started it).
//
// While any scope is open the notify window refuses the other programs'
// requests that read or change the file, the tree or a store's counters:
// served in a job's middle they would race with its worker, join its
// transaction, or land in lists that the job is about to replace. Their
// senders ask again.
//
// A job whose results the program takes in through a reload that it posts
// (a restore, a CSV import, a cloud or device sync that changed the file)
// hands its scope to that reload (PostReload): it stays open until a
// reload has run (EndHandedScopes), or the open data are released. Until
// then the program's lists are older than the file: a reload that could not
// be posted is posted again from the thread's loop, and the scope is kept
// all the while.
//
// Tests hold a job at each of its points (JobPoint) through the hold hook.
//
// Thread rules: scopes are opened, moved, handed over and ended on the main
// (user-interface) thread; IsAnyOpen may be asked from any thread. The hold
// is called on the thread that reached the point: the main thread, except at
// kWorkerRuns, which is the worker's.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

#include <functional>

// Where a job stands, for a test that holds it there.
enum class JobPoint {
  kBegun,        // a scope opened: nothing of what it covers done yet, no window
  kWorkerRuns,   // the worker starts; its progress window shows, or could not be made
  kWindowGone,   // the progress window is gone; the worker may still run
  kHandOver,     // the job's results pass to the program's lists and pages
  kReloadOwed,   // the scope is kept for a reload that has been posted (or is to be posted again), not run yet
};

class CJobScope {
 public:
  CJobScope();
  ~CJobScope();
  CJobScope(CJobScope&& other) noexcept;
  CJobScope(const CJobScope&) = delete;
  CJobScope& operator=(const CJobScope&) = delete;
  CJobScope& operator=(CJobScope&&) = delete;

  // TRUE while any scope is open or handed to a reload not yet run.
  static bool IsAnyOpen();

  // Posts the reload command `reloadCommand` (WM_COMMAND) to `target` and
  // keeps `scope` (if still open) until a reload has run. A post that fails
  // is logged and tried again from this thread's loop while `target` is a
  // window; when there is none, the scope stays until the data are released.
  static void PostReload(HWND target, UINT reloadCommand, CJobScope scope);
  // Posts the reload command to `target` for no job, tried again the same
  // way when the post fails; false (nothing posted nor owed) when `target`
  // is no window, or the post failed and no timer can try it again.
  static bool PostReload(HWND target, UINT reloadCommand);
  // Ends the scopes kept for a reload and drops the posts still owed: the
  // reload has run (or the data they were for are gone).
  static void EndHandedScopes();

  // Tells the hold that the job stands at `point` (and lets it hold there).
  static void Reached(JobPoint point);

  // The tests' hold, called at every point; may block to hold the job there.
  using Hold = std::function<void(JobPoint)>;
  static Hold ExchangeHold(Hold hold);

  // How PostReload posts (PostMessage when none is installed): the tests'
  // post that fails.
  using Post = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;
  static Post ExchangePost(Post post);

 private:
  // Keeps `scope` open until the next reload has run. A scope already ended
  // is ignored. The parameter is gone when this returns: what the hold sees
  // after it is what was kept.
  static void HandToReload(CJobScope scope);

  bool m_bOpen = true;
};

using CScopedJobHold = platform::ScopedHook<&CJobScope::ExchangeHold>;
using CScopedReloadPost = platform::ScopedHook<&CJobScope::ExchangePost>;
