/*
 * Writes and reads the small text files that record a title folder's id, mode and unfinished
 * state. Writes go through the atomic file helper; reads share read_marker(), which treats a
 * missing, unreadable or non-UTF-8 file alike as no marker. The folder search uses that reader
 * too, so white space around a stored id does not hide its folder.
 */
#include "folders/markers.h"

#include <system_error>

#include "common/atomic_file.h"
#include "common/log.h"
#include "common/text.h"
#include "folders/folder_naming.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

// A marker's text; nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_marker(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::string bytes;
  if (!common::read_file(file, bytes) || !common::is_valid_utf8(bytes)) return std::nullopt;
  return common::strip_white_space(bytes);
}

}  // namespace

bool write_folder_markers(const fs::path& folder, std::string_view imdb_id, std::string_view mode,
                          std::string* error) {
  // The id goes first; when the mode then fails, the id marker stays in the folder.
  for (const auto& [name, text] : {std::pair{IMDB_ID_MARKER, imdb_id}, std::pair{MODE_MARKER, mode}}) {
    std::string reason;
    if (!common::write_file_atomically(folder / std::string(name), text, &reason)) {
      if (error) *error = reason;
      return false;
    }
  }
  return true;
}

std::optional<std::string> read_mode_from_folder(const fs::path& folder_path) {
  return read_marker(folder_path / std::string(MODE_MARKER));
}

std::optional<fs::path> find_existing_folder_by_imdb(const fs::path& base_dir, std::string_view imdb_code) {
  std::error_code ec;
  if (base_dir.empty() || imdb_code.empty() || !fs::is_directory(base_dir, ec)) return std::nullopt;
  fs::directory_iterator entry(base_dir, ec);
  const fs::directory_iterator end;
  for (; !ec && entry != end; entry.increment(ec)) {
    // An entry's own error only skips that entry, while an error in ec ends the listing.
    std::error_code entry_ec;
    if (!entry->is_directory(entry_ec)) continue;
    const auto marker = read_marker(entry->path() / std::string(IMDB_ID_MARKER));
    if (marker && *marker == imdb_code) return entry->path();
  }
  if (ec) common::log_debug("cannot list " + common::path_utf8(base_dir) + ": " + ec.message());
  return std::nullopt;
}

bool write_incomplete_marker(const fs::path& folder, std::string_view parts, std::string* error) {
  return common::write_file_atomically(folder / std::string(INCOMPLETE_MARKER), parts, error);
}

bool clear_incomplete_marker(const fs::path& folder, std::string* error) {
  std::error_code ec;
  // Removing a file that is not there sets no error, so clearing an unmarked folder succeeds.
  fs::remove(folder / std::string(INCOMPLETE_MARKER), ec);
  if (ec && error) *error = ec.message();
  return !ec;
}

std::optional<std::string> read_incomplete_marker(const fs::path& folder) {
  return read_marker(folder / std::string(INCOMPLETE_MARKER));
}

}  // namespace vidorel::folders
