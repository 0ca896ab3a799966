#include "cli/status_line.h"

#include <algorithm>
#include <ostream>

#include "cli/terminal_text.h"

namespace vidorel::cli {

StatusLine::StatusLine(std::ostream& out, std::function<int()> columns)
    : out_(out), columns_(std::move(columns)) {}

void StatusLine::draw(std::string_view text) {
  // One column short of the width: a line that fills it would wrap on some
  // terminals, and the next carriage return would then rewrite the wrong line.
  const int room = std::max(1, columns_() - 1);
  out_ << "\r" << fit_columns(terminal_message(text, Lines::one), room) << "\x1b[K" << std::flush;
  shown_ = true;
}

void StatusLine::clear() {
  if (!shown_) return;
  out_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

void RunProgress::link_started(std::string link, Clock::time_point now) {
  if (started_ == 0) first_start_ = now;
  ++started_;
  current_start_ = now;
  label_ = std::move(link);
}

void RunProgress::title_known(std::string title) {
  if (started_ > 0 && !title.empty()) label_ = std::move(title);
}

std::optional<std::chrono::seconds> RunProgress::time_left(Clock::time_point now) const {
  const int done = links_done();
  if (done == 0) return std::nullopt;
  const auto mean = (current_start_ - first_start_) / done;
  const int after_this = std::max(0, total_ - started_);
  // The link under way counts down from the mean, but never below nothing
  // left of it: a slow link does not make the run's end come sooner.
  const auto this_one = std::max(mean - (now - current_start_), Clock::duration::zero());
  const auto left = mean * after_this + this_one;
  return std::chrono::ceil<std::chrono::seconds>(left);
}

std::string RunProgress::text(Clock::time_point now, int columns) const {
  if (started_ == 0) return {};
  std::string count = "[";
  count += std::to_string(std::min(started_, total_));
  count += '/';
  count += std::to_string(total_);
  count += ']';
  std::string left;
  if (const auto seconds = time_left(now)) left = " \u2014 " + clock_text(*seconds) + " left";
  const int room = columns - display_columns(count) - 1 - display_columns(left);
  // A window too narrow for the title keeps at least the count.
  if (room < 4) return display_columns(count + left) <= columns ? count + left : fit_columns(count, columns);
  return count + " " + fit_columns(terminal_message(label_, Lines::one), room) + left;
}

}  // namespace vidorel::cli
