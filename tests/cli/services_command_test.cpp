/*
 * Checks the services command's status report against state made through the services functions:
 * stored usage events, an update notice and the reports switch. Each test starts from its own app
 * data. A status run shows what is stored at that moment, so state has to be saved or sent before
 * the run that should report it.
 */
#include "cli/services_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "publisher_standin.h"
#include "services/machine_id.h"
#include "services/update_notice.h"
#include "services/usage_log.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

CommandRun run(const std::vector<std::string>& args) { return run_command<ServicesCommand>(args); }

TEST(ServicesCommand, StatusShowsIdentifierWaitingEventsAndNotice) {
  test_support::ScopedAppData app_data;
  test_support::PublisherStandin standin;
  standin.configure(false, false);
  services::save_usage_log("app_start");
  services::save_usage_log("app_close");

  auto result = run({"status"});
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.out.find("machine_id: " + services::get_cpu_and_motherboard_id() + "\n"),
            std::string::npos);
  // The space after the 2 keeps a count such as 20 from matching.
  EXPECT_NE(result.out.find("waiting_usage_events: 2 "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("update_notice: none\n"), std::string::npos);

  services::save_update_notice("7.1.0", "7.2.0");
  standin.configure(true, true);
  services::send_logs_to_server();
  result = run({"status"});
  EXPECT_NE(result.out.find("waiting_usage_events: 0\n"), std::string::npos) << result.out;
  // The expected text stops before the time of the check, which differs from run to run.
  EXPECT_NE(result.out.find("update_notice: 7.2.0 available (current 7.1.0, checked "), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("window_title: Vidorel 🎬 🔄\n"), std::string::npos);
}

TEST(ServicesCommand, StatusShowsTheUsageReportsSwitch) {
  test_support::ScopedAppData app_data;
  // Nothing has been set yet, so this is the default.
  EXPECT_NE(run({"status"}).out.find("usage_reports: on\n"), std::string::npos);
  ASSERT_TRUE(services::set_usage_reports_enabled(false));
  const auto result = run({"status"});
  EXPECT_NE(result.out.find("usage_reports: off (nothing is recorded or sent)\n"), std::string::npos)
      << result.out;
}

TEST(ServicesCommand, UnknownSubcommandIsAUsageError) {
  test_support::ScopedAppData app_data;
  const auto result = run({"restart"});
  EXPECT_EQ(result.code, 2);
  EXPECT_NE(result.err.find("Usage"), std::string::npos);
}

}  // namespace
}  // namespace vidorel::cli
