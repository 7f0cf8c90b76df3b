#include "app/JobScope.h"

#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"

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

std::mutex g_holdLock;
CJobScope::Hold g_hold;

const platform::ProcessHookListing kOpenListing{"the open job scopes", [] {
  return platform::NumberReading(g_open.load());
}};
const platform::ProcessHookListing kHoldListing{"the job hold", [] {
  std::lock_guard<std::mutex> lock(g_holdLock);
  return platform::InstalledReading(static_cast<bool>(g_hold));
}};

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
  Reached(JobPoint::kReloadOwed);
}

BOOL CJobScope::PostReload(HWND target, UINT reloadCommand, CJobScope scope) {
  if (target == nullptr || !PostMessage(target, WM_COMMAND, reloadCommand, 0)) return FALSE;
  HandToReload(std::move(scope));
  return TRUE;
}

void CJobScope::EndHandedScopes() {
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
