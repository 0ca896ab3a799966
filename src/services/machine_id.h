#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"

namespace vidorel::services {

// The machine identifier sent with usage reports and message calls: ASCII
// letters, digits and "-". The service ties rows and messages to this text, so
// the way it is built must not change. Gathered afresh at every call.
std::string get_cpu_and_motherboard_id();

// The identifier built from given sources (what get_cpu_and_motherboard_id
// does after asking the platform).
std::string machine_id_from_sources(const platform::MachineIdentitySources& sources);

// The identifier used when building from the sources fails as a whole.
std::string fallback_machine_id(const platform::MachineIdentitySources& sources);

// Keeps only ASCII letters, digits and "-".
std::string clean_machine_id_text(std::string_view text);

// Answers of Windows' management command (wmic), read here rather than in the
// platform layer so the same code is tested on every system. Its lines end
// in "\r\r\n"; each such end is one line end, not a blank line.
std::vector<std::string> command_output_lines(std::string_view text);

// A table answer ("ProcessorId  \r\r\nBFEBFBFF000906EA  \r\r\n"): the line
// after the header, trimmed; empty when the value is blank or missing.
std::string wmic_table_value(std::string_view text);

// A "/format:csv" answer to "baseboard get manufacturer,product": the first
// row's manufacturer and product, or nothing when the row is missing.
std::optional<std::pair<std::string, std::string>> wmic_csv_board(std::string_view text);

// A "/format:list" answer ("SerialNumber=ABC"): the trimmed value of key.
std::string wmic_list_value(std::string_view text, std::string_view key);

}  // namespace vidorel::services
