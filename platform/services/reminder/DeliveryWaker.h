// CDeliveryWaker: wakes the reminder service's thread after a delay from a
// thread of its own, by a function that posts the service's window. The
// service times its next round of sends with a window timer; when that timer
// cannot be set, the waker wakes it instead, and a post that fails is tried
// again after the retry interval, so that kept requests never wait for a
// wake-up that does not come.
//
// Thread rules: WakeAfter, Cancel and the destructor on the service's thread;
// `post` runs on the waker's thread, started at the first WakeAfter and
// joined by the destructor.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::reminder {

class CDeliveryWaker {
 public:
  // `post` answers whether the wake-up was posted.
  CDeliveryWaker(std::function<bool()> post, std::chrono::milliseconds retry);
  ~CDeliveryWaker();
  CDeliveryWaker(const CDeliveryWaker&) = delete;
  CDeliveryWaker& operator=(const CDeliveryWaker&) = delete;

  // Posts once `delay` has passed (replacing a wake-up not yet posted).
  void WakeAfter(std::chrono::milliseconds delay);
  // Forgets a wake-up not yet posted.
  void Cancel();

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  const std::function<bool()> m_post;
  const std::chrono::milliseconds m_retry;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::optional<Clock::time_point> m_due;  // guarded by m_lock
  unsigned m_generation = 0;               // guarded by m_lock; counts WakeAfter and Cancel
  bool m_stop = false;                     // guarded by m_lock
  std::thread m_thread;
};

}  // namespace platform::reminder
