#include "services_command.h"

#include <ostream>

#include "install_config.h"
#include "machine_id.h"
#include "update_notice.h"
#include "usage_log.h"

namespace vidorel::cli {
namespace {

std::string member_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

}  // namespace

int ServicesCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  if (args.size() != 1 || args[0] != "status") {
    io.err << "usage: vidorel-cli services status\n";
    return 2;
  }
  const auto& config = common::install_config();
  io.out << "machine_id: " << services::get_cpu_and_motherboard_id() << "\n";
  io.out << "waiting_usage_events: " << services::count_waiting_usage_events();
  if (config.publisher_service.empty()) io.out << " (no publisher service configured: they are kept, not sent)";
  io.out << "\n";
  const auto notice = services::load_update_notice();
  if (services::update_notice_available(notice)) {
    io.out << "update_notice: " << member_text(*notice, "new_version") << " available (current "
           << member_text(*notice, "current_version") << ", checked " << member_text(*notice, "timestamp") << ")\n";
  } else {
    io.out << "update_notice: none\n";
  }
  io.out << "window_title: " << services::update_title(notice) << "\n";
  return 0;
}

}  // namespace vidorel::cli
