#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vidorel::platform {

// Answers of Windows' management command (wmic). Kept out of windows.cpp so
// the same code is tested on every system. Its lines end in "\r\r\n"; each
// such end is one line end, not a blank line.
std::vector<std::string> command_output_lines(std::string_view text);

// A table answer ("ProcessorId  \r\r\nBFEBFBFF000906EA  \r\r\n"): the line
// after the header, trimmed; empty when the value is blank or missing.
std::string wmic_table_value(std::string_view text);

// A "/format:csv" answer to "baseboard get manufacturer,product": the first
// row's manufacturer and product, or nothing when the row is missing.
std::optional<std::pair<std::string, std::string>> wmic_csv_board(std::string_view text);

// A "/format:list" answer ("SerialNumber=ABC"): the trimmed value of key.
std::string wmic_list_value(std::string_view text, std::string_view key);

}  // namespace vidorel::platform
