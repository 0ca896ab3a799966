/*
 * Puts a run's log lines, errors, questions and status line on the terminal from several threads
 * under one mutex. Each text first clears the status line, and the painter thread draws it again
 * at its next tick from what link_begun() and title_known() stored in run_. finish() stops that
 * thread and bars further drawing, while text can still be printed.
 */
#include "cli/build_terminal.h"

#include <istream>
#include <ostream>

#include "cli/terminal_text.h"
#include "common/text.h"

namespace vidorel::cli {
namespace {

// How often the status line may be drawn, and how often its time left is
// brought up to date when nothing happens.
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);

// What --quiet still shows: warnings, failures and the stop of the run.
bool shown_when_quiet(std::string_view line) {
  // The warning sign is given without its variation selector, so the prefix matches lines that
  // write it with or without one.
  for (std::string_view start : {"⚠", "❌", "⏹", "خطا"})
    if (line.starts_with(start)) return true;
  return false;
}

}  // namespace

BuildTerminal::BuildTerminal(CommandIo& io, BuildTerminalOptions options)
    : io_(io), options_(std::move(options)), run_(options_.status_links) {
  // Without a status line there is no thread either; redraw() and the clear() calls then find
  // status_ empty and do nothing.
  if (options_.status_links <= 0) return;
  if (!options_.columns) options_.columns = [] { return 80; };
  status_.emplace(io_.err, options_.columns);
  painter_ = std::jthread([this](std::stop_token ending) {
    std::unique_lock lock(mutex_);
    while (!ending.stop_requested()) {
      // The predicate is never true, so the wait ends only by timeout or stop request. The mutex
      // is free while it waits, which lets the other methods in.
      tick_.wait_for(lock, ending, REDRAW_EVERY, [] { return false; });
      if (!ending.stop_requested()) redraw();
    }
  });
}

// finish() may have run already; a second call finds no joinable thread and merely clears again.
BuildTerminal::~BuildTerminal() { finish(); }

void BuildTerminal::finish() {
  if (painter_.joinable()) {
    // Stop and join come before the lock: the painter needs the mutex to wake from its wait, so
    // joining with it held would deadlock.
    painter_.request_stop();
    painter_.join();
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
  if (status_) status_->clear();
  drawn_.clear();
}

// Called with the mutex held.
void BuildTerminal::redraw() {
  if (!status_ || asking_ || finished_) return;
  // One column stays free so that a full line does not wrap: 80 columns give 79 characters, and a
  // width of 0 still gives 1.
  const std::string text = run_.text(RunProgress::Clock::now(), std::max(1, options_.columns() - 1));
  // Unchanged text is not written again, unless a clear() has since taken it off the screen.
  if (text.empty() || (text == drawn_ && status_->shown())) return;
  status_->draw(text);
  drawn_ = text;
}

void BuildTerminal::link_begun(std::size_t, std::size_t, std::string_view link) {
  std::lock_guard lock(mutex_);
  run_.link_started(common::strip_isolates(link), RunProgress::Clock::now());
}

void BuildTerminal::title_known(std::string_view title) {
  std::lock_guard lock(mutex_);
  run_.title_known(common::strip_white_space(title));
}

void BuildTerminal::log(std::string_view line) {
  std::lock_guard lock(mutex_);
  const std::string shown = terminal_message(line, Lines::many);
  // error() has already put a failure on stderr, so under --quiet the log line that repeats the
  // same text is dropped even though its prefix would pass.
  if (options_.quiet && (!shown_when_quiet(shown) || common::strip_isolates(line) == last_error_)) return;
  if (status_) status_->clear();
  io_.out << shown << "\n";
  io_.out.flush();
}

// The batch's own count is of steps, not links: the status line counts the
// links itself.
void BuildTerminal::progress(int, int) {}

folders::Answer BuildTerminal::ask(std::string_view title, std::string_view text) {
  std::unique_lock lock(mutex_);
  if (status_) status_->clear();
  io_.out << "== " << terminal_message(title, Lines::one) << " ==\n"
          << terminal_message(text, Lines::many) << "\n";
  // A preset answers without touching standard input, but question and answer are still printed,
  // so the output shows what was decided.
  if (options_.preset) {
    io_.out << (*options_.preset == folders::Answer::yes ? "(--yes) بله" : "(--no) خیر") << "\n";
    io_.out.flush();
    return *options_.preset;
  }
  io_.out << "[y/N] " << std::flush;
  // No status line over the question while the user answers it.
  asking_ = true;
  // Released while waiting for the user, so other threads can go on logging; asking_ keeps the
  // painter quiet meanwhile.
  lock.unlock();
  std::string reply;
  const bool answered = static_cast<bool>(std::getline(io_.in, reply));
  lock.lock();
  asking_ = false;
  // End of input counts as no, so a run without a user at the keyboard does not take silence for
  // consent.
  if (!answered) return folders::Answer::no;
  // Just these three spellings agree; "YES" or "y " with a trailing space means no.
  return (reply == "y" || reply == "Y" || reply == "yes") ? folders::Answer::yes : folders::Answer::no;
}

void BuildTerminal::error(std::string_view title, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (status_) status_->clear();
  io_.err << "== " << terminal_message(title, Lines::one) << " ==\n"
          << terminal_message(text, Lines::many) << "\n";
  io_.err.flush();
  last_error_ = common::strip_isolates(text);
}

void BuildTerminal::notice(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (status_) status_->clear();
  io_.err << terminal_message(line, Lines::many) << "\n";
  io_.err.flush();
}

}  // namespace vidorel::cli
