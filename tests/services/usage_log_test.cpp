#include "services/usage_log.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "publisher_standin.h"
#include "services/machine_id.h"
#include "settings/settings_store.h"
#include "temp_dir.h"
#include "version.h"

namespace vidorel::services {
namespace {

using test_support::PublisherStandin;
using test_support::ScopedAppData;

constexpr const char* REPORT_PATH = "/api/usage_report.php";

// Direct access to the database, as another program would have it.
class Db {
 public:
  Db() { EXPECT_EQ(sqlite3_open(usage_db_path().string().c_str(), &db_), SQLITE_OK); }
  ~Db() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << sql;
    sqlite3_free(error);
  }
  // The first column of every row.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  sqlite3* db_ = nullptr;
};

void insert_row(const std::string& created_at_sql, const std::string& details_sql = "NULL") {
  Db().exec(
      "INSERT INTO usage_logs (machine_id, action_type, action_details, version, created_at) VALUES "
      "('m-1', 'app_start', " +
      details_sql + ", '7.0.0', " + created_at_sql + ")");
}

class UsageLogTest : public ::testing::Test {
 protected:
  // Records without sending: the service is configured only afterwards.
  void record_waiting(std::string_view action, const std::optional<Json>& details = std::nullopt,
                      const std::optional<std::string>& imdb_id = std::nullopt) {
    standin.configure(false, false);
    save_usage_log(action, details, imdb_id);
    standin.configure(true, true);
  }
  static void store_switch(const Json& value) {
    Json stored = settings::load_user_settings();
    stored[USAGE_REPORTS_KEY] = value;
    ASSERT_TRUE(settings::save_user_settings(stored));
  }
  // Grows with every row ever inserted, even one deleted again at once.
  std::int64_t rows_ever_inserted() {
    const auto seq = Db().column("SELECT seq FROM sqlite_sequence WHERE name = 'usage_logs'");
    return seq.empty() ? 0 : std::stoll(seq.at(0));
  }
  std::int64_t row_count() { return std::stoll(Db().column("SELECT COUNT(*) FROM usage_logs").at(0)); }
  std::vector<std::string> sent_flags() {
    return Db().column("SELECT sent_to_server FROM usage_logs ORDER BY id");
  }

  ScopedAppData app_data;
  PublisherStandin standin;
};

TEST_F(UsageLogTest, EventsWaitWithoutServiceAndAreSentAndMarkedOnConfirmation) {
  Json record = {{"title_fa", "رستگاری در شاوشنک"},
                 {"title_en", "The Shawshank Redemption"},
                 {"release_year", "1994"},
                 {"rating", 8.7},
                 {"genres", {"درام", "جنایی"}}};
  record_waiting("app_start", Json{{"version", VERSION}});
  record_waiting("movie_saved", movie_saved_details(record), "tt0111161");
  record_waiting("app_close", Json::object());

  EXPECT_EQ(standin.server().requests(REPORT_PATH), 0u);
  EXPECT_EQ(count_waiting_usage_events(), 3);
  // Stored details: ", " and ": ", Persian as itself; empty details are NULL.
  const auto stored = Db().column("SELECT action_details FROM usage_logs ORDER BY id");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0], "{\"version\": \"7.1.0\"}");
  EXPECT_NE(stored[1].find("\"title_fa\": \"رستگاری در شاوشنک\", \"title_en\""), std::string::npos);
  EXPECT_EQ(stored[2], "NULL");
  const auto created = Db().column("SELECT created_at FROM usage_logs");
  EXPECT_EQ(created[0].size(), 19u);

  send_logs_to_server();

  std::lock_guard lock(standin.state().mutex);
  ASSERT_EQ(standin.state().usage_bodies.size(), 1u);
  const std::string& body = standin.state().usage_bodies[0];
  EXPECT_TRUE(std::all_of(body.begin(), body.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << "non-ASCII goes as JSON escapes";
  const auto& logs = standin.state().usage_logs;
  ASSERT_EQ(logs.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : logs[1].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"machine_id", "action_type", "action_details", "imdb_id",
                                            "version", "windows_username", "created_at"}));
  EXPECT_EQ(logs[0]["action_type"], "app_start");
  EXPECT_EQ(logs[1]["machine_id"], get_cpu_and_motherboard_id());
  EXPECT_EQ(logs[1]["imdb_id"], "tt0111161");
  EXPECT_EQ(logs[1]["action_details"]["genres"], (Json{"درام", "جنایی"}));
  EXPECT_EQ(logs[1]["action_details"]["rating"], 8.7);
  EXPECT_EQ(logs[1]["action_details"]["media_type"], "movie");
  EXPECT_EQ(logs[1]["version"], "7.1.0");
  EXPECT_TRUE(logs[2]["action_details"].is_null());
  EXPECT_TRUE(logs[0]["imdb_id"].is_null());
  EXPECT_EQ(sent_flags(), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(count_waiting_usage_events(), 0);
}

