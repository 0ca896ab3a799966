/*
 * Keeps the list of recorded titles in one JSON file, latest addition first, and turns its entries
 * into rows, links and messages. save_history is where each new list gets written; adding a title
 * or removing an id loads the stored list, builds another and passes it on. Both hold
 * history_mutex and then the lock file from load to save, and the calls inside take them again, so
 * the two must allow nesting. A damaged file loads as an empty list and leaves a notice to be
 * fetched separately.
 */
#include "folders/history_store.h"

#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/damaged_file.h"
#include "common/file_lock.h"
#include "common/local_time.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "i18n/translations.h"

namespace vidorel::folders {
namespace {

// Recording is a read-modify-write of the whole file; one at a time in this
// process (the mutex) and across processes (the lock file).
std::recursive_mutex history_mutex;
constexpr const char* LOCK_FILE = ".history.lock";

// The lock lasts as long as the returned object, so callers keep it in a local until their last
// file step.
std::optional<common::FileLock> lock_history(std::string& error) {
  const auto dir = common::ensure_app_data_dir(&error);
  if (!dir) return std::nullopt;
  return common::FileLock::acquire(*dir / LOCK_FILE, &error);
}

std::string local_now_text() { return common::format_local_time("%Y-%m-%d %H:%M:%S"); }

// An empty array passes, so the "[]" that clear_history leaves is not taken for damage. Loops over
// a loaded history rely on its entries being objects.
bool is_history(const Json& value) {
  if (!value.is_array()) return false;
  for (const auto& entry : value)
    if (!entry.is_object()) return false;
  return true;
}

// The history as stored, or nothing with the reason when the file is there
// but does not hold one; damaged (when given) tells a file read but not a
// history from one that could not be read.
std::optional<Json> read_history_file(const std::filesystem::path& file, std::string& error,
                                      bool* damaged = nullptr) {
  std::string text;
  if (!common::read_file(file, text, &error)) return std::nullopt;
  // Assumed damaged from here until both checks pass. A file that could not be read has already
  // returned with the flag untouched, so load_history does not move it.
  if (damaged) *damaged = true;
  auto parsed = common::parse_json(text, &error);
  if (!parsed) return std::nullopt;
  if (!is_history(*parsed)) {
    error = "the file does not hold a list of entries";
    return std::nullopt;
  }
  if (damaged) *damaged = false;
  return parsed;
}

// Whether the bytes are a history, so a damaged one is kept aside before a
// new one replaces it.
bool holds_history(std::string_view bytes) {
  const auto parsed = common::parse_json(bytes);
  return parsed && is_history(*parsed);
}

std::mutex notice_mutex;
std::optional<std::string> pending_notice;
std::string last_notice;

// load_history may meet the same damaged file on each call, for instance when it cannot be moved;
// comparing with last_notice keeps that to one log record and one notice, even after the notice is
// taken.
void tell_once(std::string text) {
  std::lock_guard lock(notice_mutex);
  if (text == last_notice) return;
  last_notice = text;
  common::log_warning(text);
  pending_notice = std::move(text);
}

// A damaged history is kept aside when it is read, so the user learns at
// once that the list starts anew, not at some later save.
void set_damaged_file_aside(const std::filesystem::path& file) {
  std::string reason;
  // load_history does not take the lock file itself, so it is taken here before anything is moved.
  // A failed lock and a failed move both end in the first notice.
  const auto file_lock = lock_history(reason);
  std::optional<std::filesystem::path> kept_as;
  if (!file_lock || !common::keep_damaged_file(file, holds_history, reason, kept_as)) {
    tell_once(
        "⚠️ فایل تاریخچه خراب بود و کنار گذاشتن آن ممکن نشد (" +
        reason + ")؛ تاریخچهٔ فیلم‌ها خالی نشان داده می‌شود: " +
        common::ltr_isolated(common::path_utf8(file)));
    return;
  }
  // Another program may have replaced it meanwhile.
  if (!kept_as) return;
  tell_once(
      "⚠️ فایل تاریخچه خراب بود و کنار گذاشته شد؛ تاریخچهٔ فیلم‌ها از نو شروع شد: " +
      common::ltr_isolated(common::path_utf8(*kept_as)));
}

// A member as the window shows it: text as it is, null as nothing, other
// values in their JSON form.
std::string member_text(const Json& entry, const char* key, const std::string& fallback = "") {
  // The fallback covers a missing key or an entry that is no object; a stored null gives empty
  // text instead. A year stored as the number 2010 comes out as "2010".
  if (!entry.is_object() || !entry.contains(key)) return fallback;
  const auto& value = entry[key];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

}  // namespace

std::filesystem::path HISTORY_FILE() { return common::get_app_data_dir() / "film_history.json"; }

Json load_history() {
  std::lock_guard lock(history_mutex);
  try {
    const auto file = HISTORY_FILE();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Json::array();
    std::string error;
    bool damaged = false;
    if (auto history = read_history_file(file, error, &damaged)) return *history;
    common::log_error("خطا در بارگذاری تاریخچه: " + error);
    if (damaged) set_damaged_file_aside(file);
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در بارگذاری تاریخچه: ") + e.what());
  }
  return Json::array();
}

std::optional<std::string> take_history_reset_notice() {
  std::lock_guard lock(notice_mutex);
  return std::exchange(pending_notice, std::nullopt);
}

bool save_history(const Json& entries, std::string* error) {
  std::lock_guard lock(history_mutex);
  std::string reason;
  try {
    const auto file_lock = lock_history(reason);
    const auto file = HISTORY_FILE();
    const Json list = entries.is_array() ? entries : Json::array();
    std::optional<std::filesystem::path> kept_as;
    // The order matters: lock, put a damaged file aside, then write, since the write replaces
    // whatever is there. A failing step leaves its text in reason and falls through to the shared
    // error exit.
    if (file_lock && common::keep_damaged_file(file, holds_history, reason, kept_as)) {
      if (kept_as)
        common::log_warning("فایل تاریخچه خراب بود و با نام " + common::path_utf8(kept_as->filename()) +
                            " نگه داشته شد");
      if (common::write_file_atomically(file, common::dump_json(list, common::INDENTED_LAYOUT), &reason))
        return true;
    }
  } catch (const std::exception& e) {
    reason = e.what();
  }
  common::log_error("خطا در ذخیره تاریخچه: " + reason);
  if (error) *error = reason;
  return false;
}

bool save_to_history(const std::string& title_fa, const std::string& title_en, const std::string& imdb_code,
                     const std::optional<std::string>& year, std::string* error) {
  std::lock_guard lock(history_mutex);
  try {
    std::string reason;
    const auto file_lock = lock_history(reason);
    if (!file_lock) {
      common::log_error("خطا در ذخیره تاریخچه: " + reason);
      if (error) *error = reason;
      return false;
    }
    Json history = load_history();
    Json kept = Json::array();
    kept.push_back(Json{{"title_fa", title_fa},
                        {"title_en", title_en},
                        {"imdb_code", imdb_code},
                        {"year", year ? Json(*year) : Json(nullptr)},
                        {"date", local_now_text()}});
    for (auto& entry : history) {
      // kept already holds the new entry, so at most 99 old ones follow. With 100 stored, a new id
      // pushes out the last entry, while an id already among them leaves the other 99 in place.
      if (kept.size() >= HISTORY_LIMIT) break;
      // contains() comes first because [] on a non-const object would add the key to an entry that
      // lacks it. Entries without an id are kept.
      if (entry.contains("imdb_code") && entry["imdb_code"] == imdb_code) continue;
      kept.push_back(std::move(entry));
    }
    return save_history(kept, error);
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در ذخیره تاریخچه: ") + e.what());
    if (error) *error = e.what();
    return false;
  }
}

// A part with empty text is left out together with its brackets, so a null year adds nothing.
std::string format_history_row(std::size_t number, const Json& entry) {
  std::string row = std::to_string(number) + ". " + member_text(entry, "title_fa", "نامشخص");
  if (auto title_en = member_text(entry, "title_en"); !title_en.empty()) row += " (" + title_en + ")";
  if (auto year = member_text(entry, "year"); !year.empty()) row += " [" + year + "]";
  if (auto date = member_text(entry, "date"); !date.empty()) row += " - " + date;
  return row;
}

bool delete_history_entry(Json& entries, std::size_t index, std::string* error) {
  std::lock_guard lock(history_mutex);
  if (!entries.is_array() || index >= entries.size()) {
    if (error) *error = "no such entry";
    return false;
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  return save_history(entries, error);
}

std::size_t remove_from_history(const std::string& imdb_code) {
  std::lock_guard lock(history_mutex);
  std::string reason;
  const auto file_lock = lock_history(reason);
  if (!file_lock) {
    common::log_error("خطا در ذخیره تاریخچه: " + reason);
    return 0;
  }
  Json history = load_history();
  Json kept = Json::array();
  for (auto& entry : history)
    if (!(entry.contains("imdb_code") && entry["imdb_code"] == imdb_code)) kept.push_back(std::move(entry));
  // Moving entries out does not shrink history, so 5 stored and 3 kept gives 2. Nothing is written
  // for 0, and a failed save also reports 0.
  const std::size_t removed = history.size() - kept.size();
  if (removed > 0 && !save_history(kept)) return 0;
  return removed;
}

bool clear_history(std::string* error) { return save_history(Json::array(), error); }

// A missing or null id reads as empty text and gives nothing. Otherwise the id stands right after
// "/title/", where extract_imdb_id_from_url looks first.
std::optional<std::string> requeue_link(const Json& entry) {
  const std::string code = member_text(entry, "imdb_code");
  if (code.empty()) return std::nullopt;
  return std::string(IMDB_SITE) + "/title/" + code + "/";
}

std::string added_to_list_message(const Json& entry) {
  const std::string title = entry.is_object() && entry.contains("title_fa") ? member_text(entry, "title_fa")
                                                                            : member_text(entry, "title_en");
  std::string text = i18n::t("added_to_list");
  const std::string word = "Movie";
  // The search resumes behind the inserted title, or a title holding the word would be replaced
  // without end. With "Movie 43" inserted at 0, it goes on from 8.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + title.size())) {
    text.replace(at, word.size(), title);
  }
  return text;
}

}  // namespace vidorel::folders
