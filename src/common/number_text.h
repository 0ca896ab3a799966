#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as text with a "." decimal point whatever the user's locale is:
// the window runs under setlocale(LC_ALL, ""), where printf and strtod would
// write and read "7,0" under a comma-decimal locale.
namespace vidorel::common {

// The value rounded to places decimals ("7.0" for 7 with one place).
std::string format_decimal(double value, int places);

// The whole text as a decimal number ("7.5", "-3", "+2", "1e3"); nothing when
// any of it is not part of the number.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace vidorel::common
