#include "cli/interrupt.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "cli/terminal_text.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vidorel::cli {
namespace {

// All a signal handler may touch: a lock-free counter of the presses.
std::atomic<int> presses{0};
std::atomic<bool> stderr_terminal{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int signal_number) {
  if (presses.fetch_add(1) > 0) {
#ifndef _WIN32
    // The shell's prompt goes below the status line, not over it.
    if (stderr_terminal.load()) [[maybe_unused]]
      auto written = ::write(STDERR_FILENO, "\n", 1);
#endif
    std::_Exit(EXIT_INTERRUPTED);
  }
  // Windows puts the default handler back before calling this one.
  std::signal(signal_number, on_interrupt);
}

// How soon a press is seen: the handler cannot wake a thread portably.
constexpr auto POLL = std::chrono::milliseconds(50);

}  // namespace

InterruptStop::InterruptStop(std::function<void()> on_first) : on_first_(std::move(on_first)) {
  presses = 0;
  stderr_terminal = stderr_is_terminal();
  previous_ = std::signal(SIGINT, on_interrupt);
  if (previous_ == SIG_ERR) previous_ = SIG_DFL;
  watcher_ = std::jthread([this](std::stop_token ending) { watch(ending); });
}

InterruptStop::~InterruptStop() {
  watcher_.request_stop();
  watcher_.join();
  std::signal(SIGINT, previous_);
}

void InterruptStop::watch(std::stop_token ending) {
  std::unique_lock lock(mutex_);
  while (!ending.stop_requested()) {
    wake_.wait_for(lock, ending, POLL, [] { return false; });
    if (presses.load() == 0 || stop_.stop_requested()) continue;
    stop_.request_stop();
    if (on_first_) {
      lock.unlock();
      on_first_();
      lock.lock();
    }
  }
}

}  // namespace vidorel::cli
