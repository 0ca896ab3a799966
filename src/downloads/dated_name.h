#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

// Names for downloads that nothing names: neither the link nor the answer.
namespace vidorel::downloads {

// "download_" and the local date and time of when: download_20240131_235959.
std::string dated_download_name(std::time_t when = std::time(nullptr));

// A claim older than this is forgotten: its second is long over, so no new
// dated name can meet it.
inline constexpr std::chrono::minutes DATED_CLAIM_AGE{1};

// dated_download_name(when) for a new file in folder, or that name with
// "_2", "_3" ... after it when it is taken: a file of the name is in the
// folder, or another download, in this process or another, claimed it for
// that folder within DATED_CLAIM_AGE. A claim is a token file created
// exclusively in the app data folder, so two downloads in one second never
// share a name even while their files are still to come (Internet Download
// Manager writes its file only when done). Without the app data folder only
// the folder's own files count.
std::string claim_dated_name(const std::filesystem::path& folder, std::time_t when = std::time(nullptr));

}  // namespace vidorel::downloads
