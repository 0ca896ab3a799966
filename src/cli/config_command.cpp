/*
 * Prints one JSON object: the description of the installation configuration with two folder paths
 * added to it. It reads and prints only, and returns 0 once the arguments have parsed.
 */
#include "cli/config_command.h"

#include <ostream>

#include "cli/arg_parser.h"
#include "common/app_data.h"
#include "common/install_config.h"
#include "common/json_io.h"
#include "common/paths.h"
#include "common/resources.h"

namespace vidorel::cli {

int ConfigCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser("config",
                         "Usage: vidorel-cli config\n"
                         "Prints the configuration in use, the app data folder and the resource folder.\n");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  Json described = common::describe_install_config(common::install_config());
  // Paths go in as UTF-8 text, the encoding JSON strings use; assigning by key would replace an
  // entry of the same name.
  described["app_data_dir"] = common::path_utf8(common::get_app_data_dir());
  described["resource_dir"] = common::path_utf8(common::resource_dir());
  io.out << common::dump_json(described, common::INDENTED_LAYOUT) << "\n";
  return 0;
}

}  // namespace vidorel::cli
