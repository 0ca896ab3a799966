#include "folder_naming.h"

#include <cstdio>
#include <system_error>

#include "paths.h"
#include "text.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

constexpr int MAX_NUMBERED_NAMES = 100000;

// Whether something of that name exists; nothing when the system cannot say.
std::optional<bool> name_taken(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) return false;
  if (ec) return std::nullopt;
  return true;
}

std::string no_numbered_name(std::string_view base_name) {
  return "پوشه‌ای با نام \"" + common::ltr_isolated(base_name) + "\" از قبل وجود دارد" +
         " و هیچ نام شماره‌داری برای آن در این مسیر جا نمی‌شود";
}

// Digits typed in any script become ASCII here, so requests, markers, the
// index and the history all hold the one form TMDB knows.
std::optional<std::string> find_imdb_id(std::string_view text) {
  for (std::size_t start = text.find("tt"); start != std::string_view::npos;
       start = text.find("tt", start + 1)) {
    std::string id = "tt";
    for (std::size_t pos = start + 2; pos < text.size();) {
      const int digit = common::unicode_decimal_digit_value(common::next_code_point(text, pos));
      if (digit < 0) break;
      id += static_cast<char>('0' + digit);
    }
    if (id.size() > 2) return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> extract_imdb_id_from_url(std::string_view url) {
  static common::TextMemo<std::optional<std::string>> memo(256);
  return memo.get(url, find_imdb_id);
}

std::optional<std::string> refused_folder_name(std::string_view name) {
  // Windows drops trailing dots and blanks, so "...", ". ." and ". " all
  // resolve to the folder itself or its parent there.
  const bool only_dots_and_blanks = name.find_first_not_of(". ") == std::string_view::npos;
  const bool has_separator = name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
  if (only_dots_and_blanks || has_separator) {
    return "نام پوشه معتبر نیست: \"" + common::ltr_isolated(name) + "\"";
  }
  return std::nullopt;
}

std::string get_title_folder_name(const metadata::TitleRecord& record, std::string_view mode) {
  std::string name = record.title_en();
  name += " - ";
  name += record.title_fa();
  name += " (";
  name += record.release_year();
  name += ") ⭐";
  name += record.rating_text();
  name += " - [";
  name += record.genres_joined();
  name += "] - ";
  name += get_dubsub_human(mode);
  return common::sanitize_filename(name);
}

std::optional<std::string> get_custom_folder_name(std::string_view custom_name) {
  const std::string stripped = common::strip_white_space(custom_name);
  if (stripped.empty()) return std::nullopt;
  return common::sanitize_filename(stripped);
}

std::string get_season_folder_name(std::string_view title_en, std::string_view mode, int season_number) {
  const std::string_view label = mode == "dub" ? "Dub" : mode == "sub" ? "Sub" : "";
  char number[16];
  std::snprintf(number, sizeof number, "%02d", season_number);
  std::string name(title_en);
  name += " ";
  name += label;
  name += " S";
  name += number;
  return common::sanitize_filename(name);
}

FolderPathResult get_unique_folder_path(const fs::path& parent_dir, std::string_view base_name) {
  if (auto refusal = refused_folder_name(base_name)) return {{}, *refusal};
  const fs::path first = parent_dir / common::utf8_path(base_name);
  const auto first_taken = name_taken(first);
  if (!first_taken || !*first_taken) return {first, {}};
  for (int k = 2; k < MAX_NUMBERED_NAMES; ++k) {
    const std::string numbered =
        common::sanitize_filename(std::string(base_name) + " (" + std::to_string(k) + ")");
    const fs::path candidate = parent_dir / common::utf8_path(numbered);
    const auto taken = name_taken(candidate);
    // A numbered name the system cannot check (too long for it, say) is no
    // free name, and the base name is taken: never hand that one out again.
    if (!taken) return {{}, no_numbered_name(base_name)};
    if (!*taken) return {candidate, {}};
  }
  return {{}, "پوشهٔ آزادی برای \"" + common::ltr_isolated(base_name) + "\" پیدا نشد"};
}

std::string get_dubsub_human(std::optional<std::string_view> value) {
  return value && common::ascii_lower(*value) == "dub" ? "دوبله" : "زیرنویس";
}

}  // namespace vidorel::folders
