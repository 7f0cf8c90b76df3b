#include "inetsync/InetSyncHost.h"

#include <atomic>

namespace {

std::atomic<IInetSyncHost*> g_host{nullptr};

}  // namespace

IInetSyncHost* GetInetSyncHost() { return g_host.load(); }

void SetInetSyncHost(IInetSyncHost* host) { g_host.store(host); }
