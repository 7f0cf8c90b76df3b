/*
 * Shares one atomic host pointer between the accessors and a listing that reads it through the
 * getter.
 */
#include "storage/MessageBoxHost.h"

#include <atomic>

namespace {
std::atomic<IMessageBoxHost*> g_host{nullptr};

const platform::ProcessHookListing kMessageBoxHostListing{"the message box host",
                                            [] { return platform::PointerReading(GetMessageBoxHost()); }};

}  // namespace

IMessageBoxHost* GetMessageBoxHost() { return g_host.load(); }

void SetMessageBoxHost(IMessageBoxHost* host) { g_host.store(host); }

// Swaps in one atomic step, so the answer is exactly the host displaced.
IMessageBoxHost* ExchangeMessageBoxHost(IMessageBoxHost* host) { return g_host.exchange(host); }
