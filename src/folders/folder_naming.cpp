#include "folders/folder_naming.h"

#include <QChar>
#include <cstdio>
#include <system_error>

#include "common/file_names.h"
#include "common/lru_cache.h"
#include "common/paths.h"
#include "common/text.h"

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

constexpr std::string_view TITLE_SEPARATOR = " - ";

// The Persian title goes into the name only when it is one: TMDB gives the
// English title, or one in another script, when it has no Persian one.
bool shows_persian_title(const metadata::TitleRecord& record) {
  const std::string title_fa = common::strip_white_space(record.title_fa());
  return !title_fa.empty() && title_fa != common::strip_white_space(record.title_en()) &&
         common::has_arabic_script_letter(title_fa);
}

// "title_en - title_fa" in room bytes besides the separator: a title shorter
// than half keeps all of it and leaves the rest to the other.
std::string titles_within(const std::string& title_en, const std::string& title_fa, std::size_t room) {
  std::size_t room_en = room / 2;
  if (title_en.size() + title_fa.size() <= room)
    room_en = title_en.size();
  else if (title_en.size() < room_en)
    room_en = title_en.size();
  else if (title_fa.size() < room - room_en)
    room_en = room - title_fa.size();
  const std::string en = common::cut_to_bytes(title_en, room_en);
  return en + std::string(TITLE_SEPARATOR) + common::cut_to_bytes(title_fa, room - en.size());
}

std::string no_numbered_name(std::string_view base_name) {
  return "پوشه‌ای با نام \"" + common::ltr_isolated(base_name) + "\" از قبل وجود دارد" +
         " و هیچ نام شماره‌داری برای آن در این مسیر جا نمی‌شود";
}

constexpr std::size_t MIN_ID_DIGITS = 7;
constexpr std::size_t MAX_ID_DIGITS = 10;

// The code point that ends just before at, or 0 at the start of the text.
char32_t code_point_before(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  std::size_t start = at - 1;
  for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80;
       ++back)
    --start;
  std::size_t pos = start;
  const char32_t c = common::next_code_point(text, pos);
  return pos == at ? c : 0xFFFD;
}

// "tt" with its run of digits at start when that is an id: not inside a
// word or number ("att99", "Scott2"), and 7 to 10 digits with none after.
// Digits typed in any script become ASCII here, so requests, markers, the
// index and the history all hold the one form TMDB knows.
std::optional<std::string> id_at(std::string_view text, std::size_t start) {
  if (QChar::isLetterOrNumber(code_point_before(text, start))) return std::nullopt;
  std::string id = "tt";
  for (std::size_t pos = start + 2; pos < text.size();) {
    const int digit = common::unicode_decimal_digit_value(common::next_code_point(text, pos));
    if (digit < 0) break;
    if (id.size() - 2 == MAX_ID_DIGITS) return std::nullopt;
    id += static_cast<char>('0' + digit);
  }
  if (id.size() - 2 < MIN_ID_DIGITS) return std::nullopt;
  return id;
}

bool after_title_segment(std::string_view text, std::size_t start) {
  constexpr std::string_view segment = "/title/";
  return start >= segment.size() &&
         common::ascii_lower(text.substr(start - segment.size(), segment.size())) == segment;
}

// A link's own id is the one in its /title/ segment; another id in the text
// around it (a list name, a reference) counts only when there is none.
std::optional<std::string> find_imdb_id(std::string_view text) {
  std::optional<std::string> first;
  for (std::size_t start = text.find("tt"); start != std::string_view::npos;
       start = text.find("tt", start + 1)) {
    auto id = id_at(text, start);
    if (!id) continue;
    if (after_title_segment(text, start)) return id;
    if (!first) first = std::move(id);
  }
  return first;
}

}  // namespace

std::optional<std::string> extract_imdb_id_from_url(std::string_view url) {
  static common::LruCache<std::optional<std::string>> memo(256);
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
  std::string tail = " (";
  tail += record.release_year();
  tail += ") ⭐";
  tail += record.rating_text();
  tail += " - [";
  tail += record.genres_joined();
  tail += "] - ";
  tail += get_dubsub_human(mode);
  tail = common::clean_name_text(tail);
  const std::string title_en = common::clean_name_text(record.title_en());
  if (!shows_persian_title(record)) return common::safe_file_name(common::within_name_limit(title_en, tail));
  const std::string title_fa = common::clean_name_text(record.title_fa());
  if (tail.size() + TITLE_SEPARATOR.size() > common::MAX_NAME_BYTES)
    return common::safe_file_name(
        common::within_name_limit(title_en + std::string(TITLE_SEPARATOR) + title_fa, tail));
  return common::safe_file_name(
      titles_within(title_en, title_fa, common::MAX_NAME_BYTES - tail.size() - TITLE_SEPARATOR.size()) +
      tail);
}

std::optional<std::string> get_custom_folder_name(std::string_view custom_name) {
  const std::string stripped = common::strip_white_space(custom_name);
  if (stripped.empty()) return std::nullopt;
  return common::safe_file_name(common::within_name_limit(common::clean_name_text(stripped)));
}

std::string get_season_folder_name(std::string_view title_en, std::string_view mode, int season_number) {
  const std::string_view label = mode == "dub" ? "Dub" : mode == "sub" ? "Sub" : "";
  char number[16];
  std::snprintf(number, sizeof number, "%02d", season_number);
  std::string tail = " ";
  tail += label;
  tail += " S";
  tail += number;
  return common::safe_file_name(common::within_name_limit(common::clean_name_text(title_en), tail));
}

std::string get_numbered_folder_name(std::string_view base_name, int number) {
  return common::safe_file_name(
      common::within_name_limit(common::clean_name_text(base_name), " (" + std::to_string(number) + ")"));
}

FolderPathResult get_unique_folder_path(const fs::path& parent_dir, std::string_view base_name) {
  if (auto refusal = refused_folder_name(base_name)) return {{}, *refusal};
  const fs::path first = parent_dir / common::utf8_path(common::within_name_limit(base_name));
  const auto first_taken = name_taken(first);
  if (!first_taken || !*first_taken) return {first, {}};
  for (int k = 2; k < MAX_NUMBERED_NAMES; ++k) {
    const fs::path candidate = parent_dir / common::utf8_path(get_numbered_folder_name(base_name, k));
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
