/*
 * Keeps the installed log in one atomic pointer, where null stands for the fallback that GetLog
 * substitutes on each read.
 */
#include "storage/MainLog.h"

#include <atomic>

namespace {

std::atomic<CLog*> g_mainLog{nullptr};

// Built on first use and never deleted, so code logging during static destruction still finds it.
CLog* DefaultLog() {
  // A log without file: every entry point returns at once.
  static CLog* const log = new CLog(nullptr, FALSE, nullptr);
  return log;
}

}  // namespace

CLog* GetLog() {
  CLog* log = g_mainLog.load(std::memory_order_acquire);
  return log != nullptr ? log : DefaultLog();
}

void SetMainLog(CLog* log) { g_mainLog.store(log, std::memory_order_release); }

bool SetMainLogIfNone(CLog* log) {
  CLog* none = nullptr;
  return g_mainLog.compare_exchange_strong(none, log, std::memory_order_acq_rel);
}

CLog* ExchangeMainLog(CLog* log) { return g_mainLog.exchange(log, std::memory_order_acq_rel); }
