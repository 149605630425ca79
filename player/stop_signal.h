// The one piece of state that the playback thread and the caller share: the
// request to stop, guarded by a mutex so that a sleeping thread wakes at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace player {

class StopSignal {
 public:
  using Clock = std::chrono::steady_clock;

  std::mutex lock;
  std::condition_variable wake;
  bool raised = false;

  void Raise() {
    {
      std::lock_guard<std::mutex> hold(lock);
      raised = true;
    }
    wake.notify_all();
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock);
    raised = false;
  }
  bool Raised() {
    std::lock_guard<std::mutex> hold(lock);
    return raised;
  }
  // Sleeps until `when`; false when the stop was raised meanwhile.
  bool SleepUntil(Clock::time_point when) {
    std::unique_lock<std::mutex> hold(lock);
    return !wake.wait_until(hold, when, [this] { return raised; });
  }
};

}  // namespace player
