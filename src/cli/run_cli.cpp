/*
 * Handles the program-wide options, sets up configuration, data directory and log, then hands the
 * remaining arguments to the command named first. The configuration is set before the data
 * directory is asked for, and both are ready before a command runs. Help, --version and a missing
 * command return before that setup, while an unknown command name is noticed only after it. Failed
 * setup gives code 3, and a command's own code is passed on unchanged.
 */
#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/arg_parser.h"
#include "cli/command.h"
#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/install_config.h"
#include "common/log.h"
#include "common/text.h"
#include "folders/history_store.h"
#include "settings/settings_store.h"
#include "sharing/community_links.h"
#include "version.h"

namespace vidorel::cli {
namespace {

// What a damaged file reset, for a command that did not say it already.
void print_waiting_notices(std::ostream& err) {
  for (const auto& notice : {settings::take_reset_notice(), folders::take_history_reset_notice(),
                             sharing::take_community_links_notice()})
    if (notice) err << common::strip_isolates(*notice) << "\n";
}

std::string usage_text() {
  std::string usage = "Usage: vidorel-cli [--version] [--config FILE] COMMAND [ARGS...]\n\nCommands:\n";
  for (const auto& command : all_commands()) {
    std::string name = command->name();
    // Pads names to 18 characters so the summaries line up: "rerender" gains ten spaces. The max
    // keeps a longer name whole, which resize would otherwise cut.
    name.resize(std::max<size_t>(name.size(), 18), ' ');
    usage += "  " + name + command->summary() + "\n";
  }
  return usage;
}

}  // namespace

int run_cli(const std::vector<std::string>& all_args, CommandIo& io) {
  // The program's own options come before the command; the rest is the command's.
  const ArgParser parser = ArgParser("", usage_text()).flag("--version").option("--config").command_follows();
  auto parsed = parser.parse(all_args);
  if (parsed.outcome == ArgParser::Result::Outcome::help) return parser.print_help(io);
  if (parsed.outcome == ArgParser::Result::Outcome::usage_error) return parser.usage_error(io, parsed.error);
  if (parsed.args.has("--version")) {
    io.out << "vidorel-cli " << VERSION << "\n";
    return 0;
  }
  std::vector<std::string> args = std::move(parsed.rest);
  if (args.empty()) {
    io.err << usage_text();
    return 2;
  }
  std::optional<std::filesystem::path> config_file;
  if (const auto file = parsed.args.value("--config")) config_file = *file;

  auto loaded = common::load_install_config(config_file);
  if (!loaded.config) {
    io.err << "vidorel-cli: configuration error: " << loaded.error << "\n";
    return 3;
  }
  common::set_install_config(*loaded.config);
  try {
    const auto& dir = common::get_app_data_dir();
    common::open_log_file(dir / "orvanta.log");
    // What a killed run's writers left behind.
    common::clean_stale_temporaries(dir);
  } catch (const common::AppDataError& e) {
    // Only AppDataError ends as code 3 here; other exceptions pass on to the caller.
    io.err << "vidorel-cli: " << e.what() << "\n";
    return 3;
  }

  const std::string name = args.front();
  // The command sees its own arguments without its name: "lookup tt0111161 --json" arrives as
  // "tt0111161 --json".
  args.erase(args.begin());
  for (auto& command : all_commands()) {
    if (command->name() != name) continue;
    const int code = command->execute(args, io);
    // Comes after execute, so the notices follow what the command itself printed.
    print_waiting_notices(io.err);
    return code;
  }
  return parser.usage_error(io, "unknown command \"" + name + "\"");
}

}  // namespace vidorel::cli
