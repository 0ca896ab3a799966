#include "services/usage_log.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/app_data.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/paths.h"
#include "platform/platform.h"
#include "services/machine_id.h"
#include "services/publisher_calls.h"
#include "settings/settings_store.h"
#include "version.h"

namespace vidorel::services {
namespace {

// Details as stored: Python-style separators, non-ASCII kept as itself.
constexpr common::JsonLayout DETAILS_LAYOUT{-1, ", ", ": ", false};
constexpr auto REPORT_TIMEOUT = std::chrono::seconds(10);

// Send one batch at a time, so two sends never offer the same rows.
std::mutex send_mutex;

// Carries SQLite's message as a standard exception, so the functions below need one catch for
// database and other failures alike.
class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owns one connection for the length of a scope. Statements on it must be declared after it:
// locals are destroyed in reverse order, so they are finalised before the connection closes.
class Database {
 public:
  explicit Database(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      // An empty file is an empty database; creating it ourselves lets it be
      // private before SQLite writes anything into it.
      std::ofstream create(file, std::ios::binary);
    }
    platform::make_private(file);
    // SQLite takes UTF-8 names on every system; string() would lose Persian folders on Windows.
    if (sqlite3_open_v2(common::path_utf8(file).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails, and the message has to be read
      // from it before it is closed. The close is done here because the destructor does not run
      // when a constructor throws.
      const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw SqliteError(reason);
    }
    // Waits up to 5 seconds for a lock instead of failing at once; save_usage_log inserts without
    // holding send_mutex, so another connection may be writing.
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return db_; }

  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // Copied before the free below, since SQLite allocated the message and the exception has to
      // outlive it.
      std::string reason = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw SqliteError(reason);
    }
  }

  // Reads the connection's latest error, so it has to be called before another SQLite call
  // replaces it.
  [[noreturn]] void fail() const { throw SqliteError(sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_ = nullptr;
};

// Owns one prepared statement. Parameters are numbered from 1 and result columns from 0, as SQLite
// does.
class Statement {
 public:
  Statement(Database& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) db.fail();
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int index, const std::optional<std::string>& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as std::string(VERSION) may
    // be bound. No value becomes NULL, while an empty string stays an empty text.
    const int rc = text ? sqlite3_bind_text(statement_, index, text->data(), static_cast<int>(text->size()),
                                            SQLITE_TRANSIENT)
                        : sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK) db_.fail();
  }
  void bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) db_.fail();
  }
  // True while a row is there.
  bool step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.fail();
  }
  void reset() {
    // SQLite refuses new values on a statement that has been stepped until it is reset; clearing
    // keeps values of the last row out of the next.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  std::optional<std::string> text(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The length is asked after the text call, so it counts the bytes of the UTF-8 form just
    // fetched.
    return std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

 private:
  Database& db_;
  sqlite3_stmt* statement_ = nullptr;
};

bool has_column(Database& db, const char* table, std::string_view column) {
  Statement info(db, "SELECT name FROM pragma_table_info(?)");
  info.bind(1, std::optional<std::string>(table));
  while (info.step()) {
    if (info.text(0) == std::optional<std::string>(std::string(column))) return true;
  }
  return false;
}

// Creates the table, and gives a table of an older release its user-name column.
void prepare_schema(Database& db) {
  // IF NOT EXISTS leaves an existing table as it is, whatever its columns, so the column check has
  // to follow. AUTOINCREMENT does not reuse ids of deleted rows.
  db.exec(
      "CREATE TABLE IF NOT EXISTS usage_logs ("
      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "machine_id TEXT NOT NULL, "
      "action_type TEXT, "
      "action_details TEXT, "
      "imdb_id TEXT, "
      "version TEXT, "
      "windows_username TEXT, "
      "created_at TEXT DEFAULT CURRENT_TIMESTAMP, "
      "sent_to_server INTEGER DEFAULT 0)");
  if (!has_column(db, "usage_logs", "windows_username"))
    db.exec("ALTER TABLE usage_logs ADD COLUMN windows_username TEXT");
}

// null, {}, [] and "" count as empty and are stored as NULL; false and 0 are real values and are
// kept.
bool empty_details(const Json& details) {
  return details.is_null() ||
         ((details.is_object() || details.is_array() || details.is_string()) && details.empty());
}

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty is treated as unset, so windows_username goes on to its next
  // source.
  if (value && *value) return std::string(value);
  return std::nullopt;
}