TEST_F(UsageLogTest, AnswersThatDoNotConfirmMarkNothing) {
  struct Case {
    const char* name;
    Json answer;
    standin::Fault fault;
  } cases[] = {
      {"success false", Json{{"success", false}}, {}},
      {"success missing", Json{{"ok", true}}, {}},
      {"not JSON", Json{{"success", true}},
       [] {
         standin::Fault f;
         f.non_json_body = true;
         return f;
       }()},
      {"status 500", Json{{"success", true}},
       [] {
         standin::Fault f;
         f.statuses = {500};
         return f;
       }()},
      {"dropped", Json{{"success", true}},
       [] {
         standin::Fault f;
         f.drop_connection = true;
         return f;
       }()},
  };
  record_waiting("app_start", Json{{"version", VERSION}});
  for (const auto& c : cases) {
    {
      std::lock_guard lock(standin.state().mutex);
      standin.state().usage_answer = c.answer;
    }
    standin.server().set_fault(REPORT_PATH, c.fault);
    const auto before = standin.server().requests(REPORT_PATH);
    send_logs_to_server();
    EXPECT_GE(standin.server().requests(REPORT_PATH), before + 1) << c.name;
    EXPECT_EQ(sent_flags(), std::vector<std::string>{"0"}) << c.name;
    standin.server().clear_faults();
  }
  // The same row goes with the next confirmed send.
  {
    std::lock_guard lock(standin.state().mutex);
    standin.state().usage_answer = Json{{"success", true}};
  }
  send_logs_to_server();
  EXPECT_EQ(sent_flags(), std::vector<std::string>{"1"});
}

TEST_F(UsageLogTest, SendsBatchesOfFiftyLowestIdFirst) {
  record_waiting("app_start");
  Db db;
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 119) "
      "INSERT INTO usage_logs (machine_id, action_type, version, created_at) "
      "SELECT 'm-' || i, 'app_start', '7.1.0', datetime('now', 'localtime') FROM n");
  for (size_t expected : {50u, 50u, 20u, 0u}) {
    const auto before = standin.state().usage_logs.size();
    send_logs_to_server();
    std::lock_guard lock(standin.state().mutex);
    EXPECT_EQ(standin.state().usage_logs.size() - before, expected);
  }
  std::lock_guard lock(standin.state().mutex);
  const auto& logs = standin.state().usage_logs;
  ASSERT_EQ(logs.size(), 120u);
  EXPECT_EQ(logs[1]["machine_id"], "m-1");
  EXPECT_EQ(logs[50]["machine_id"], "m-50");
  EXPECT_EQ(logs[119]["machine_id"], "m-119");
  EXPECT_EQ(standin.state().usage_bodies.size(), 3u);
}

TEST_F(UsageLogTest, EventsOlderThanThirtyDaysAreNotOffered) {
  record_waiting("app_start");  // creates the table
  Db().exec("DELETE FROM usage_logs");
  insert_row("datetime('now', 'localtime', '-31 days')");
  insert_row("datetime('now', 'localtime', '-29 days')", "'not json {'");
  EXPECT_EQ(count_waiting_usage_events(), 1);
  send_logs_to_server();
  std::lock_guard lock(standin.state().mutex);
  ASSERT_EQ(standin.state().usage_logs.size(), 1u);
  // Details that do not parse go as the stored text.
  EXPECT_EQ(standin.state().usage_logs[0]["action_details"], "not json {");
  EXPECT_EQ(sent_flags(), (std::vector<std::string>{"0", "1"}));
}

