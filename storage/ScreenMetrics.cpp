/*
 * Keeps the screen metrics source in one process-wide atomic pointer, so that an exchange answers
 * exactly the pointer it replaced; the hook listing reads it through the getter.
 */
#include "storage/ScreenMetrics.h"

#include <atomic>

namespace {
std::atomic<IScreenMetrics*> g_metrics{nullptr};

const platform::ProcessHookListing kScreenMetricsListing{"the screen metrics",
                                            [] { return platform::PointerReading(GetScreenMetrics()); }};

}  // namespace

IScreenMetrics* GetScreenMetrics() { return g_metrics.load(); }

void SetScreenMetrics(IScreenMetrics* metrics) { g_metrics.store(metrics); }

IScreenMetrics* ExchangeScreenMetrics(IScreenMetrics* metrics) { return g_metrics.exchange(metrics); }
