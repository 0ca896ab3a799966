#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace vidorel::cli {

// One argument as given: an option with its value (empty for a flag), or a
// positional argument, whose name is empty.
struct ParsedArg {
  std::string name;
  std::string value;
};

// The arguments of one command, in the order given.
class ParsedArgs {
 public:
  std::vector<ParsedArg> items;

  bool has(const std::string& name) const;
  // The last value given, so a repeated option overrides an earlier one.
  std::optional<std::string> value(const std::string& name) const;
  std::vector<std::string> values(const std::string& name) const;
  std::vector<std::string> positionals() const;
};

// What a command accepts. Options are --name (a flag) or --name VALUE and
// --name=VALUE; any may repeat. --help or -h asks for the usage; "--" ends
// the options.
class ArgParser {
 public:
  // command is what errors start with ("index list"; empty for the program's
  // own options); usage is printed whole.
  ArgParser(std::string command, std::string usage);

  ArgParser& flag(std::string name);
  ArgParser& option(std::string name);
  ArgParser& required_option(std::string name);
  // Named positional arguments that must be present, then how many more may follow.
  ArgParser& positional(std::string name);
  ArgParser& optional_positionals(std::size_t count);
  static constexpr std::size_t ANY = std::numeric_limits<std::size_t>::max();
  // The first positional names a command with options of its own: parsing
  // stops there and leaves it and everything after it, unread, in rest.
  ArgParser& command_follows();

  struct Result {
    enum class Outcome { ok, help, usage_error };
    Outcome outcome = Outcome::ok;
    std::string error;  // set for usage_error
    ParsedArgs args;
    std::vector<std::string> rest;  // with command_follows()
  };
  Result parse(const std::vector<std::string>& args) const;

  // parse() and, unless the arguments are fine, print the usage on stdout for
  // --help or the error and usage on stderr. Returns the exit code then (0 or 2).
  std::optional<int> parse_or_exit(const std::vector<std::string>& args, CommandIo& io,
                                   ParsedArgs& parsed) const;

  int print_help(CommandIo& io) const;
  int usage_error(CommandIo& io, const std::string& what) const;
  // For a command made of subcommands, when the first argument names none.
  int unknown_subcommand(CommandIo& io, const std::string& arg) const;

 private:
  struct Option {
    std::string name;
    bool takes_value;
    bool required;
  };
  const Option* find(const std::string& name) const;

  std::string command_;
  std::string usage_;
  std::vector<Option> options_;
  std::vector<std::string> required_positionals_;
  std::size_t optional_positionals_ = 0;
  bool command_follows_ = false;
};

bool is_help(const std::string& arg);

}  // namespace vidorel::cli
