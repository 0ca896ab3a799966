#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vidorel::cli {

// Where a command writes and reads; tests pass string streams.
struct CommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;  // standard output is a terminal
};

// One subcommand of vidorel-cli. execute() gets the arguments after the
// command's name and returns the process exit code.
class Command {
 public:
  virtual ~Command() = default;
  virtual std::string name() const = 0;
  virtual std::string summary() const = 0;
  virtual int execute(const std::vector<std::string>& args, CommandIo& io) = 0;
};

std::vector<std::unique_ptr<Command>> all_commands();

// The whole program: global options, start-up, dispatch. main() calls it.
int run_cli(const std::vector<std::string>& args, CommandIo& io);

}  // namespace vidorel::cli
