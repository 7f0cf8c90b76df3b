// PerThread<T>: the platform's own state of each thread (its kernel object and
// owned mutexes, its wake-up flag), kept so that it outlives the thread's C++
// thread_local objects.
//
// A thread's thread_local objects are destroyed as it ends; the main thread's
// when the process exits, before the static destructors and the unload of
// libraries run. Code that runs after that still calls the platform: a
// library's unload writes its log's closing line under a named mutex, a
// thread_local's destructor waits on an event. With plain thread_local state
// those calls would touch destroyed objects. A PerThread object is made on
// the thread's first use and destroyed through a thread-specific key, whose
// destructors run after every thread_local of the thread; a use from such a
// late destructor makes it again, and the key destroys it once more. The main
// thread's keys are never destroyed: its state lives until the process ends.
//
// Get() is for the calling thread's own object. A PerThread itself is meant
// to live as long as the process (create it with new and keep it).
#pragma once

#include <pthread.h>

namespace platform {

template <class T>
class PerThread {
 public:
  PerThread() { ::pthread_key_create(&key_, &Destroy); }
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  T& Get() {
    if (void* object = ::pthread_getspecific(key_)) return *static_cast<T*>(object);
    T* object = new T;
    ::pthread_setspecific(key_, object);
    return *object;
  }

 private:
  static void Destroy(void* object) { delete static_cast<T*>(object); }

  pthread_key_t key_{};
};

}  // namespace platform
