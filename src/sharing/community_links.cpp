#include "sharing/community_links.h"

#include <mutex>
#include <utility>

#include "common/json_io.h"
#include "common/log.h"
#include "common/text.h"
#include "common/web_address.h"
#include "settings/settings_store.h"

namespace vidorel::sharing {
namespace {

std::mutex links_mutex;
CommunityLinks links;
std::optional<std::string> pending_notice;

constexpr std::size_t SHOWN_LINK_LIMIT = 200;

template <typename Value>
bool store_setting(const char* key, const Value& value, std::string* error) {
  Json settings = settings::load_user_settings();
  settings[key] = value;
  std::string reason;
  if (settings::save_user_settings(settings, &reason)) return true;
  common::log_error(std::string("ذخیرهٔ ") + key + " در فایل تنظیمات ناموفق: " + reason);
  if (error) *error = reason;
  return false;
}

// A link edited into the file by hand passes the dialogs' check too: every
// post hands it to its readers. One that fails it is not used (no link) and
// the file is left for the user to mend.
std::string checked_link(const Json& settings, const char* key, const char* fallback, const char* label,
                         std::string& notice) {
  const std::string stored = settings::setting_text(settings, key, fallback);
  if (is_storable_link(stored)) return common::trim(stored);
  std::string shown = stored.substr(0, SHOWN_LINK_LIMIT);
  if (shown.size() < stored.size()) shown += "…";
  const std::string text = std::string("⚠️ ") + label + " در فایل تنظیمات (" + key +
                           ") نشانی وب معتبری نیست و کنار گذاشته شد: " + common::ltr_isolated(shown);
  common::log_warning(text);
  notice += (notice.empty() ? "" : "\n") + text;
  return "";
}

}  // namespace

void load_community_links() {
  const Json settings = settings::load_user_settings();
  CommunityLinks loaded;
  std::string notice;
  loaded.telegram_channel_link = checked_link(settings, "telegram_channel_link",
                                              DEFAULT_TELEGRAM_CHANNEL_LINK, "لینک کانال تلگرام", notice);
  loaded.whatsapp_group_link =
      checked_link(settings, "whatsapp_group_link", DEFAULT_WHATSAPP_GROUP_LINK, "لینک گروه واتساپ", notice);
  if (settings.contains("show_telegram_link"))
    loaded.show_telegram_link = settings::truthy(settings["show_telegram_link"]);
  if (settings.contains("show_whatsapp_link"))
    loaded.show_whatsapp_link = settings::truthy(settings["show_whatsapp_link"]);
  std::lock_guard lock(links_mutex);
  links = loaded;
  if (!notice.empty()) pending_notice = std::move(notice);
}

std::optional<std::string> take_community_links_notice() {
  std::lock_guard lock(links_mutex);
  return std::exchange(pending_notice, std::nullopt);
}

CommunityLinks community_links() {
  std::lock_guard lock(links_mutex);
  return links;
}

// Each of these takes its own snapshot; a caller needing values that belong together should call
// community_links once.
std::string TELEGRAM_CHANNEL_LINK() { return community_links().telegram_channel_link; }
std::string WHATSAPP_GROUP_LINK() { return community_links().whatsapp_group_link; }
bool SHOW_TELEGRAM_LINK() { return community_links().show_telegram_link; }
bool SHOW_WHATSAPP_LINK() { return community_links().show_whatsapp_link; }

bool is_storable_link(std::string_view link) {
  const std::string trimmed = common::trim(link);
  return trimmed.empty() || common::is_web_address(trimmed);
}

bool set_telegram_channel_link(const std::string& link, std::string* error) {
  if (!is_storable_link(link)) {
    if (error) *error = "not an http or https address";
    return false;
  }
  const std::string trimmed = common::trim(link);
  {
    std::lock_guard lock(links_mutex);
    links.telegram_channel_link = trimmed;
  }
  return store_setting("telegram_channel_link", trimmed, error);
}

bool set_whatsapp_group_link(const std::string& link, std::string* error) {
  if (!is_storable_link(link)) {
    if (error) *error = "not an http or https address";
    return false;
  }
  const std::string trimmed = common::trim(link);
  {
    std::lock_guard lock(links_mutex);
    links.whatsapp_group_link = trimmed;
  }
  return store_setting("whatsapp_group_link", trimmed, error);
}

bool set_telegram_channel_link(const std::string& link) { return set_telegram_channel_link(link, nullptr); }
bool set_whatsapp_group_link(const std::string& link) { return set_whatsapp_group_link(link, nullptr); }

bool set_show_telegram_link(bool shown, std::string* error) {
  {
    std::lock_guard lock(links_mutex);
    links.show_telegram_link = shown;
  }
  return store_setting("show_telegram_link", shown, error);
}

bool set_show_whatsapp_link(bool shown, std::string* error) {
  {
    std::lock_guard lock(links_mutex);
    links.show_whatsapp_link = shown;
  }
  return store_setting("show_whatsapp_link", shown, error);
}

}  // namespace vidorel::sharing
