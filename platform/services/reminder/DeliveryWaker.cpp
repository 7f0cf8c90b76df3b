/*
 * Runs a callback on a background thread once a deadline has passed. Callers set or clear the
 * deadline under the lock, and the thread loops between waiting, checking the state again and
 * posting.
 */
#include "platform/services/reminder/DeliveryWaker.h"

namespace platform::reminder {

CDeliveryWaker::CDeliveryWaker(std::function<bool()> post, std::chrono::milliseconds retry)
    : m_post(std::move(post)), m_retry(retry) {}

CDeliveryWaker::~CDeliveryWaker() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
  }
  // The lock is released before the join, because Run needs it to see m_stop and return.
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CDeliveryWaker::WakeAfter(std::chrono::milliseconds delay) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_due = Clock::now() + delay;
    ++m_generation;
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  }
  m_changed.notify_all();
}

void CDeliveryWaker::Cancel() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_due.reset();
  ++m_generation;
}

void CDeliveryWaker::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_stop) {
    if (!m_due) {
      m_changed.wait(lock);
      continue;
    }
    if (Clock::now() < *m_due) {
      // An early wake may mean a new deadline, a stop or nothing at all, so the loop checks
      // everything again.
      m_changed.wait_until(lock, *m_due);
      continue;
    }
    m_due.reset();
    const unsigned generation = m_generation;
    // Unlocked during the post, so WakeAfter and Cancel need not wait for it; the saved generation
    // shows whether either ran meanwhile.
    lock.unlock();
    const bool posted = m_post();
    lock.lock();
    // A failed post is tried again, unless a later WakeAfter or Cancel stands.
    if (!posted && generation == m_generation) m_due = Clock::now() + m_retry;
  }
}

}  // namespace platform::reminder
