#pragma once

#include <string>
#include <string_view>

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
};

// The text of an error box and its log record: what failed, the error, and
// after "جزئیات خطا:" where it arose.
inline std::string failure_text(const std::string& head, const std::string& error, const std::string& where) {
  return head + "\n" + error + "\n\nجزئیات خطا:\n" + where;
}

}  // namespace vidorel::folders
