#include "storage/ScreenMetrics.h"

#include <atomic>

namespace {
std::atomic<IScreenMetrics*> g_metrics{nullptr};
}  // namespace

IScreenMetrics* GetScreenMetrics() { return g_metrics.load(); }

void SetScreenMetrics(IScreenMetrics* metrics) { g_metrics.store(metrics); }
