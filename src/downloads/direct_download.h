#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/http_client.h"

namespace vidorel::downloads {

inline constexpr std::uint64_t DOWNLOAD_PIECE_BYTES = 65536;
inline constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{30};

// How far the body has come, for a progress display.
struct DownloadProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;      // 0 when the server gave no size
  double bytes_per_second = 0;  // over the last few seconds
};

// The log line of a download the user stopped; no box follows it.
inline constexpr std::string_view CANCELLED_LINE = "⛔ دانلود لغو شد";

// How a download speaks to the user: log panel lines and message boxes. Any
// member may be left empty.
struct DownloadReporter {
  std::function<void(const std::string& line)> log;
  std::function<void(const std::string& title, const std::string& text)> info;
  std::function<void(const std::string& title, const std::string& text)> error;
  // After each 64 KiB piece when the size is known, with the share line
  // ("دانلود داخلی: 12.5%"); return false to stop the download as by cancel.
  // When unset the share line goes to log.
  std::function<bool(std::uint64_t received, std::uint64_t total, const std::string& line)> progress;
  // Once the input checks have passed, with the name the link alone gives
  // (the server may name the file otherwise).
  std::function<void(const std::string& file_name)> started;
  // Often while the body arrives, on the downloading thread, and once more
  // with the whole size when the file is complete.
  std::function<void(const DownloadProgress& progress)> transfer;
  // Once requested, the transfer stops within about a second: no file is
  // left, the log gets CANCELLED_LINE and no box is shown.
  std::stop_token cancel;
};

// What happened; the user has already been told through the reporter.
struct DownloadOutcome {
  bool ok = false;
  bool cancelled = false;
  std::filesystem::path file;  // the file written (internal) or asked for (IDM)
  std::string error;           // the error text shown, empty when ok or cancelled
};

// Where the buttons download to: the last title folder of this program run
// when there is one, else the save path text trimmed of surrounding blanks.
std::filesystem::path download_target_folder(const std::optional<std::filesystem::path>& last_movie_folder,
                                             const std::string& save_path_text);

// The file name for a link: its last path segment percent-decoded when that
// holds a dot; else the response's Content-Disposition (filename*=UTF-8''…,
// then filename=, both in any letter case); else "download_YYYYMMDD_HHMMSS".
// Always a plain name made safe by common::safe_file_name that stays inside
// the folder (never empty, "." or ".."), and within common::MAX_NAME_BYTES,
// its extension kept.
std::string _guess_filename_from_url(const std::string& link, const common::HttpResponse* response = nullptr);

// The files a title folder keeps of its own (folders/markers.h,
// imaging/folder_icon.h, the shell's files), in lower case; a download never
// takes one of these names. A test keeps the list in step with those headers.
inline constexpr std::string_view TITLE_FOLDER_FILES[] = {
    ".imdb_id", ".mode", ".hidden", ".directory", "desktop.ini", "foldericon.ico", "foldericon.jpg"};

// Whether name (case-insensitive) is one of TITLE_FOLDER_FILES or, in a
// folder with an ".imdb_id" marker, has the form of its poster
// ("…_<n>.jpg"), composite ("composite_….jpg") or trailer shortcut
// ("… - تیزر.url"), as common/file_names.h names them.
bool is_title_folder_file(const std::filesystem::path& folder, const std::string& name);

// The name a download into folder takes: the one the link or the answer
// gives (_guess_filename_from_url), so the same link again replaces its file;
// else, and in place of a title folder's own file, a dated name claimed for
// this download alone (claim_dated_name), so two downloads in one second
// never share one.
std::string download_file_name(const std::string& link, const std::filesystem::path& folder,
                               const common::HttpResponse* response = nullptr);

// The link as it may go on the wire: in the path, query and fragment every
// byte a URL may not hold (blank, control, non-ASCII, < > " \ ^ ` { | } and a
// "%" not starting %XX) is percent-encoded; existing %XX escapes stay.
std::string url_for_request(const std::string& link);

// Removes the temporary files of interrupted downloads in folder: only the
// download's own temporary names, written to STALE_TEMPORARY_AGE ago or
// earlier and not locked by a download still writing. How many went.
inline constexpr std::chrono::minutes STALE_TEMPORARY_AGE{1};
int remove_stale_temporaries(
    const std::filesystem::path& folder,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// The two input checks of both ways (an empty link, a destination that is
// not a folder): false after the error box has been shown.
bool check_download_input(const std::string& link, const std::filesystem::path& destination,
                          const DownloadReporter& reporter, DownloadOutcome& outcome);

// Fetches the link into the folder under download_file_name, replacing a file
// of that name, after remove_stale_temporaries. The body is streamed to a
// temporary name beside it and renamed only when complete, so a failed or
// cancelled download leaves no file behind.
DownloadOutcome download_file_internal(const std::string& link, const std::filesystem::path& destination,
                                       const DownloadReporter& reporter);

}  // namespace vidorel::downloads
