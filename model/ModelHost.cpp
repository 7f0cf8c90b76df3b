#include "model/ModelHost.h"

#include <atomic>

namespace {
std::atomic<IModelHost*> g_host{nullptr};
}  // namespace

IModelHost* GetModelHost() { return g_host.load(); }
void SetModelHost(IModelHost* host) { g_host.store(host); }

void RaiseOutlineViewFlag(OutlineViewFlag flag) {
  if (IModelHost* host = GetModelHost()) host->SetOutlineViewFlag(flag, TRUE);
}

CModelWaitCursor::CModelWaitCursor() : m_pHost(GetModelHost()) {
  if (m_pHost) m_pHost->BeginWaitCursor();
}

CModelWaitCursor::~CModelWaitCursor() {
  if (m_pHost) m_pHost->EndWaitCursor();
}
