#include "services/update_notice.h"

#include <filesystem>
#include <stdexcept>

#include "common/app_data.h"
#include "services/publisher_calls.h"
#include "store/encrypted_store.h"

namespace vidorel::services {

std::optional<Json> load_update_notice() { return store::load_encrypted_file(UPDATE_INFO_FILE); }

void save_update_notice(const std::string& current_version, const std::string& new_version) {
  Json notice = Json::object();
  notice["available"] = true;
  notice["current_version"] = current_version;
  notice["new_version"] = new_version;
  notice["timestamp"] = local_timestamp();
  std::string error;
  if (!store::save_encrypted_file(UPDATE_INFO_FILE, notice, &error)) throw std::runtime_error(error);
}

void delete_update_notice() {
  std::error_code ec;
  // With the error code a missing file or a failed removal does not throw, so this may be called
  // when no notice exists.
  std::filesystem::remove(common::get_app_data_dir() / UPDATE_INFO_FILE, ec);
}

bool update_notice_available(const std::optional<Json>& notice) {
  if (!notice || !notice->is_object()) return false;
  const auto available = notice->find("available");
  // The type is tested before get<bool>, which throws on other types; a stored 1 or "true" does
  // not count as available.
  return available != notice->end() && available->is_boolean() && available->get<bool>();
}

std::string update_title(const std::optional<Json>& notice) {
  std::string title = "Vidorel 🎬";
  if (update_notice_available(notice)) title += " 🔄";
  return title;
}

std::string update_title() { return update_title(load_update_notice()); }

}  // namespace vidorel::services
