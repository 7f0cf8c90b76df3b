#include "app/JobScope.h"

#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Open scopes, those handed to a reload included.
std::atomic<int> g_open{0};
// Main thread only.
std::vector<CJobScope>& HandedScopes() {
  static std::vector<CJobScope> handed;
  return handed;
}

// A reload that could not be posted, to be posted again. Main thread only.
struct OwedPost {
  HWND target;
  UINT command;
};
std::vector<OwedPost>& OwedPosts() {
  static std::vector<OwedPost> owed;
  return owed;
}
// The thread timer that posts them again; 0 when none runs.
UINT_PTR g_retryTimer = 0;
constexpr UINT kRetryMs = 100;

std::mutex g_holdLock;
CJobScope::Hold g_hold;
CJobScope::Post g_post;  // main thread only

const platform::ProcessHookListing kOpenListing{"the open job scopes", [] {
  return platform::NumberReading(g_open.load());
}};
const platform::ProcessHookListing kOwedListing{"the reload posts owed", [] {
  return platform::NumberReading(static_cast<long long>(OwedPosts().size()));
}};
const platform::ProcessHookListing kHoldListing{"the job hold", [] {
  std::lock_guard<std::mutex> lock(g_holdLock);
  return platform::InstalledReading(static_cast<bool>(g_hold));
}};
const platform::ProcessHookListing kPostListing{"the reload post", [] {
  return platform::InstalledReading(static_cast<bool>(g_post));
}};

BOOL PostCommand(const OwedPost& post) {
  return g_post ? g_post(post.target, WM_COMMAND, post.command, 0)
                : PostMessage(post.target, WM_COMMAND, post.command, 0);
}

void StopRetries() {
  if (g_retryTimer != 0) KillTimer(nullptr, g_retryTimer);
  g_retryTimer = 0;
  OwedPosts().clear();
}

// Posts the owed reloads again; what goes, or has no window left to go to,
// is owed no more.
void RetryOwedPosts(HWND, UINT, UINT_PTR, DWORD) {
  std::erase_if(OwedPosts(), [](const OwedPost& post) {
    if (!IsWindow(post.target)) {
      GetLog()->Error(u"The reload owed (command %u) is given up: its window is gone. A job's scope kept for it "
                      u"stays until the data file is closed or loaded again.",
                      post.command);
      return true;
    }
    if (!PostCommand(post)) return false;
    GetLog()->Write(u"The reload owed is posted (command %u).", post.command);
    return true;
  });
  if (OwedPosts().empty()) StopRetries();
}

// Owes `post` and makes sure that a timer posts it again; false when no
// timer can: then nothing is owed.
bool OwePost(const OwedPost& post) {
  OwedPosts().push_back(post);
  if (g_retryTimer == 0) g_retryTimer = SetTimer(nullptr, 0, kRetryMs, &RetryOwedPosts);
  if (g_retryTimer != 0) return true;
  GetLog()->Error(u"The reload owed (command %u) cannot be posted again (no timer, error %u).", post.command,
                  GetLastError());
  OwedPosts().clear();
  return false;
}

// Posts `post`, or owes it when the post fails; false when it is neither
// posted nor owed.
bool PostOrOwe(const OwedPost& post, bool forJob) {
  if (PostCommand(post)) return true;
  if (forJob) {
    GetLog()->Error(u"The reload (command %u) a job asked for could not be posted (error %u): the job's scope stays "
                    u"and the post is tried again.",
                    post.command, GetLastError());
  } else {
    GetLog()->Error(u"The reload (command %u) could not be posted (error %u): the post is tried again.", post.command,
                    GetLastError());
  }
  return OwePost(post);
}

}  // namespace

CJobScope::CJobScope() {
  ++g_open;
  Reached(JobPoint::kBegun);
}

CJobScope::~CJobScope() {
  if (m_bOpen) --g_open;
}

CJobScope::CJobScope(CJobScope&& other) noexcept : m_bOpen(other.m_bOpen) { other.m_bOpen = false; }

bool CJobScope::IsAnyOpen() { return g_open.load() > 0; }

void CJobScope::HandToReload(CJobScope scope) {
  if (!scope.m_bOpen) return;
  HandedScopes().push_back(std::move(scope));
}

void CJobScope::PostReload(HWND target, UINT reloadCommand, CJobScope scope) {
  if (target == nullptr || !IsWindow(target)) {
    GetLog()->Error(u"No window takes the reload (command %u) a job asked for: the job's scope stays until the data "
                    u"file is closed or loaded again.",
                    reloadCommand);
  } else if (!PostOrOwe(OwedPost{target, reloadCommand}, true)) {
    GetLog()->Error(u"The job's scope stays until a reload runs or the data file is closed.");
  }
  HandToReload(std::move(scope));
  Reached(JobPoint::kReloadOwed);
}

bool CJobScope::PostReload(HWND target, UINT reloadCommand) {
  if (target == nullptr || !IsWindow(target)) return false;
  return PostOrOwe(OwedPost{target, reloadCommand}, false);
}

void CJobScope::EndHandedScopes() {
  StopRetries();
  // Ended outside the list: a scope's end may not run while the list changes.
  std::vector<CJobScope> ending;
  ending.swap(HandedScopes());
}

void CJobScope::Reached(JobPoint point) {
  Hold hold;
  {
    std::lock_guard<std::mutex> lock(g_holdLock);
    hold = g_hold;
  }
  if (hold) hold(point);
}

CJobScope::Hold CJobScope::ExchangeHold(Hold hold) {
  std::lock_guard<std::mutex> lock(g_holdLock);
  std::swap(hold, g_hold);
  return hold;
}

CJobScope::Post CJobScope::ExchangePost(Post post) {
  std::swap(post, g_post);
  return post;
}
