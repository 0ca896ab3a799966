#include "cli/update_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "publisher_standin.h"
#include "services/update_notice.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

CommandRun run(const std::vector<std::string>& args) { return run_command<UpdateCommand>(args); }

class UpdateCommandTest : public ::testing::Test {
 protected:
  void site_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(standin.state().mutex);
    standin.state().site_files[path] = bytes;
  }
  test_support::ScopedAppData app_data;
  test_support::PublisherStandin standin;
};

TEST_F(UpdateCommandTest, CheckAgainstTheSite) {
  // A published text that is no version, such as ../../x, counts as nothing newer, even with
  // --yes.
  struct Case {
    const char* published;
    std::vector<std::string> args;
    int code;
    const char* output_part;
  } cases[] = {
      {"7.1.0", {"check"}, 0, "no newer version than 7.1.0"},
      {"../../x", {"check", "--yes"}, 0, "no newer version than 7.1.0"},
      {"7.2.0", {"check", "--no"}, 0, "باز کردن سایت"},
      {"7.2.0", {"check"}, 0, "-> no"},  // not a terminal: questions answer no
  };
  for (const auto& c : cases) {
    site_file("version.txt", c.published);
    const auto result = run(c.args);
    EXPECT_EQ(result.code, c.code) << c.published;
    EXPECT_NE(result.out.find(c.output_part), std::string::npos) << c.published << "\n" << result.out;
  }
  EXPECT_EQ(standin.server().requests("/dl/Vidorel.7.2.0.exe"), 0u);
}

TEST_F(UpdateCommandTest, YesDownloadsAndKeepsTheInstaller) {
  site_file("version.txt", "7.2.0");
  site_file("dl/Vidorel.7.2.0.exe", "MZ installer bytes");
  const auto result = run({"check", "--yes"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(test_support::read_text(app_data / "Vidorel.7.2.0.exe"), "MZ installer bytes");
  EXPECT_NE(result.out.find("دانلود آپدیت کامل شد"), std::string::npos) << result.out;
}

// The version is published but the installer is not, so a newer version is found and its download
// fails.
TEST_F(UpdateCommandTest, FailedDownloadExitsWithOne) {
  site_file("version.txt", "7.2.0");
  const auto result = run({"check", "--yes"});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("خطا در دانلود آپدیت"), std::string::npos) << result.err;
}

TEST_F(UpdateCommandTest, StatusAndUsage) {
  // Nothing has been published at this point, and status still succeeds.
  auto result = run({"status"});
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.out.find("برنامه به‌روز است! 🎉"), std::string::npos);
  EXPECT_EQ(run({}).code, 2);
  EXPECT_EQ(run({"check", "--maybe"}).code, 2);
  standin.configure(true, false);
  result = run({"check"});
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.out.find("no publisher site configured"), std::string::npos);
}

}  // namespace
}  // namespace vidorel::cli
