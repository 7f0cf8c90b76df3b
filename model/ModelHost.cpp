#include "model/ModelHost.h"

#include <atomic>

namespace {
std::atomic<IModelHost*> g_host{nullptr};
std::atomic<IModelHost*> g_processHost{nullptr};

// The process's host stays for the life of the process; what is installed
// over it is what a test must put back.
const platform::ProcessHookListing kModelHostListing{"the model host",
                                            [] { return platform::PointerReading(g_host.load()); }};

}  // namespace

IModelHost* GetModelHost() {
  IModelHost* host = g_host.load();
  return host != nullptr ? host : g_processHost.load();
}

void SetModelHost(IModelHost* host) { g_host.store(host); }
IModelHost* ExchangeModelHost(IModelHost* host) { return g_host.exchange(host); }
void SetProcessModelHost(IModelHost* host) { g_processHost.store(host); }

void RaiseOutlineViewFlag(OutlineViewFlag flag) {
  if (IModelHost* host = GetModelHost()) host->SetOutlineViewFlag(flag, TRUE);
}

CModelWaitCursor::CModelWaitCursor() : m_pHost(GetModelHost()) {
  if (m_pHost) m_pHost->BeginWaitCursor();
}

CModelWaitCursor::~CModelWaitCursor() {
  if (m_pHost) m_pHost->EndWaitCursor();
}
