#include "platform/wmic_answers.h"

#include "common/text.h"

namespace vidorel::platform {

std::vector<std::string> command_output_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has unspecified content, so it is emptied before the next line is
      // gathered.
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string wmic_table_value(std::string_view text) {
  // The answer may open with a blank line; the header is the first line with text.
  const auto lines = command_output_lines(common::trim(text));
  return lines.size() >= 2 ? common::trim(lines[1]) : std::string();
}

std::optional<std::pair<std::string, std::string>> wmic_csv_board(std::string_view text) {
  const auto lines = command_output_lines(common::trim(text));
  if (lines.size() < 2) return std::nullopt;
  std::vector<std::string> fields;
  const std::string& line = lines[1];
  size_t start = 0;
  // In "PC,Acme,X1" the commas at 2 and 7 give three fields, and the pair returned is Acme and X1.
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(line.substr(start, comma - start));
  fields.push_back(line.substr(start));
  if (fields.size() < 3) return std::nullopt;
  return std::make_pair(fields[1], fields[2]);
}

std::string wmic_list_value(std::string_view text, std::string_view key) {
  // With the "=" in the prefix, the key "Serial" does not match "SerialNumber=ABC".
  const std::string prefix = std::string(key) + "=";
  for (const auto& line : command_output_lines(text)) {
    const std::string trimmed = common::trim(line);
    if (trimmed.compare(0, prefix.size(), prefix) == 0) return common::trim(trimmed.substr(prefix.size()));
  }
  return {};
}

}  // namespace vidorel::platform
