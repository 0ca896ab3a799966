/*
 * Calls every command, and every level of subcommand, with --help and with an unknown option, then
 * does the same for the program as a whole. run() finds a command by name in all_commands() and
 * executes it on string streams; the tests compare the exit code and the start of each stream.
 * Help must go to standard output with code 0, and a usage error to standard error with code 2,
 * with the other stream left empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "command.h"

namespace vidorel::cli {
namespace {

// What one run left behind: its exit code and the full text of both streams.
struct Result {
  int code;
  std::string out, err;
};

// Runs the command named by path[0] with the rest of path and then extra.
Result run(const std::vector<std::string>& path, const std::string& extra) {
  // The first word picks the command and the others become its arguments: {"history", "list"} with
  // "--help" executes history with {"list", "--help"}.
  std::vector<std::string> args(path.begin() + 1, path.end());
  args.push_back(extra);
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  for (auto& command : all_commands()) {
    if (command->name() == path[0]) {
      const int code = command->execute(args, io);
      return {code, out.str(), err.str()};
    }
  }
  // ADD_FAILURE records the failure without leaving the function, so a result is still needed; -1
  // matches neither code the tests expect.
  ADD_FAILURE() << "no command " << path[0];
  return {-1, "", ""};
}

// Joins the words with single spaces, as they appear in usage lines: {"index", "find"} gives
// "index find".
std::string joined(const std::vector<std::string>& path) {
  std::string text;
  for (const auto& part : path) text += (text.empty() ? "" : " ") + part;
  return text;
}

// Every command and every level of its subcommands.
const std::vector<std::vector<std::string>> COMMAND_LEVELS = {
    {"build"},
    {"config"},
    {"post"},
    {"history"},
    {"history", "list"},
    {"history", "remove"},
    {"history", "clear"},
    {"history", "requeue"},
    {"download"},
    {"render-composite"},
    {"rerender"},
    {"index"},
    {"index", "list"},
    {"index", "find"},
    {"services"},
    {"services", "status"},
    {"update"},
    {"update", "check"},
    {"update", "status"},
    {"lookup"},
};

TEST(CommandHelp, EveryLevelPrintsItsUsageOnHelpAndRejectsAnUnknownOption) {
  std::size_t top_levels = 0;
  for (const auto& path : COMMAND_LEVELS) {
    const std::string name = joined(path);
    // Adds 1 for rows of one word only, so subcommand rows don't count as commands.
    top_levels += path.size() == 1;

    const Result help = run(path, "--help");
    EXPECT_EQ(help.code, 0) << name;
    EXPECT_EQ(help.err, "") << name;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this usage line.
    EXPECT_EQ(help.out.rfind("Usage: vidorel-cli " + name, 0), 0u) << name << "\n" << help.out;

    const Result wrong = run(path, "--frobnicate");
    EXPECT_EQ(wrong.code, 2) << name;
    EXPECT_EQ(wrong.out, "") << name;
    EXPECT_EQ(wrong.err.rfind("vidorel-cli " + name + ": unknown option --frobnicate\n", 0), 0u)
        << name << "\n"
        << wrong.err;
    // Only the command's own name is required here, so a subcommand may answer an error with the
    // usage of its parent.
    EXPECT_NE(wrong.err.find("Usage: vidorel-cli " + path[0]), std::string::npos) << name << "\n"
                                                                                  << wrong.err;
  }
  // Makes a new command fail this test until it has a row in the table above.
  EXPECT_EQ(top_levels, all_commands().size()) << "a command is missing from the table";
}

TEST(CommandHelp, TheProgramListsItsCommandsAndRejectsAnUnknownOption) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  EXPECT_EQ(run_cli({"--help"}, io), 0);
  EXPECT_EQ(out.str().rfind("Usage: vidorel-cli", 0), 0u);
  // Two spaces before the name and one after it match a row of the command list and not the name
  // inside another word.
  for (const auto& command : all_commands())
    EXPECT_NE(out.str().find("  " + command->name() + " "), std::string::npos);
  EXPECT_EQ(err.str(), "");

  // The streams add up over calls, so the one just used is emptied before the next check.
  out.str("");
  EXPECT_EQ(run_cli({"--frobnicate"}, io), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().rfind("vidorel-cli: unknown option --frobnicate\nUsage: vidorel-cli", 0), 0u)
      << err.str();

  err.str("");
  // Here --config is the program's own option and not the config command; given last, it has no
  // value to take.
  EXPECT_EQ(run_cli({"--config"}, io), 2);
  EXPECT_EQ(err.str().rfind("vidorel-cli: --config needs a value\nUsage: vidorel-cli", 0), 0u) << err.str();
}

}  // namespace
}  // namespace vidorel::cli
