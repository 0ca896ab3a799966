/*
 * Prints the state of the publisher services, one "name: value" line for each item. The subcommand
 * word is settled first, and only the arguments after it go to the status parser. The update
 * notice is loaded once and serves both its own line and the window title.
 */
#include "cli/services_command.h"

#include <ostream>

#include "cli/arg_parser.h"
#include "common/install_config.h"
#include "services/machine_id.h"
#include "services/update_notice.h"
#include "services/usage_log.h"

namespace vidorel::cli {
namespace {

// A missing key and a value that is no string both give "?", so an incomplete notice still prints
// a whole line: without a timestamp it ends in "checked ?)".
std::string member_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

}  // namespace

int ServicesCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  const ArgParser parser("services", "Usage: vidorel-cli services status\n");
  // Has to come first, because the next tests read args[0].
  if (args.empty()) return parser.usage_error(io, "no subcommand given");
  if (is_help(args[0])) return parser.print_help(io);
  if (args[0] != "status") return parser.unknown_subcommand(io, args[0]);
  ParsedArgs parsed;
  const ArgParser status("services status",
                         "Usage: vidorel-cli services status\n"
                         "Prints the machine id, whether usage reports are on (the \"usage_reports\"\n"
                         "user setting), waiting usage events and any update notice.\n");
  if (const auto code = status.parse_or_exit({args.begin() + 1, args.end()}, io, parsed)) return *code;
  const auto& config = common::install_config();
  io.out << "machine_id: " << services::get_cpu_and_motherboard_id() << "\n";
  io.out << "usage_reports: "
         << (services::usage_reports_enabled() ? "on" : "off (nothing is recorded or sent)") << "\n";
  io.out << "waiting_usage_events: " << services::count_waiting_usage_events();
  // The note continues the line of the count, which is why the line break is written separately
  // after it.
  if (config.publisher_service.empty())
    io.out << " (no publisher service configured: they are kept, not sent)";
  io.out << "\n";
  const auto notice = services::load_update_notice();
  if (services::update_notice_available(notice)) {
    io.out << "update_notice: " << member_text(*notice, "new_version") << " available (current "
           << member_text(*notice, "current_version") << ", checked " << member_text(*notice, "timestamp")
           << ")\n";
  } else {
    io.out << "update_notice: none\n";
  }
  io.out << "window_title: " << services::update_title(notice) << "\n";
  return 0;
}

}  // namespace vidorel::cli
