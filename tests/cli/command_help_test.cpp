/*
 * Checks what the command line answers to help requests and to wrong arguments, both for single
 * commands and for the whole program. The first test calls command objects directly through a
 * local helper, driven by a table of command paths; the others go through run_cli, which also
 * handles the options before a command's name. Output and errors land in string streams, so each
 * check reads them separately. The tests that use an app data folder reset the process-wide
 * install config at their end.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command.h"
#include "common/install_config.h"
#include "common/paths.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

struct Result {
  int code;
  std::string out, err;
};

// Runs the command named by path[0] with the rest of path and then extra.
Result run(const std::vector<std::string>& path, const std::string& extra) {
  // The path must have at least one part. {"history", "list"} with "--help" picks the command
  // history and hands it {"list", "--help"}.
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
  // The code -1 equals neither 0 nor 2, so the caller's checks fail as well as this one.
  ADD_FAILURE() << "no command " << path[0];
  return {-1, "", ""};
}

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

// Help must go to standard output with code 0 and leave standard error empty; an unknown option
// does the reverse with code 2.
TEST(CommandHelp, EveryLevelPrintsItsUsageOnHelpAndRejectsAnUnknownOption) {
  std::size_t top_levels = 0;
  for (const auto& path : COMMAND_LEVELS) {
    const std::string name = joined(path);
    // Adds 1 for a path of a single part and 0 for a subcommand. The sum is compared with
    // all_commands() at the end, so a new command without a row here fails the test.
    top_levels += path.size() == 1;

    const Result help = run(path, "--help");
    EXPECT_EQ(help.code, 0) << name;
    EXPECT_EQ(help.err, "") << name;
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this usage line.
    EXPECT_EQ(help.out.rfind("Usage: vidorel-cli " + name, 0), 0u) << name << "\n" << help.out;

    const Result wrong = run(path, "--frobnicate");
    EXPECT_EQ(wrong.code, 2) << name;
    EXPECT_EQ(wrong.out, "") << name;
    EXPECT_EQ(wrong.err.rfind("vidorel-cli " + name + ": unknown option --frobnicate\n", 0), 0u)
        << name << "\n"
        << wrong.err;
    // Only the command's own name is looked for, so {"history", "list"} may answer with the usage
    // of history or of history list.
    EXPECT_NE(wrong.err.find("Usage: vidorel-cli " + path[0]), std::string::npos) << name << "\n"
                                                                                  << wrong.err;
  }
  EXPECT_EQ(top_levels, all_commands().size()) << "a command is missing from the table";
}

TEST(CommandHelp, TheProgramListsItsCommandsAndRejectsAnUnknownOption) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  for (const std::string help : {"--help", "-h"}) {
    // The stream is shared by both spellings; without emptying it the text of --help would satisfy
    // the checks for -h.
    out.str("");
    EXPECT_EQ(run_cli({help}, io), 0) << help;
    EXPECT_EQ(out.str().rfind("Usage: vidorel-cli [--version]", 0), 0u) << help << "\n" << out.str();
    // The two spaces before and the one after tie the match to a whole name in the list, not to a
    // part of a longer word.
    for (const auto& command : all_commands())
      EXPECT_NE(out.str().find("  " + command->name() + " "), std::string::npos) << help;
    EXPECT_EQ(err.str(), "") << help;
  }

  out.str("");
  EXPECT_EQ(run_cli({"--frobnicate"}, io), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().rfind("vidorel-cli: unknown option --frobnicate\nUsage: vidorel-cli", 0), 0u)
      << err.str();

  // The next check looks at the start of the text, where the previous message would otherwise
  // still stand.
  err.str("");
  EXPECT_EQ(run_cli({"--config"}, io), 2);
  EXPECT_EQ(err.str().rfind("vidorel-cli: --config needs a value\nUsage: vidorel-cli", 0), 0u) << err.str();

  err.str("");
  EXPECT_EQ(run_cli({"--version=1", "config"}, io), 2);
  EXPECT_EQ(err.str().rfind("vidorel-cli: --version takes no value\nUsage: vidorel-cli", 0), 0u) << err.str();
}

TEST(CommandHelp, TheConfigFileMayBeGivenInEitherFormAndTheCommandKeepsItsOwnArguments) {
  const test_support::ScopedAppData app;
  const auto file = app / "site.json";
  test_support::write_text(file, R"({"update_signer": "Signer Of Tests"})");
  const std::string path = common::path_utf8(file);
  // An empty out_has is found in any output, so the cases that end with 2 are judged by their code
  // alone.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out_has;
  } cases[] = {
      {{"--config", path, "config"}, 0, "Signer Of Tests"},
      {{"--config=" + path, "config"}, 0, "Signer Of Tests"},
      {{"--config=" + path, "--", "config"}, 0, "Signer Of Tests"},
      // After the command's name every argument is the command's, help included.
      {{"--config=" + path, "config", "--help"}, 0, "Usage: vidorel-cli config\n"},
      {{"--config=" + path, "config", "--config=x"}, 2, ""},
      {{"--config=" + path, "nosuch"}, 2, ""},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    CommandIo io{in, out, err};
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(run_cli(c.args, io), c.code) << name << "\n" << err.str();
    EXPECT_NE(out.str().find(c.out_has), std::string::npos) << name << "\n" << out.str();
    if (c.code == 0) {
      EXPECT_EQ(err.str(), "") << name;
    }
  }
  // The file was read, not only accepted.
  EXPECT_EQ(common::install_config().source, file);
  // The config outlives this test's temporary folder, so the default is put back for the tests
  // that follow in this process.
  common::set_install_config(common::InstallConfig{});
}

TEST(CommandHelp, AnUnknownCommandIsAUsageError) {
  const test_support::ScopedAppData app;
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  // The unknown name decides the outcome: a --help after it does not turn the error into a help
  // request.
  EXPECT_EQ(run_cli({"frobnicate", "--help"}, io), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().rfind("vidorel-cli: unknown command \"frobnicate\"\nUsage: vidorel-cli", 0), 0u)
      << err.str();
  common::set_install_config(common::InstallConfig{});
}

}  // namespace
}  // namespace vidorel::cli
