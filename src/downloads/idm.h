#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "downloads/direct_download.h"

namespace vidorel::downloads {

// The two install locations checked before the search path (Windows only;
// none elsewhere, where only the search path counts).
std::vector<std::filesystem::path> idm_install_candidates();

// Internet Download Manager: the first install location that exists, else
// "IDMan.exe" on the search path.
std::optional<std::filesystem::path> find_idm();

// The hand-off arguments, each one argument: /d link /p folder /f name /n /q.
std::vector<std::string> idm_arguments(const std::string& link, const std::filesystem::path& folder,
                                       const std::string& file_name);

// Hands the link to Internet Download Manager and returns once it is started
// (no shell, no waiting).
DownloadOutcome download_with_idm(const std::string& link, const std::filesystem::path& destination,
                                  const DownloadReporter& reporter);

}  // namespace vidorel::downloads
