#include "storage/MessageBoxHost.h"

#include <atomic>

namespace {
std::atomic<IMessageBoxHost*> g_host{nullptr};
}  // namespace

IMessageBoxHost* GetMessageBoxHost() { return g_host.load(); }

void SetMessageBoxHost(IMessageBoxHost* host) { g_host.store(host); }
