#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vidorel::cli {

// One line at the bottom of a terminal that rewrites itself in place:
// carriage return, the text cut to the width, erase to the end of the line.
class StatusLine {
 public:
  // columns() is asked at every draw, so a resized window is followed.
  StatusLine(std::ostream& out, std::function<int()> columns);

  void draw(std::string_view text);
  // Erases the line when one is shown, so an ordinary line can be printed.
  void clear();
  bool shown() const { return shown_; }

 private:
  std::ostream& out_;
  std::function<int()> columns_;
  bool shown_ = false;
};

// What the status line tells of a run of links: the link under way, its
// title once known, and the time left from the mean time of the links done.
class RunProgress {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RunProgress(int total_links) : total_(total_links) {}

  // The next link is begun; the one before it is done.
  void link_started(std::string link, Clock::time_point now);
  void title_known(std::string title);

  int links_done() const { return started_ > 0 ? started_ - 1 : 0; }
  // Nothing until a link is done.
  std::optional<std::chrono::seconds> time_left(Clock::time_point now) const;
  // "[12/200] The Garden of Night — 0:35 left" within the columns, the
  // title cut to make room for the rest; empty before the first link.
  std::string text(Clock::time_point now, int columns) const;

 private:
  int total_;
  int started_ = 0;
  std::string label_;
  Clock::time_point first_start_{}, current_start_{};
};

}  // namespace vidorel::cli
