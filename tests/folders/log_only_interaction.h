/*
 * Stands in for a user in tests: log lines are copied in the order they come so a test can search
 * them, while progress and error boxes leave no trace.
 */
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "folders/batch_interaction.h"

namespace vidorel::folders {

// An interaction that keeps the log lines and answers every question "no".
struct LogOnly : BatchInteraction {
  std::vector<std::string> lines;
  void log(std::string_view line) override { lines.emplace_back(line); }
  void progress(int, int) override {}
  Answer ask(std::string_view, std::string_view) override { return Answer::no; }
  void error(std::string_view, std::string_view) override {}
  // Both fragments must stand in the same line; an empty fragment matches each line.
  bool has_line_with(std::string_view a, std::string_view b) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    });
  }
};

}  // namespace vidorel::folders