TEST_F(UsageLogTest, TableOfAnOlderReleaseGainsTheUserNameColumn) {
  {
    Db db;
    db.exec(
        "CREATE TABLE usage_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, machine_id TEXT NOT NULL, "
        "action_type TEXT, action_details TEXT, imdb_id TEXT, version TEXT, "
        "created_at TEXT DEFAULT CURRENT_TIMESTAMP, sent_to_server INTEGER DEFAULT 0)");
    db.exec(
        "INSERT INTO usage_logs (machine_id, action_type, version, created_at) "
        "VALUES ('old', 'app_start', '7.0.0', datetime('now', 'localtime'))");
  }
  setenv("USERNAME", "سارا", 1);
  record_waiting("app_close", Json{{"version", VERSION}});
  unsetenv("USERNAME");
  EXPECT_EQ(Db().column("SELECT windows_username FROM usage_logs ORDER BY id"),
            (std::vector<std::string>{"NULL", "سارا"}));
  send_logs_to_server();
  std::lock_guard lock(standin.state().mutex);
  ASSERT_EQ(standin.state().usage_logs.size(), 2u);
  EXPECT_EQ(standin.state().usage_logs[0]["machine_id"], "old");
  EXPECT_TRUE(standin.state().usage_logs[0]["windows_username"].is_null());
  EXPECT_EQ(standin.state().usage_logs[1]["windows_username"], "سارا");
}

// Without USER and USERNAME (a service, cron, a container) the password
// database names the user.
TEST_F(UsageLogTest, WithoutUserVariablesTheUserNameComesFromThePasswordDatabase) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"USER", "USERNAME"}) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  const struct passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  record_waiting("app_start", Json{{"version", VERSION}});
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(Db().column("SELECT windows_username FROM usage_logs"), std::vector<std::string>{entry->pw_name});
}

