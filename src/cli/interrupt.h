#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vidorel::cli {

// The exit code of a command ended by Ctrl-C, as shells report SIGINT.
inline constexpr int EXIT_INTERRUPTED = 130;

// Ctrl-C while a long command runs: the first asks its stop source to stop
// (after the step under way), a second ends the program at once with
// EXIT_INTERRUPTED; files are written atomically, so what is on disk stays
// whole. The handler before it comes back when it goes. One at a time.
class InterruptStop {
 public:
  // on_first runs on a thread of its own once the stop has been asked for.
  explicit InterruptStop(std::function<void()> on_first = {});
  ~InterruptStop();
  InterruptStop(const InterruptStop&) = delete;
  InterruptStop& operator=(const InterruptStop&) = delete;

  std::stop_token token() const { return stop_.get_token(); }
  bool interrupted() const { return stop_.stop_requested(); }

 private:
  void watch(std::stop_token ending);

  std::stop_source stop_;
  std::function<void()> on_first_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  void (*previous_)(int) = nullptr;
  std::jthread watcher_;
};

}  // namespace vidorel::cli
