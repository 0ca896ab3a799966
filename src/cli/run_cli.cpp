#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>

#include "app_data.h"
#include "atomic_file.h"
#include "command.h"
#include "community_links.h"
#include "history_store.h"
#include "install_config.h"
#include "log.h"
#include "settings_store.h"
#include "text.h"
#include "version.h"

namespace vidorel::cli {
namespace {

// What a damaged file reset, for a command that did not say it already.
void print_waiting_notices(std::ostream& err) {
  for (const auto& notice : {settings::take_reset_notice(), folders::take_history_reset_notice(),
                             sharing::take_community_links_notice()})
    if (notice) err << common::strip_isolates(*notice) << "\n";
}

void print_usage(std::ostream& out) {
  out << "Usage: vidorel-cli [--version] [--config FILE] COMMAND [ARGS...]\n\nCommands:\n";
  for (const auto& command : all_commands()) {
    std::string name = command->name();
    name.resize(std::max<size_t>(name.size(), 18), ' ');
    out << "  " << name << command->summary() << "\n";
  }
}

}  // namespace

int run_cli(const std::vector<std::string>& all_args, CommandIo& io) {
  std::vector<std::string> args = all_args;
  std::optional<std::filesystem::path> config_file;
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    const std::string option = args.front();
    args.erase(args.begin());
    if (option == "--version") {
      io.out << "vidorel-cli " << VERSION << "\n";
      return 0;
    }
    if (option == "--help") {
      print_usage(io.out);
      return 0;
    }
    if (option == "--config") {
      if (args.empty()) {
        io.err << "vidorel-cli: --config needs a value\n";
        print_usage(io.err);
        return 2;
      }
      config_file = args.front();
      args.erase(args.begin());
      continue;
    }
    io.err << "vidorel-cli: unknown option " << option << "\n";
    print_usage(io.err);
    return 2;
  }
  if (args.empty()) {
    print_usage(io.err);
    return 2;
  }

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
    io.err << "vidorel-cli: " << e.what() << "\n";
    return 3;
  }

  const std::string name = args.front();
  args.erase(args.begin());
  for (auto& command : all_commands()) {
    if (command->name() != name) continue;
    const int code = command->execute(args, io);
    print_waiting_notices(io.err);
    return code;
  }
  io.err << "vidorel-cli: unknown command \"" << name << "\"\n";
  print_usage(io.err);
  return 2;
}

}  // namespace vidorel::cli