// Shared by the sender and the counter, so both mean the same rows. created_at is compared as
// text, which works because it runs from year to second; a time on the limit day sorts after the
// bare date and still counts. Older unsent rows stay in the table but are neither sent nor
// counted.
constexpr const char* WAITING_CONDITION = "sent_to_server = 0 AND created_at >= date('now', '-30 days')";

// The id stays outside entry: it is not reported, but is needed to mark the row afterwards.
struct WaitingRow {
  std::int64_t id = 0;
  Json entry;
};

// Turns stored details back into JSON, so the report nests them as an object instead of a quoted
// string. Text that does not parse is passed on as a plain string.
Json parsed_details(const std::optional<std::string>& stored) {
  if (!stored || stored->empty()) return nullptr;
  if (auto parsed = common::parse_json(*stored)) return *parsed;
  return *stored;
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Deletes the events not yet sent; the caller holds send_mutex.
void drop_waiting_events() {
  try {
    std::error_code ec;
    // Opening the database would create the file, so a machine without one is left that way.
    if (!std::filesystem::exists(usage_db_path(), ec)) return;
    Database db(usage_db_path());
    prepare_schema(db);
    // Takes unsent rows of any age, including those past the 30 days; rows already sent stay.
    db.exec("DELETE FROM usage_logs WHERE sent_to_server = 0");
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در حذف لاگ‌های ارسال‌نشده: ") + e.what());
  }
}

}  // namespace

std::filesystem::path usage_db_path() { return common::get_app_data_dir() / DB_FILE; }

bool usage_reports_enabled() {
  const Json stored = settings::load_user_settings();
  const auto it = stored.find(USAGE_REPORTS_KEY);
  // Without a stored choice reports are on.
  return it == stored.end() || settings::truthy(*it);
}

bool set_usage_reports_enabled(bool enabled, std::string* error) {
  Json stored = settings::load_user_settings();
  stored[USAGE_REPORTS_KEY] = enabled;
  std::string reason;
  const bool written = settings::save_user_settings(stored, &reason);
  if (!written) {
    common::log_debug("خطا در ذخیره تنظیمات: " + reason);
    if (error) *error = reason;
  }
  if (!enabled) {
    std::lock_guard lock(send_mutex);
    drop_waiting_events();
  }
  return written;
}

std::optional<std::string> windows_username() {
  if (auto name = non_empty_env("USERNAME")) return name;
  if (auto name = non_empty_env("USER")) return name;
  return platform::login_name();
}

Json movie_saved_details(const Json& record) {
  // A key that is missing or null gets the fallback, so a rating of null becomes 0. A record that
  // is no object gives the fallbacks throughout.
  auto field = [&](const char* key, Json fallback) -> Json {
    if (record.is_object()) {
      auto it = record.find(key);
      if (it != record.end() && !it->is_null()) return *it;
    }
    return fallback;
  };
  Json details = Json::object();
  details["title_fa"] = field("title_fa", "");
  details["title_en"] = field("title_en", "");
  details["release_year"] = field("release_year", "");
  details["rating"] = field("rating", 0);
  details["genres"] = field("genres", Json::array());
  details["media_type"] = field("media_type", "movie");
  return details;
}

void report_movie_saved(const Json& title_record, const std::string& imdb_id) {
  save_usage_log("movie_saved", movie_saved_details(title_record), imdb_id);
}

void save_usage_log(std::string_view action_type, const std::optional<Json>& action_details,
                    const std::optional<std::string>& imdb_id) {
  if (record_usage_event(action_type, action_details, imdb_id)) send_logs_to_server();
}