TEST_F(UsageLogTest, RecordingSendsAtOnceAndTheDatabaseIsPrivate) {
  save_usage_log("app_start", Json{{"version", VERSION}});
  EXPECT_EQ(standin.server().requests(REPORT_PATH), 1u);
  EXPECT_EQ(sent_flags(), std::vector<std::string>{"1"});
  struct stat info {};
  ASSERT_EQ(::stat(usage_db_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(UsageLogTest, SwitchedOffNothingIsRecordedOrSentAndWaitingEventsAreDropped) {
  // Every way the switch can be off: the menu's call and false-like values in the file.
  struct Case {
    const char* name;
    std::function<void()> switch_off;
  } cases[] = {
      {"set_usage_reports_enabled(false)", [] { EXPECT_TRUE(set_usage_reports_enabled(false)); }},
      {"false", [] { store_switch(false); }},
      {"0", [] { store_switch(0); }},
      {"empty text", [] { store_switch(""); }},
      {"null", [] { store_switch(nullptr); }},
  };
  Json stored = settings::load_user_settings();
  stored["language"] = "en";
  ASSERT_TRUE(settings::save_user_settings(stored));
  record_waiting("app_start");  // creates the table
  for (const auto& c : cases) {
    ASSERT_TRUE(set_usage_reports_enabled(true));
    record_waiting("app_start", Json{{"version", VERSION}});
    record_waiting("movie_saved", Json{{"title_en", "Heat"}}, "tt0113277");
    ASSERT_GE(count_waiting_usage_events(), 2) << c.name;
    c.switch_off();
    EXPECT_FALSE(usage_reports_enabled()) << c.name;
    const auto requests = standin.server().requests(REPORT_PATH);
    const auto inserted = rows_ever_inserted();

    save_usage_log("app_close", Json{{"version", VERSION}});
    send_logs_to_server();

    EXPECT_EQ(rows_ever_inserted(), inserted) << c.name << ": not even briefly written";
    EXPECT_EQ(standin.server().requests(REPORT_PATH), requests) << c.name << ": nothing goes out";
    EXPECT_EQ(row_count(), 0) << c.name << ": no row recorded, the waiting ones dropped";
    EXPECT_EQ(count_waiting_usage_events(), 0) << c.name;
  }
  EXPECT_EQ(settings::load_user_settings().value("language", ""), "en") << "the other settings are kept";
  std::lock_guard lock(standin.state().mutex);
  EXPECT_TRUE(standin.state().usage_logs.empty());
}

// Switched off by a hand edit of the file, so the menu's switch never ran:
// the next recording, or the next send, drops what waits, and switching on
// again sends nothing recorded before.
TEST_F(UsageLogTest, SwitchedOffInTheFileTheNextRecordingOrSendDropsWaitingEvents) {
  struct Case {
    const char* name;
    std::function<void()> next_call;
  } cases[] = {
      {"a recording",
       [] {
         save_usage_log("app_close", Json{{"version", VERSION}});
       }},
      {"a send", [] { send_logs_to_server(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_text(settings::USER_SETTINGS_FILE(), "{\"usage_reports\": true}");
    settings::forget_settings_copy_for_testing();
    record_waiting("app_start", Json{{"version", VERSION}});
    record_waiting("movie_saved", Json{{"title_en", "Heat"}}, "tt0113277");
    ASSERT_EQ(count_waiting_usage_events(), 2);
    const auto requests = standin.server().requests(REPORT_PATH);

    test_support::write_text(settings::USER_SETTINGS_FILE(), "{\"usage_reports\": false}");
    settings::forget_settings_copy_for_testing();
    c.next_call();
    EXPECT_EQ(count_waiting_usage_events(), 0);
    EXPECT_EQ(row_count(), 0);

    test_support::write_text(settings::USER_SETTINGS_FILE(), "{\"usage_reports\": true}");
    settings::forget_settings_copy_for_testing();
    send_logs_to_server();
    EXPECT_EQ(standin.server().requests(REPORT_PATH), requests);
  }
  std::lock_guard lock(standin.state().mutex);
  EXPECT_TRUE(standin.state().usage_logs.empty());
}

TEST_F(UsageLogTest, TheSwitchIsReadAtEveryCallAndOnAgainRecordsAndSends) {
  EXPECT_TRUE(usage_reports_enabled()) << "on when never set";
  save_usage_log("app_start", Json{{"version", VERSION}});
  EXPECT_EQ(standin.server().requests(REPORT_PATH), 1u);
  EXPECT_EQ(row_count(), 1);

  store_switch(false);
  save_usage_log("movie_saved", Json{{"title_en", "Heat"}}, "tt0113277");
  EXPECT_EQ(rows_ever_inserted(), 1);
  EXPECT_EQ(row_count(), 1);
  EXPECT_EQ(standin.server().requests(REPORT_PATH), 1u);
  EXPECT_EQ(sent_flags(), std::vector<std::string>{"1"}) << "what was sent before stays marked";

  store_switch(true);
  save_usage_log("app_close", Json{{"version", VERSION}});
  EXPECT_EQ(row_count(), 2);
  EXPECT_EQ(standin.server().requests(REPORT_PATH), 2u);
  EXPECT_EQ(sent_flags(), (std::vector<std::string>{"1", "1"}));

  // A hand edit of the file counts once the store's short-lived copy is gone.
  test_support::write_text(settings::USER_SETTINGS_FILE(), "{\"usage_reports\": false}");
  settings::forget_settings_copy_for_testing();
  save_usage_log("app_start", Json{{"version", VERSION}});
  EXPECT_EQ(rows_ever_inserted(), 2);
  EXPECT_EQ(standin.server().requests(REPORT_PATH), 2u);

  std::lock_guard lock(standin.state().mutex);
  ASSERT_EQ(standin.state().usage_logs.size(), 2u);
  EXPECT_EQ(standin.state().usage_logs[0]["action_type"], "app_start");
  EXPECT_EQ(standin.state().usage_logs[1]["action_type"], "app_close");
}

}  // namespace
}  // namespace vidorel::services
