#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Names of the files and folders we write, and the one limit they all keep:
// most file systems refuse a name past 255 bytes, and a title from TMDB can
// be longer than that on its own.
namespace vidorel::common {

// The longest file or folder name most file systems take, in UTF-8 bytes.
inline constexpr std::size_t MAX_NAME_BYTES = 255;
// Files we replace whole are written first as ".<name>.<12 hex digits>.tmp"
// beside themselves (atomic_file.h), and that name must fit as well.
inline constexpr std::size_t TEMPORARY_NAME_EXTRA_BYTES = 18;
inline constexpr std::size_t MAX_REPLACED_FILE_NAME_BYTES = MAX_NAME_BYTES - TEMPORARY_NAME_EXTRA_BYTES;
// A download's extension up to this long survives the cut.
inline constexpr std::size_t MAX_EXTENSION_BYTES = 32;

// The end of the trailer shortcut's name.
inline constexpr std::string_view TRAILER_SHORTCUT_SUFFIX = " - تیزر.url";

// The text cut to at most max_bytes: only between characters, never inside
// a UTF-8 sequence or before a mark, joiner, variation selector or skin tone
// that belongs to the character before it, nor between the two halves of a
// flag. White space and zero-width (non-)joiners left at the end of the cut
// go too. A text that fits comes back unchanged.
std::string cut_to_bytes(std::string_view text, std::size_t max_bytes);

// head + tail in at most limit bytes: tail stays whole and head is cut
// (cut_to_bytes). When tail alone is too long, the whole is cut.
std::string within_name_limit(std::string_view head, std::string_view tail = {},
                              std::size_t limit = MAX_NAME_BYTES);

// A downloaded file's name within MAX_NAME_BYTES, its extension kept when
// that is at most MAX_EXTENSION_BYTES long.
std::string within_name_limit_keeping_extension(std::string_view name);

// The names of the files a title folder holds, each within
// MAX_REPLACED_FILE_NAME_BYTES: a long title is cut, the end stays whole.

// "title_en_<number>.jpg", sanitised.
std::string poster_file_name(std::string_view title_en, int number);

// "composite_<poster>", sanitised, with ".jpg" added unless the poster name
// ends in it (any letter case). The poster's "_<n>.jpg" (or its extension)
// is the end kept.
std::string composite_file_name(std::string_view poster_file_name);

// "title_fa - تیزر.url", sanitised.
std::string trailer_shortcut_name(std::string_view title_fa);

}  // namespace vidorel::common
