#include <gtest/gtest.h>

#include <deque>

#include "common/app_data.h"
#include "common/text.h"
#include "publisher_standin.h"
#include "services/update_check.h"
#include "services/update_install.h"
#include "services/update_notice.h"
#include "services/update_version.h"
#include "store/encrypted_store.h"
#include "temp_dir.h"

namespace vidorel::services {
namespace {

using test_support::PublisherStandin;
using test_support::ScopedAppData;

// Answers questions from a list (then "no") and records everything shown.
class ScriptedInteraction : public UpdateInteraction {
 public:
  explicit ScriptedInteraction(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
  bool ask(const std::string& title, const std::string& text) override {
    questions.push_back(title + "|" + text);
    if (answers_.empty()) return false;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void info(const std::string& title, const std::string& text) override {
    infos.push_back(title + "|" + text);
  }
  void error(const std::string& title, const std::string& text) override {
    errors.push_back(title + "|" + text);
  }
  void log(const std::string& line) override { logs.push_back(line); }
  void open_download_page(const std::string& url) override { opened.push_back(url); }
  void download_progress(double, const std::string& percent, const std::string&) override {
    progress.push_back(percent);
  }
  bool runs_installers() const override { return installers_run; }

  bool installers_run = true;

  std::vector<std::string> questions, infos, errors, logs, opened, progress;

 private:
  std::deque<bool> answers_;
};

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(UpdateVersion, OnlyWellFormedNewerVersionsCount) {
  struct Case {
    const char* body;
    bool newer;
  } cases[] = {
      {"7.2.0", true},
      {" 7.1.1\n", true},
      {"7.10.0", true},
      {"10.0.0", true},
      {"8", true},
      {"7.1.0", false},
      {"7.1", false},
      {"7.1.0.0", false},
      {"7.0.9", false},
      {"6.99.99", false},
      {"../../x", false},
      {"1.0;rm", false},
      {"7.2.0;rm -rf /", false},
      {"7..2", false},
      {".7", false},
      {"7.", false},
      {"", false},
      {"<html><body>Not found</body></html>", false},
      {"7.2.0-beta", false},
      {"٧.٢.٠", false},
      {"7.2.0\n7.3.0", false},
      {"99999999999999999999999999999999", true},
      {"999999999999999999999999999999999", false},
  };
  for (const auto& c : cases) {
    const auto version = parse_site_version(c.body);
    EXPECT_EQ(version.has_value() && is_newer_version(*version, "7.1.0"), c.newer) << c.body;
  }
}

TEST(UpdateTitle, MarkFollowsTheNotice) {
  EXPECT_EQ(update_title(std::nullopt), "Vidorel 🎬");
  EXPECT_EQ(update_title(Json{{"available", false}}), "Vidorel 🎬");
  EXPECT_EQ(update_title(Json{{"available", "yes"}}), "Vidorel 🎬");
  EXPECT_EQ(update_title(Json::array()), "Vidorel 🎬");
  EXPECT_EQ(update_title(Json{{"available", true}, {"new_version", "7.2.0"}}), "Vidorel 🎬 🔄");
}

class UpdateTest : public ::testing::Test {
 protected:
  void publish(const std::string& version_text) { site_file("version.txt", version_text); }
  void site_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(standin.state().mutex);
    standin.state().site_files[path] = bytes;
  }

  ScopedAppData app_data;
  PublisherStandin standin;
};

TEST_F(UpdateTest, BackgroundCheckWritesOrRemovesTheNotice) {
  struct Case {
    const char* published;
    bool found;
  } cases[] = {
      {"7.2.0\n", true},  {"7.1.0", false},  {"7.0.9", false}, {"<html>oops</html>", false},
      {"../../x", false}, {"1.0;rm", false},
  };
  for (const auto& c : cases) {
    save_update_notice("7.1.0", "7.5.0");  // from an earlier check
    publish(c.published);
    EXPECT_EQ(check_updates_in_background(), c.found) << c.published;
    const auto notice = load_update_notice();
    if (c.found) {
      ASSERT_TRUE(notice) << c.published;
      EXPECT_EQ((*notice)["new_version"], "7.2.0");
      EXPECT_EQ((*notice)["current_version"], "7.1.0");
      EXPECT_EQ((*notice)["timestamp"].get<std::string>().size(), 19u);
      EXPECT_EQ(update_title(), "Vidorel 🎬 🔄");
    } else {
      EXPECT_FALSE(notice) << c.published;
      EXPECT_EQ(update_title(), "Vidorel 🎬");
    }
  }
  // Another status leaves the notice as it was.
  save_update_notice("7.1.0", "7.5.0");
  {
    std::lock_guard lock(standin.state().mutex);
    standin.state().site_files.clear();
  }
  EXPECT_FALSE(check_updates_in_background());
  EXPECT_TRUE(update_notice_available(load_update_notice()));
}

TEST_F(UpdateTest, HostileOrOlderVersionAsksNothingAndFetchesNothing) {
  for (const char* published : {"../../x", "1.0;rm", "7.1.0", "7.0.9", "7.2.0/../../evil"}) {
    publish(published);
    ScriptedInteraction ui({true, true});
    EXPECT_FALSE(check_for_updates(ui)) << published;
    EXPECT_TRUE(ui.questions.empty()) << published;
    EXPECT_TRUE(ui.logs.empty()) << published;
  }
  for (const auto& line : standin.server().request_log())
    EXPECT_EQ(line.find("/dl/"), std::string::npos) << line;
  EXPECT_TRUE(files_in(app_data.path()).size() <= 2u);  // the log and the store key at most
}

TEST_F(UpdateTest, DeclinedUpdateOffersTheSite) {
  publish("7.2.0");
  ScriptedInteraction ui({false, true});
  EXPECT_TRUE(check_for_updates(ui));
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0],
            "آپدیت جدید 🔄|نسخه جدید 7.2.0 در دسترس است.\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0\n\n"
            "آیا می‌خواهید آپدیت را دانلود و نصب کنید؟");
  EXPECT_EQ(
      ui.questions[1],
      "باز کردن سایت|آیا می‌خواهید به سایت \u2066127.0.0.1\u2069 بروید؟");
  EXPECT_EQ(ui.opened, std::vector<std::string>{standin.base_url() + "/vidorel"});
}

TEST_F(UpdateTest, AcceptedUpdateIsDownloadedWholeAndKeptUnrunHere) {
  publish("7.2.0");
  std::string installer(100000, '\0');
  for (size_t i = 0; i < installer.size(); ++i) installer[i] = static_cast<char>(i * 7);
  installer.replace(0, 12, "#!/bin/sh\nx\n");
  site_file("dl/Vidorel.7.2.0.exe", installer);
  save_update_notice("7.1.0", "7.2.0");

  ScriptedInteraction ui({true});
  EXPECT_TRUE(check_for_updates(ui));
  const auto file = app_data / "Vidorel.7.2.0.exe";
  EXPECT_EQ(test_support::read_text(file), installer);
  EXPECT_FALSE(ui.progress.empty());
  EXPECT_EQ(ui.progress.back(), "100.0%");
  EXPECT_TRUE(ui.errors.empty());
  ASSERT_EQ(ui.infos.size(), 1u);
  EXPECT_NE(ui.infos[0].find(common::ltr_isolated(file.string())), std::string::npos);
  EXPECT_NE(ui.infos[0].find(common::ltr_isolated(standin.base_url() + "/vidorel")), std::string::npos);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  // Nothing was installed, so the notice stays.
  EXPECT_TRUE(update_notice_available(load_update_notice()));
  EXPECT_EQ(ui.logs,
            (std::vector<std::string>{"شروع دانلود آپدیت...", "دانلود آپدیت کامل شد",
                                      "فایل آپدیت ذخیره شد: " + common::ltr_isolated(file.string())}));
}

TEST_F(UpdateTest, FailedDownloadLeavesNoFileUnderTheFinalName) {
  publish("7.2.0");
  site_file("dl/Vidorel.7.2.0.exe", std::string(200000, 'x'));
  struct Case {
    const char* name;
    standin::Fault fault;
  } cases[] = {
      {"truncated",
       [] {
         standin::Fault f;
         f.truncated_body = true;
         return f;
       }()},
      {"status 404",
       [] {
         standin::Fault f;
         f.statuses = {404};
         return f;
       }()},
      {"dropped",
       [] {
         standin::Fault f;
         f.drop_connection = true;
         return f;
       }()},
  };
  for (const auto& c : cases) {
    standin.server().set_fault("/dl/Vidorel.7.2.0.exe", c.fault);
    const auto before = files_in(app_data.path());
    ScriptedInteraction ui({true, false});
    EXPECT_TRUE(check_for_updates(ui)) << c.name;
    EXPECT_EQ(ui.errors, std::vector<std::string>{"خطا|خطا در دانلود آپدیت"}) << c.name;
    ASSERT_EQ(ui.questions.size(), 2u) << c.name;
    EXPECT_EQ(
        ui.questions[1],
        "دانلود دستی|آیا می‌خواهید به سایت بروید و دستی دانلود "
        "کنید؟");
    EXPECT_FALSE(std::filesystem::exists(app_data / "Vidorel.7.2.0.exe")) << c.name;
    EXPECT_EQ(files_in(app_data.path()), before) << c.name << ": no partial file left";
  }
}

TEST_F(UpdateTest, UnreachableSiteIsReportedOnDemandOnly) {
  test_support::configure_unreachable_publisher();
  EXPECT_FALSE(check_updates_in_background());
  ScriptedInteraction ui({true});
  EXPECT_FALSE(check_for_updates(ui));
  EXPECT_TRUE(ui.questions.empty());
  ASSERT_EQ(ui.logs.size(), 1u);
  EXPECT_EQ(ui.logs[0].rfind("خطا در بررسی آپدیت: ", 0), 0u) << ui.logs[0];
}

TEST_F(UpdateTest, NoSiteConfiguredMeansNoTraffic) {
  publish("7.2.0");
  standin.configure(true, false);
  ScriptedInteraction ui({true});
  EXPECT_FALSE(check_updates_in_background());
  EXPECT_FALSE(check_for_updates(ui));
  EXPECT_EQ(standin.server().requests("/version.txt"), 0u);
  EXPECT_TRUE(ui.logs.empty());
}

TEST_F(UpdateTest, StatusShowsTheNoticeOrUpToDate) {
  ScriptedInteraction up_to_date;
  check_update_status(up_to_date);
  EXPECT_EQ(up_to_date.infos,
            std::vector<std::string>{"وضعیت آپدیت|برنامه به‌روز است! 🎉"});

  save_update_notice("7.1.0", "7.2.0");
  publish("7.2.0");
  ScriptedInteraction declined({false});
  check_update_status(declined);
  ASSERT_EQ(declined.questions.size(), 1u);
  EXPECT_EQ(declined.questions[0],
            "آپدیت جدید 🔄|نسخه جدید 7.2.0 در دسترس است!\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0\n\n"
            "آیا می‌خواهید آپدیت را دانلود کنید؟");
  EXPECT_EQ(standin.server().requests("/version.txt"), 0u);
}

// Where the installer cannot run, the check on demand and the status offer
// the download page for a newer version, and nothing is downloaded.
TEST_F(UpdateTest, WhereTheInstallerCannotRunANewerVersionOffersItsPage) {
  publish("7.2.0");
  site_file("dl/Vidorel.7.2.0.exe", "MZ installer bytes");
  save_update_notice("7.1.0", "7.2.0");
  const std::string page_question =
      "\n\nفایل نصب آپدیت برای ویندوز است. آیا می‌خواهید صفحه دانلود را باز کنید؟";
  struct Case {
    const char* name;
    bool status;
    std::string versions;
  };
  for (const auto& c :
       {Case{"check", false, "نسخه جدید 7.2.0 در دسترس است.\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0"},
        Case{"status", true, "نسخه جدید 7.2.0 در دسترس است!\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0"}}) {
    ScriptedInteraction ui({true});
    ui.installers_run = false;
    if (c.status)
      check_update_status(ui);
    else
      EXPECT_TRUE(check_for_updates(ui));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"آپدیت جدید 🔄|" + c.versions + page_question}) << c.name;
    EXPECT_EQ(ui.opened, std::vector<std::string>{standin.base_url() + "/vidorel"}) << c.name;
  }
  EXPECT_EQ(standin.server().requests("/dl/Vidorel.7.2.0.exe"), 0u);
  EXPECT_FALSE(std::filesystem::exists(app_data / "Vidorel.7.2.0.exe"));
}

TEST_F(UpdateTest, InstallRefusesAMissingFile) {
  ScriptedInteraction ui;
  std::string reason;
  EXPECT_EQ(install_update(app_data / "Vidorel.9.9.9.exe", ui, &reason), InstallOutcome::refused);
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace vidorel::services
