#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/log.h"

namespace vidorel::folders {

enum class Answer { yes, no, cancel };

// How the batch run talks to whoever drives it: the desktop program posts to
// its interface thread, the CLI writes to the terminal.
struct BatchInteraction {
  virtual ~BatchInteraction() = default;
  virtual void log(std::string_view line) = 0;  // log panel / stdout
  virtual void progress(int value, int maximum) = 0;
  virtual Answer ask(std::string_view title, std::string_view text) = 0;  // yes / no / cancel
  virtual void error(std::string_view title, std::string_view text) = 0;  // returns once closed

  // Where the run stands, for a front end that shows it apart from the lines:
  // the link of this index (from 0) out of total is begun, and the title it
  // files is known (English, else Persian; again for each collection film).
  virtual void link_begun(std::size_t /*index*/, std::size_t /*total*/, std::string_view /*link*/) {}
  virtual void title_known(std::string_view /*title*/) {}
};

// A line for the log file and then for the user alike.
inline void log_and_tell(BatchInteraction& ui, common::LogLevel level, std::string_view line) {
  common::log(level, line);
  ui.log(line);
}

// The text of an error box and its log record: what failed, the error, and
// after "جزئیات خطا:" where it arose.
inline std::string failure_text(const std::string& head, const std::string& error, const std::string& where) {
  return head + "\n" + error + "\n\nجزئیات خطا:\n" + where;
}

}  // namespace vidorel::folders
