#include "settings/settings_store.h"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/damaged_file.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/platform.h"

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

// What the last read of the file found that the user must hear of, once.
std::optional<std::string> pending_notice;
std::string last_notice;

void tell_once(std::string text) {
  if (text == last_notice) return;
  last_notice = text;
  common::log_warning(text);
  pending_notice = std::move(text);
}

// True when the map holds a clear-text password of an older release.
bool unprotect_password(Json& map) {
  if (!map.contains(PASSWORD_KEY) || !map[PASSWORD_KEY].is_string()) return false;
  const auto stored = map[PASSWORD_KEY].get<std::string>();
  if (stored.rfind("enc1:", 0) != 0) {
    common::register_log_secret(stored);
    return !stored.empty();
  }
  if (auto plain = platform::unprotect_secret(stored, common::get_app_data_dir())) {
    map[PASSWORD_KEY] = *plain;
    common::register_log_secret(*plain);
  } else {
    common::log_warning("رمز پروکسی ذخیره‌شده قابل بازیابی نیست");
    kept_password = stored;
    map[PASSWORD_KEY] = "";
  }
  return false;
}

struct SettingsRead {
  Json map = Json::object();
  std::string text;      // the bytes read
  std::string error;     // why the file could not be used
  bool damaged = false;  // read, but not a settings object
  bool plain_password = false;
};

SettingsRead read_settings_file() {
  SettingsRead read;
  if (!common::read_file(USER_SETTINGS_FILE(), read.text, &read.error)) return read;
  auto parsed = common::parse_json(read.text, &read.error);
  if (!parsed || !parsed->is_object()) {
    if (read.error.empty()) read.error = "the file does not hold an object";
    read.damaged = true;
    return read;
  }
  read.plain_password = unprotect_password(*parsed);
  read.map = std::move(*parsed);
  return read;
}

// Whether the bytes are a settings object; anything else is kept aside
// before a save replaces it.
bool holds_settings(std::string_view bytes) {
  const auto parsed = common::parse_json(bytes);
  return parsed && parsed->is_object();
}

// Writes the map as the file, the password protected. Called with
// settings_mutex held.
bool write_settings_file(const Json& settings, std::string& reason) {
  if (!common::ensure_app_data_dir(&reason)) return false;
  const auto file = USER_SETTINGS_FILE();
  Json stored = settings;
  if (stored.contains(PASSWORD_KEY) && stored[PASSWORD_KEY].is_string()) {
    const auto plain = stored[PASSWORD_KEY].get<std::string>();
    if (!plain.empty()) {
      common::register_log_secret(plain);
      auto protected_text = platform::protect_secret(plain, common::get_app_data_dir());
      if (!protected_text) {
        reason = "cannot protect the proxy password";
        return false;
      }
      stored[PASSWORD_KEY] = *protected_text;
    } else if (kept_password) {
      stored[PASSWORD_KEY] = *kept_password;
    }
  }
  std::optional<std::filesystem::path> kept_as;
  if (!common::keep_damaged_file(file, holds_settings, reason, kept_as)) return false;
  if (kept_as)
    common::log_warning("فایل تنظیمات خراب بود و با نام " + common::path_utf8(kept_as->filename()) +
                        " نگه داشته شد");
  if (!common::write_file_atomically(file, common::dump_json(stored, common::INDENTED_LAYOUT), &reason))
    return false;
  // A new password replaces the one that could not be read.
  if (!(kept_password && stored.contains(PASSWORD_KEY) && stored[PASSWORD_KEY] == *kept_password))
    kept_password.reset();
  return true;
}

// A damaged file is kept aside at once: the run goes on with the defaults,
// and the user must learn why the proxy is suddenly off.
void set_damaged_file_aside() {
  const auto file = USER_SETTINGS_FILE();
  std::string reason;
  std::optional<std::filesystem::path> kept_as;
  if (!common::keep_damaged_file(file, holds_settings, reason, kept_as)) {
    tell_once(
        "⚠️ فایل تنظیمات خراب بود و کنار گذاشتن آن ممکن نشد (" +
        reason + ")؛ تنظیمات (از جمله پراکسی) به پیش‌فرض برگشت: " +
        common::ltr_isolated(common::path_utf8(file)));
    return;
  }
  // Another program may have moved or replaced it meanwhile.
  if (!kept_as) return;
  tell_once(
      "⚠️ فایل تنظیمات خراب بود و کنار گذاشته شد؛ تنظیمات (از جمله پراکسی) به پیش‌فرض برگشت: " +
      common::ltr_isolated(common::path_utf8(*kept_as)));
}

