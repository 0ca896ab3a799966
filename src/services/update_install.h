#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "services/update_interaction.h"

namespace vidorel::services {

// Streams the installer into a temporary file beside file and renames it to
// file only when the whole body came, so file never holds a partial installer.
bool download_update(const std::string& url, const std::filesystem::path& file,
                     UpdateInteraction& interaction);

enum class InstallOutcome {
  started,   // the verified installer runs
  replaced,  // it could not be started; the verified file replaced the program
  kept,      // this system does not run installers: the file is kept for the user
  refused,   // its signature did not verify, or nothing could be done
};

// Starts the installer only when its signature verifies and names the
// configured update_signer; never runs anything on POSIX. For refused, reason
// gets a plain sentence for the error box.
InstallOutcome install_update(const std::filesystem::path& file, UpdateInteraction& interaction,
                              std::string* reason = nullptr);

// The texts of the progress window after `received` of `total` bytes in `seconds`.
std::string download_percent_text(std::uint64_t received, std::uint64_t total);
std::string download_speed_text(std::uint64_t received, double seconds);

}  // namespace vidorel::services
