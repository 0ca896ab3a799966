#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/command.h"
#include "cli/status_line.h"
#include "folders/batch_interaction.h"

namespace vidorel::cli {

struct BuildTerminalOptions {
  std::optional<folders::Answer> preset = {};  // --yes / --no
  // Only failures, "⚠️" lines and what ends the run reach the terminal.
  bool quiet = false;
  // A status line on io.err, for a run of this many links; 0: none.
  int status_links = 0;
  std::function<int()> columns = {};  // the width of io.err's terminal
};

// The terminal side of a run: log lines on stdout, errors on stderr,
// questions answered by --yes/--no or asked on stdin, and on a terminal a
// status line on stderr that rewrites itself, redrawn by a thread of its own
// at most ten times a second. What it prints holds text from links and TMDB,
// so controls are defused. Safe to call from several threads.
class BuildTerminal : public folders::BatchInteraction {
 public:
  BuildTerminal(CommandIo& io, BuildTerminalOptions options);
  ~BuildTerminal() override;

  void log(std::string_view line) override;
  void progress(int value, int maximum) override;
  folders::Answer ask(std::string_view title, std::string_view text) override;
  void error(std::string_view title, std::string_view text) override;
  void link_begun(std::size_t index, std::size_t total, std::string_view link) override;
  void title_known(std::string_view title) override;

  // A line of the program's own on stderr, shown even when quiet.
  void notice(std::string_view line);
  // The status line goes for good; called before the summary.
  void finish();

 private:
  void redraw();

  CommandIo& io_;
  BuildTerminalOptions options_;
  std::mutex mutex_;
  std::optional<StatusLine> status_;
  RunProgress run_;
  std::string drawn_;       // the status text on screen; empty when none is
  std::string last_error_;  // a failure's log line repeats its error text
  bool asking_ = false;
  bool finished_ = false;
  std::condition_variable_any tick_;
  std::jthread painter_;
};

}  // namespace vidorel::cli
