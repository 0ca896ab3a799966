#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/update_interaction.h"

namespace vidorel::services {

// Addresses on the publisher site and the installer's place in the app data folder.
std::string installer_file_name(std::string_view version);  // "Vidorel.<v>.exe"
std::string installer_url(std::string_view version);
std::string download_page_url();
std::filesystem::path installer_path(std::string_view version);

// The newest version the site names.
struct SiteVersion {
  bool answered = false;  // an HTTP answer came (of any status)
  bool timed_out = false;
  long status = 0;
  std::string version;  // empty unless status 200 with a well-formed version
  std::string error;    // when no answer came
};
SiteVersion fetch_site_version(std::chrono::milliseconds timeout);

// The silent check: keeps or removes the update notice. True when a newer
// version was found and the notice written. No site configured: no traffic.
bool check_updates_in_background();

// The check on demand with its questions, download and installation. True
// when a newer version was found and the user was asked.
bool check_for_updates(UpdateInteraction& interaction);

// What the update notice says, offering the check on demand when it names one.
void check_update_status(UpdateInteraction& interaction);

}  // namespace vidorel::services
