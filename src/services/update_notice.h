#pragma once

#include <optional>
#include <string>

#include "common/json_io.h"

namespace vidorel::services {

// The update notice kept in the encrypted store while a newer release is known.
inline constexpr const char* UPDATE_INFO_FILE = "update_info.json";

std::optional<Json> load_update_notice();
// Throws std::exception when the store cannot be written.
void save_update_notice(const std::string& current_version, const std::string& new_version);
void delete_update_notice();

// Whether a notice says `available` true.
bool update_notice_available(const std::optional<Json>& notice);

// The main window's title: "Vidorel 🎬", marked " 🔄" while the notice says an
// update is available.
std::string update_title(const std::optional<Json>& notice);
std::string update_title();

}  // namespace vidorel::services