// An older release stored the proxy password in clear text: written back
// protected now rather than at a save that may never come. Skipped when the
// file changed since it was read, so another program's save is not undone.
void protect_plain_password(const SettingsRead& read) {
  std::string now_text;
  if (!common::read_file(USER_SETTINGS_FILE(), now_text) || now_text != read.text) return;
  std::string reason;
  if (write_settings_file(read.map, reason))
    common::log_info(
        "رمز پروکسی فایل تنظیمات محافظت‌شده بازنویسی شد");
  else
    common::log_warning(
        "رمز پروکسی فایل تنظیمات محافظت‌شده بازنویسی نشد: " +
        reason);
}

// Writes the map and makes it the in-memory copy. Called with settings_mutex held.
bool save_settings_locked(const Json& settings, std::string* error) {
  std::string reason;
  try {
    if (write_settings_file(settings, reason)) {
      settings_copy = settings;
      copy_taken = now();
      return true;
    }
  } catch (const std::exception& e) {
    reason = e.what();
  }
  common::log_debug("خطا در ذخیره تنظیمات کاربر: " + reason);
  if (error) *error = reason;
  return false;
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
  if (settings_copy && time - copy_taken < CACHE_TTL) return *settings_copy;
  std::error_code ec;
  Json map = Json::object();
  kept_password.reset();
  if (std::filesystem::symlink_status(USER_SETTINGS_FILE(), ec).type() !=
      std::filesystem::file_type::not_found) {
    SettingsRead read = read_settings_file();
    if (read.damaged) {
      set_damaged_file_aside();
    } else if (!read.error.empty()) {
      common::log_debug("خطا در خواندن تنظیمات کاربر: " + read.error);
      tell_once("⚠️ فایل تنظیمات خوانده نشد (" + read.error +
                ")؛ تنظیمات (از جمله پراکسی) به پیش‌فرض برگشت: " +
                common::ltr_isolated(common::path_utf8(USER_SETTINGS_FILE())));
    } else if (read.plain_password) {
      protect_plain_password(read);
    }
    map = std::move(read.map);
  }
  settings_copy = map;
  copy_taken = time;
  return map;
}

std::optional<std::string> take_reset_notice() {
  std::lock_guard lock(settings_mutex);
  return std::exchange(pending_notice, std::nullopt);
}

bool save_user_settings(const Json& settings, std::string* error) {
  if (!settings.is_object()) return true;
  std::lock_guard lock(settings_mutex);
  return save_settings_locked(settings, error);
}

bool stored_password_unreadable() {
  std::lock_guard lock(settings_mutex);
  return kept_password.has_value();
}

bool remove_proxy_password(std::string* error) {
  Json settings = load_user_settings();
  settings[PASSWORD_KEY] = "";
  std::lock_guard lock(settings_mutex);
  // Otherwise the save would write the unreadable one back; kept if nothing was written.
  auto unreadable = std::exchange(kept_password, std::nullopt);
  if (save_settings_locked(settings, error)) return true;
  kept_password = std::move(unreadable);
  return false;
}

void set_settings_clock_for_testing(std::function<Clock::time_point()> clock) {
  std::lock_guard lock(settings_mutex);
  // An empty function brings the system clock back, since calling an empty std::function would
  // throw.
  now = clock ? std::move(clock) : [] { return Clock::now(); };
}

void forget_settings_copy_for_testing() {
  std::lock_guard lock(settings_mutex);
  settings_copy.reset();
  pending_notice.reset();
  last_notice.clear();
}

bool look_ahead_enabled() {
  const Json stored = load_user_settings();
  const auto it = stored.find(LOOK_AHEAD_KEY);
  // An absent key means on, while a stored null, 0 or "" switches it off just as false does.
  return it == stored.end() || truthy(*it);
}

}  // namespace vidorel::settings
