#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace vidorel::cli {

struct CommandRun {
  int code;
  std::string out, err;
};

// Runs one subcommand in-process with string streams for its terminal.
template <class CommandType>
CommandRun run_command(const std::vector<std::string>& args, const std::string& input = "",
                       bool interactive = false) {
  std::istringstream in(input);
  std::ostringstream out, err;
  CommandIo io{in, out, err, interactive};
  CommandType command;
  const int code = command.execute(args, io);
  return {code, out.str(), err.str()};
}

}  // namespace vidorel::cli
