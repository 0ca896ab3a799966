/*
 * Keeps the user settings as one JSON file, with an in-memory copy that spares repeated reads. A
 * load reads the file and unprotects the proxy password; a save protects it, moves a damaged file
 * aside, writes, and then renews the copy. settings_mutex guards the copy, its time, the clock and
 * kept_password, which carries an unreadable password from a load to the next save.
 */
#include "settings_store.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app_data.h"
#include "atomic_file.h"
#include "log.h"
#include "paths.h"
#include "platform.h"

namespace vidorel::settings {
namespace {

using Clock = std::chrono::system_clock;

std::mutex settings_mutex;
std::optional<Json> settings_copy;
Clock::time_point copy_taken;
std::function<Clock::time_point()> now = [] { return Clock::now(); };

constexpr const char* PASSWORD_KEY = "proxy_password";

// The stored protected password when this machine cannot unprotect it (the
// settings were copied without ".secret_key"): the map carries "" for it and
// a save writes this text back unchanged, so the password is not lost, until
// the user enters a new one.
std::optional<std::string> kept_password;

// Changes the map in place and may set kept_password, so the caller must hold settings_mutex. Text
// without the "enc1:" prefix stays as it is and becomes protected at the next save.
void unprotect_password(Json& map) {
  if (!map.contains(PASSWORD_KEY) || !map[PASSWORD_KEY].is_string()) return;
  const auto stored = map[PASSWORD_KEY].get<std::string>();
  if (stored.rfind("enc1:", 0) != 0) {  // a plain password of an older file
    common::register_log_secret(stored);
    return;
  }
  if (auto plain = platform::unprotect_secret(stored, common::get_app_data_dir())) {
    map[PASSWORD_KEY] = *plain;
    common::register_log_secret(*plain);
  } else {
    common::log_warning("رمز پروکسی ذخیره‌شده قابل بازیابی نیست");
    kept_password = stored;
    map[PASSWORD_KEY] = "";
  }
}

Json read_settings_file(std::string* error) {
  std::string text;
  if (!common::read_file(USER_SETTINGS_FILE(), text, error)) return Json::object();
  auto parsed = common::parse_json(text, error);
  if (!parsed) return Json::object();
  // Valid JSON that is no object, such as [1], gives the empty map without a parse error to log.
  if (!parsed->is_object()) return Json::object();
  unprotect_password(*parsed);
  return *parsed;
}

// Keeps a file that does not hold a settings object, so a save never
// silently destroys what the user had. False, with the reason, when the file
// is there but is no file at all (then nothing may replace it) or cannot be moved.
bool keep_damaged_file(const std::filesystem::path& file, std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link is not mistaken for an absent file.
  const auto status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (fs::is_directory(status)) {
    reason = common::path_utf8(file) + " is a folder, not a file";
    return false;
  }
  std::string text;
  // A file holding a settings object stays where it is for the write to replace; one that cannot
  // be read is moved aside like a damaged one.
  if (common::read_file(file, text)) {
    auto parsed = common::parse_json(text);
    if (parsed && parsed->is_object()) return true;
  }
  const auto kept = common::keep_aside(file, &reason);
  if (!kept) return false;
  common::log_warning("فایل تنظیمات خراب بود و با نام " + common::path_utf8(kept->filename()) +
                      " نگه داشته شد");
  return true;
}

}  // namespace

std::filesystem::path USER_SETTINGS_FILE() { return common::get_app_data_dir() / "user_settings.json"; }

// Text is judged by length alone, so the string "false" counts as true.
bool truthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return false;
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return value.get<long long>() != 0;
    case Json::value_t::number_float:
      return value.get<double>() != 0.0;
    case Json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !value.empty();
    default:
      return true;
  }
}

// A null counts as absent, but a stored "" is returned as it is, without the fallback. A port
// stored as the number 8080 comes back as "8080".
std::string setting_text(const Json& settings, const char* key, const std::string& fallback) {
  if (!settings.is_object() || !settings.contains(key)) return fallback;
  const auto& value = settings[key];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) return value.dump();
  if (value.is_null()) return fallback;
  return value.dump();
}

