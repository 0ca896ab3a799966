/*
 * Reads a command's arguments from left to right against what the builder calls declared. parse()
 * prints nothing and collects options and positionals in one list, the positionals under an empty
 * name; whether something required is missing is checked only after that pass. parse_or_exit()
 * wraps it and turns a help request or an error into printed text and an exit code.
 */
#include "cli/arg_parser.h"

#include <ostream>
#include <utility>

namespace vidorel::cli {

bool ParsedArgs::has(const std::string& name) const {
  for (const auto& item : items)
    if (item.name == name) return true;
  return false;
}

// A flag that was given yields an empty string; nullopt means the name never occurred.
std::optional<std::string> ParsedArgs::value(const std::string& name) const {
  std::optional<std::string> last;
  for (const auto& item : items)
    if (item.name == name) last = item.value;
  return last;
}

std::vector<std::string> ParsedArgs::values(const std::string& name) const {
  std::vector<std::string> found;
  for (const auto& item : items)
    if (item.name == name) found.push_back(item.value);
  return found;
}

std::vector<std::string> ParsedArgs::positionals() const { return values(""); }

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }

ArgParser::ArgParser(std::string command, std::string usage)
    : command_(std::move(command)), usage_(std::move(usage)) {}

ArgParser& ArgParser::flag(std::string name) {
  options_.push_back({std::move(name), false, false});
  return *this;
}

ArgParser& ArgParser::option(std::string name) {
  options_.push_back({std::move(name), true, false});
  return *this;
}

ArgParser& ArgParser::required_option(std::string name) {
  options_.push_back({std::move(name), true, true});
  return *this;
}

ArgParser& ArgParser::positional(std::string name) {
  required_positionals_.push_back(std::move(name));
  return *this;
}

ArgParser& ArgParser::optional_positionals(std::size_t count) {
  optional_positionals_ = count;
  return *this;
}

ArgParser& ArgParser::command_follows() {
  command_follows_ = true;
  return *this;
}

const ArgParser::Option* ArgParser::find(const std::string& name) const {
  for (const auto& option : options_)
    if (option.name == name) return &option;
  return nullptr;
}

ArgParser::Result ArgParser::parse(const std::vector<std::string>& args) const {
  Result result;
  auto fail = [&](std::string what) {
    result.outcome = Result::Outcome::usage_error;
    result.error = std::move(what);
    return result;
  };
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short for an option and counts as a positional; "-5" needs a "--" before
    // it to do so.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      if (command_follows_) {
        result.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
        break;
      }
      result.args.items.push_back({"", arg});
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Help wins over missing required arguments, which are checked later, but not over an error
    // further left.
    if (is_help(arg)) {
      result.outcome = Result::Outcome::help;
      return result;
    }
    // Only the first "=" splits: "--out=a=b" gives "--out" and "a=b". Without one, substr() takes
    // the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const Option* option = arg.rfind("--", 0) == 0 ? find(name) : nullptr;
    if (!option) return fail("unknown option " + name);
    if (!option->takes_value) {
      if (equals != std::string::npos) return fail(name + " takes no value");
      result.args.items.push_back({name, ""});
    } else if (equals != std::string::npos) {
      result.args.items.push_back({name, arg.substr(equals + 1)});
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even "--" or "--help", and the
      // increment keeps the loop from reading it again.
      result.args.items.push_back({name, args[++i]});
    } else {
      return fail(name + " needs a value");
    }
  }
  for (const auto& option : options_)
    if (option.required && !result.args.has(option.name)) return fail(option.name + " is required");
  const auto positionals = result.args.positionals();
  const std::size_t required = required_positionals_.size();
  // The count given is also the index of the first missing name: with two required and one given,
  // index 1 names the second.
  if (positionals.size() < required) return fail("missing " + required_positionals_[positionals.size()]);
  // The check above keeps this subtraction from wrapping, and adding to optional_positionals_
  // instead would overflow with ANY. With one required, one optional and three given, 2 > 1
  // reports the argument at index 2.
  if (positionals.size() - required > optional_positionals_) {
    return fail("unexpected argument \"" + positionals[required + optional_positionals_] + "\"");
  }
  return result;
}

// parsed is written only when nullopt is returned. The rest list is not passed on, so a caller
// using command_follows() needs parse() itself to get it.
std::optional<int> ArgParser::parse_or_exit(const std::vector<std::string>& args, CommandIo& io,
                                            ParsedArgs& parsed) const {
  Result result = parse(args);
  switch (result.outcome) {
    case Result::Outcome::ok:
      parsed = std::move(result.args);
      return std::nullopt;
    case Result::Outcome::help:
      return print_help(io);
    case Result::Outcome::usage_error:
      return usage_error(io, result.error);
  }
  return usage_error(io, result.error);
}

int ArgParser::print_help(CommandIo& io) const {
  io.out << usage_;
  return 0;
}

int ArgParser::usage_error(CommandIo& io, const std::string& what) const {
  io.err << "vidorel-cli" << (command_.empty() ? "" : " ") << command_ << ": " << what << "\n" << usage_;
  return 2;
}

int ArgParser::unknown_subcommand(CommandIo& io, const std::string& arg) const {
  if (arg.size() > 1 && arg[0] == '-')
    return usage_error(io, "unknown option " + arg.substr(0, arg.find('=')));
  return usage_error(io, "unknown subcommand \"" + arg + "\"");
}

}  // namespace vidorel::cli