bool record_usage_event(std::string_view action_type, const std::optional<Json>& action_details,
                        const std::optional<std::string>& imdb_id) {
  // Switched off in the file by hand: what waits must not go out once it is
  // switched on again, as with the menu's switch.
  if (!usage_reports_enabled()) {
    std::lock_guard lock(send_mutex);
    drop_waiting_events();
    return false;
  }
  const std::string machine_id = get_cpu_and_motherboard_id();
  if (machine_id.empty()) return false;
  const auto username = windows_username();
  try {
    Database db(usage_db_path());
    prepare_schema(db);
    std::optional<std::string> details;
    if (action_details && !empty_details(*action_details))
      details = common::dump_json(*action_details, DETAILS_LAYOUT);
    Statement insert(db,
                     "INSERT INTO usage_logs (machine_id, action_type, action_details, imdb_id, version, "
                     "windows_username, created_at, sent_to_server) VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    insert.bind(1, machine_id);
    insert.bind(2, std::string(action_type));
    insert.bind(3, details);
    insert.bind(4, imdb_id);
    insert.bind(5, std::string(VERSION));
    insert.bind(6, username);
    insert.bind(7, local_timestamp());
    insert.step();
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در ذخیره لاگ: ") + e.what());
    return false;
  }
  return true;
}

// Sends at most one batch per call. Rows are marked after the service confirms, so if marking
// fails the same rows are offered again by the next call.
void send_logs_to_server() {
  if (!usage_reports_enabled()) {
    // This lock ends with its block and the function returns, so the second lock below is never
    // taken on top of it; std::mutex cannot be locked twice by one thread.
    std::lock_guard lock(send_mutex);
    drop_waiting_events();
    return;
  }
  const std::string url = publisher_service_url("/api/usage_report.php");
  if (url.empty()) return;
  // Held from reading the rows until they are marked; released earlier, another send could read
  // the same unsent rows.
  std::lock_guard lock(send_mutex);
  try {
    Database db(usage_db_path());
    prepare_schema(db);
    std::vector<WaitingRow> rows;
    {
      // The inner block finalises the query before the request starts, so no read lock stays open
      // while waiting on the network. The joined SQL text is a temporary that lives until the
      // constructor has prepared it.
      Statement select(db,
                       (std::string("SELECT id, machine_id, action_type, action_details, imdb_id, version, "
                                    "windows_username, created_at FROM usage_logs WHERE ") +
                        WAITING_CONDITION + " ORDER BY id LIMIT ?")
                           .c_str());
      // The lowest ids go first; anything beyond the batch size waits for a later call.
      select.bind(1, static_cast<std::int64_t>(USAGE_BATCH_SIZE));
      while (select.step()) {
        WaitingRow row;
        row.id = select.integer(0);
        row.entry = Json::object();
        row.entry["machine_id"] = text_or_null(select.text(1));
        row.entry["action_type"] = text_or_null(select.text(2));
        row.entry["action_details"] = parsed_details(select.text(3));
        row.entry["imdb_id"] = text_or_null(select.text(4));
        row.entry["version"] = text_or_null(select.text(5));
        row.entry["windows_username"] = text_or_null(select.text(6));
        row.entry["created_at"] = text_or_null(select.text(7));
        rows.push_back(std::move(row));
      }
    }
    if (rows.empty()) return;

    Json logs = Json::array();
    for (const auto& row : rows) logs.push_back(row.entry);
    Json report = Json::object();
    report["logs"] = std::move(logs);
    auto request = publisher_request("POST", url, REPORT_TIMEOUT);
    request.body = common::dump_json(report, common::SPACED_ASCII_LAYOUT);
    request.content_type = "application/json";
    const auto response = common::http_request(request);
    if (!response.answered()) {
      common::log_debug("خطا در ارسال لاگ به سرور: " + response.error);
      return;
    }
    // Without confirmation the rows stay unsent. A JSON answer that does not confirm is passed
    // over silently; a body that is not JSON is logged with its status.
    if (!confirmed_answer(response)) {
      if (!common::parse_json(response.body))
        common::log_debug("خطا در ارسال لاگ به سرور: the answer is not JSON (status " +
                          std::to_string(response.status) + ")");
      return;
    }

    // Takes the write lock at once, so waiting for another writer happens here and not halfway
    // through the updates. Either the whole batch is marked or none of it.
    db.exec("BEGIN IMMEDIATE");
    try {
      Statement mark(db, "UPDATE usage_logs SET sent_to_server = 1 WHERE id = ?");
      for (const auto& row : rows) {
        mark.bind(1, row.id);
        mark.step();
        mark.reset();
      }
      db.exec("COMMIT");
    } catch (...) {
      // Calls SQLite directly because exec could throw and replace the error being rethrown. The
      // update statement is already finalised when this handler runs.
      sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    common::log_info("✓ " + std::to_string(rows.size()) + " لاگ به سرور ارسال شد");
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در send_logs_to_server: ") + e.what());
  }
}

std::int64_t count_waiting_usage_events() {
  try {
    std::error_code ec;
    // Counting must not create the database, which opening it would do.
    if (!std::filesystem::exists(usage_db_path(), ec)) return 0;
    Database db(usage_db_path());
    prepare_schema(db);
    Statement count(db, (std::string("SELECT COUNT(*) FROM usage_logs WHERE ") + WAITING_CONDITION).c_str());
    // A failure also reads as 0, so the number can be shown without separate error handling.
    return count.step() ? count.integer(0) : 0;
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در خواندن لاگ: ") + e.what());
    return 0;
  }
}

}  // namespace vidorel::services
