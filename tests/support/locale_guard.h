#pragma once

#include <clocale>
#include <string>

namespace vidorel::test_support {

// Switches the whole process to a locale for one test, as the window does
// with setlocale(LC_ALL, ""), and puts the previous one back.
class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name) {
    if (const char* before = std::setlocale(LC_ALL, nullptr)) previous_ = before;
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleGuard() { std::setlocale(LC_ALL, previous_.c_str()); }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

  bool active() const { return active_; }

 private:
  std::string previous_ = "C";
  bool active_ = false;
};

// A locale whose decimal point is a comma; scripts/setup generates it.
inline constexpr const char* COMMA_DECIMAL_LOCALE = "de_DE.UTF-8";

}  // namespace vidorel::test_support