Json load_user_settings() {
  std::lock_guard lock(settings_mutex);
  const auto time = now();
  // With a CACHE_TTL of 5 seconds, a copy aged 4.9 seconds is handed out and one aged 5 is read
  // anew. The empty map of a failed read is kept for the same time.
  if (settings_copy && time - copy_taken < CACHE_TTL) return *settings_copy;
  std::string error;
  std::error_code ec;
  Json map = Json::object();
  // Cleared first, because the coming read alone decides whether an unreadable password exists.
  kept_password.reset();
  if (std::filesystem::exists(USER_SETTINGS_FILE(), ec)) {
    map = read_settings_file(&error);
    if (!error.empty()) common::log_debug("خطا در خواندن تنظیمات کاربر: " + error);
  }
  settings_copy = map;
  copy_taken = time;
  return map;
}

// Failures inside the try block end in the one catch, which logs them and fills error. The
// in-memory copy and kept_password change only after the write succeeded, so a failed save leaves
// both as they were.
bool save_user_settings(const Json& settings, std::string* error) {
  if (!settings.is_object()) return true;
  std::lock_guard lock(settings_mutex);
  std::string reason;
  try {
    if (!common::ensure_app_data_dir(&reason)) throw std::runtime_error(reason);
    const auto file = USER_SETTINGS_FILE();
    // Only this copy receives the protected password; the caller's map keeps the plain one.
    Json stored = settings;
    if (stored.contains(PASSWORD_KEY) && stored[PASSWORD_KEY].is_string()) {
      const auto plain = stored[PASSWORD_KEY].get<std::string>();
      if (!plain.empty()) {
        common::register_log_secret(plain);
        auto protected_text = platform::protect_secret(plain, common::get_app_data_dir());
        if (!protected_text) throw std::runtime_error("cannot protect the proxy password");
        stored[PASSWORD_KEY] = *protected_text;
      } else if (kept_password) {
        // The "" given out at load comes back here and is exchanged for the stored text. A map
        // without the password key is written without it, and kept_password is then dropped.
        stored[PASSWORD_KEY] = *kept_password;
      }
    }
    // The order matters: the write would replace a damaged file, so it runs only once that file
    // has been dealt with.
    if (!keep_damaged_file(file, reason) ||
        !common::write_file_atomically(file, common::dump_json(stored, common::INDENTED_LAYOUT), &reason)) {
      throw std::runtime_error(reason);
    }
    // A new password replaces the one that could not be read.
    if (!(kept_password && stored.contains(PASSWORD_KEY) && stored[PASSWORD_KEY] == *kept_password))
      kept_password.reset();
    // The copy takes settings, not stored; otherwise the next loads would hand out the protected
    // text as the password.
    settings_copy = settings;
    copy_taken = now();
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  common::log_debug("خطا در ذخیره تنظیمات کاربر: " + reason);
  if (error) *error = reason;
  return false;
}

bool stored_password_unreadable() {
  std::lock_guard lock(settings_mutex);
  return kept_password.has_value();
}

void set_settings_clock_for_testing(std::function<Clock::time_point()> clock) {
  std::lock_guard lock(settings_mutex);
  // An empty function brings the system clock back, since calling an empty std::function would
  // throw.
  now = clock ? std::move(clock) : [] { return Clock::now(); };
}

void forget_settings_copy_for_testing() {
  std::lock_guard lock(settings_mutex);
  // The next load then reads the file whatever the age of the copy; kept_password stays until that
  // load.
  settings_copy.reset();
}

bool look_ahead_enabled() {
  const Json stored = load_user_settings();
  const auto it = stored.find(LOOK_AHEAD_KEY);
  // An absent key means on, while a stored null, 0 or "" switches it off just as false does.
  return it == stored.end() || truthy(*it);
}

}  // namespace vidorel::settings
