#include "storage/ProgressMessages.h"

#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/rc/Resources.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// Buffers made by AllocProgressText and not yet freed or taken. A pointer is
// handed out at most once, so a forged or repeated wParam can never free a
// buffer twice or reach memory that is not a progress text of ours.
struct LiveTexts {
  std::mutex lock;
  std::unordered_set<LPTSTR> buffers;
};

LiveTexts& Live() {
  static LiveTexts* live = new LiveTexts;  // outlives the static destructors of other objects
  return *live;
}

// A recorder installed by a test, or null for PostMessage.
std::atomic<ProgressPoster> g_poster{nullptr};

const platform::ProcessHookListing kProgressPosterListing{"the progress poster",
                                            [] { return platform::InstalledReading(g_poster.load() != nullptr); }};

}  // namespace

LPTSTR AllocProgressText() {
  LPTSTR text = new (std::nothrow) TCHAR[kProgressTextSize]();
  if (text == nullptr) return nullptr;
  LiveTexts& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  live.buffers.insert(text);
  return text;
}

void FreeProgressText(LPTSTR text) {
  if (text == nullptr) return;
  {
    LiveTexts& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    if (live.buffers.erase(text) == 0) return;
  }
  delete[] text;
}

std::unique_ptr<TCHAR[]> AcceptProgressText(WPARAM wParam) {
  LPTSTR text = reinterpret_cast<LPTSTR>(wParam);
  if (text == nullptr) return nullptr;
  LiveTexts& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  if (live.buffers.erase(text) == 0) return nullptr;
  text[kProgressTextSize - 1] = 0;  // whatever was written, the text ends inside the buffer
  return std::unique_ptr<TCHAR[]>(text);
}

BOOL PostProgressMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ProgressPoster poster = g_poster.load()) return poster(window, message, wParam, lParam);
  return PostMessage(window, message, wParam, lParam);
}

void SetProgressPoster(ProgressPoster poster) { g_poster.store(poster); }

ProgressPoster ExchangeProgressPoster(ProgressPoster poster) { return g_poster.exchange(poster); }

void CProgressThrottle::SetRange(LONG low, LONG high) {
  m_rangeKnown = true;
  m_low = low < high ? low : high;
  m_high = low < high ? high : low;
  m_posted = false;
}

bool CProgressThrottle::ShouldPost(LONG position) {
  bool post = !m_rangeKnown || !m_posted;
  if (!post && m_high > m_low && position != m_last) {
    const LONGLONG step = std::max<LONGLONG>(1, (static_cast<LONGLONG>(m_high) - m_low) / kSteps);
    const LONGLONG moved = static_cast<LONGLONG>(position) - m_last;
    post = moved >= step || -moved >= step || position <= m_low || position >= m_high;
  }
  if (post) {
    m_posted = true;
    m_last = position;
  }
  return post;
}

void PostProgressTextById(HWND window, UINT stringID) {
  if (window == nullptr) return;
  LPTSTR text = AllocProgressText();
  if (text == nullptr) return;
  if (LoadString(AfxGetResourceHandle(), stringID, text, kProgressTextSize) <= 0) {
    FreeProgressText(text);
    return;
  }
  // Once posted the window owns the text; a post that fails hands nothing over.
  if (!PostProgressMessage(window, WM_PROGRESS_SETTEXT, reinterpret_cast<WPARAM>(text), 0)) FreeProgressText(text);
}
