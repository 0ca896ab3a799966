#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "http_client.h"

namespace vidorel::downloads {

inline constexpr std::uint64_t DOWNLOAD_PIECE_BYTES = 65536;
inline constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{30};

// How a download speaks to the user: log panel lines and message boxes. Any
// member may be left empty.
struct DownloadReporter {
  std::function<void(const std::string& line)> log;
  std::function<void(const std::string& title, const std::string& text)> info;
  std::function<void(const std::string& title, const std::string& text)> error;
  // After each 64 KiB piece when the size is known, with the share line
  // ("دانلود داخلی: 12.5%"); return false to stop the download. When unset
  // the share line goes to log.
  std::function<bool(std::uint64_t received, std::uint64_t total, const std::string& line)> progress;
};

// What happened; the user has already been told through the reporter.
struct DownloadOutcome {
  bool ok = false;
  std::filesystem::path file;  // the file written (internal) or asked for (IDM)
  std::string error;           // the error text shown, empty when ok
};

// Where the buttons download to: the last title folder of this program run
// when there is one, else the save path text trimmed of surrounding blanks.
std::filesystem::path download_target_folder(const std::optional<std::filesystem::path>& last_movie_folder,
                                             const std::string& save_path_text);

// The file name for a link: its last path segment percent-decoded when that
// holds a dot; else the response's Content-Disposition (filename*=UTF-8''…,
// then filename=); else "download_YYYYMMDD_HHMMSS". Always a plain name that
// stays inside the folder (never empty, "." or "..").
std::string _guess_filename_from_url(const std::string& link, const common::HttpResponse* response = nullptr);

// The two input checks of both ways (an empty link, a destination that is
// not a folder): false after the error box has been shown.
bool check_download_input(const std::string& link, const std::filesystem::path& destination,
                          const DownloadReporter& reporter, DownloadOutcome& outcome);

// Fetches the link into the folder under its guessed name, replacing a file of
// that name. The body is streamed to a temporary name beside it and renamed
// only when complete, so a failed download leaves no file behind.
DownloadOutcome download_file_internal(const std::string& link, const std::filesystem::path& destination,
                                       const DownloadReporter& reporter);

// UTF-8 text of a path and back, the same on every system.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(const std::string& text);

}  // namespace vidorel::downloads
