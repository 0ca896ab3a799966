/*
 * Holds the community links and their switches in memory and carries each change over to the user
 * settings. Until load_community_links has run, readers get the defaults. A setter changes the
 * value in memory under links_mutex, releases the lock and then stores its one key, so readers do
 * not wait for file work.
 */
#include "community_links.h"

#include <mutex>

#include "json_io.h"
#include "settings_store.h"
#include "text.h"
#include "web_address.h"

namespace vidorel::sharing {
namespace {

std::mutex links_mutex;
CommunityLinks links;

template <typename Value>
void store_setting(const char* key, const Value& value) {
  // A save writes the whole map, so the current one is loaded first and one key replaced; saving
  // the key alone would drop the other settings.
  Json settings = settings::load_user_settings();
  settings[key] = value;
  settings::save_user_settings(settings);
}

}  // namespace

void load_community_links() {
  const Json settings = settings::load_user_settings();
  CommunityLinks loaded;
  // A link stored as "" stays empty here, so one the user cleared does not return as the default
  // at the next start.
  loaded.telegram_channel_link =
      settings::setting_text(settings, "telegram_channel_link", DEFAULT_TELEGRAM_CHANNEL_LINK);
  loaded.whatsapp_group_link =
      settings::setting_text(settings, "whatsapp_group_link", DEFAULT_WHATSAPP_GROUP_LINK);
  if (settings.contains("show_telegram_link"))
    loaded.show_telegram_link = settings::truthy(settings["show_telegram_link"]);
  if (settings.contains("show_whatsapp_link"))
    loaded.show_whatsapp_link = settings::truthy(settings["show_whatsapp_link"]);
  // Assigning the finished set under the lock lets readers see all old or all new values, not a
  // mixture.
  std::lock_guard lock(links_mutex);
  links = loaded;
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

bool set_telegram_channel_link(const std::string& link) {
  if (!is_storable_link(link)) return false;
  const std::string trimmed = common::trim(link);
  {
    std::lock_guard lock(links_mutex);
    links.telegram_channel_link = trimmed;
  }
  store_setting("telegram_channel_link", trimmed);
  return true;
}

bool set_whatsapp_group_link(const std::string& link) {
  if (!is_storable_link(link)) return false;
  const std::string trimmed = common::trim(link);
  {
    std::lock_guard lock(links_mutex);
    links.whatsapp_group_link = trimmed;
  }
  store_setting("whatsapp_group_link", trimmed);
  return true;
}

void set_show_telegram_link(bool shown) {
  {
    std::lock_guard lock(links_mutex);
    links.show_telegram_link = shown;
  }
  store_setting("show_telegram_link", shown);
}

void set_show_whatsapp_link(bool shown) {
  {
    std::lock_guard lock(links_mutex);
    links.show_whatsapp_link = shown;
  }
  store_setting("show_whatsapp_link", shown);
}

}  // namespace vidorel::sharing
