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

// Text from outside (a title, a genre, a server's file name) made fit to be
// part of a name: sanitize_filename's nine characters and controls go, and
// so do the C1 controls (U+0080 to U+009F) and the direction marks (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which make a name
// show other than it is ("photo\u202Egpj.exe" reads "photoexe.jpg"). The
// joiners U+200C and U+200D stay: Persian words need them.
std::string clean_name_text(std::string_view text);

// A whole file or folder name made safe on every system: clean_name_text,
// trailing dots and blanks removed (Windows drops them, so "name. " and
// "name" would be one file there), and a Windows device name before the
// first dot (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, also with the
// digits ¹ ² ³, in any letter case) followed by "_": "aux.txt" gives
// "aux_.txt", "Con" gives "Con_". Cut to max_bytes only when that "_" made it
// longer. Every name we write goes through here last; an ordinary name comes
// back unchanged.
std::string safe_file_name(std::string_view name, std::size_t max_bytes = MAX_NAME_BYTES);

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

// "title_en_<number>.jpg", made safe (safe_file_name).
std::string poster_file_name(std::string_view title_en, int number);

// "composite_<poster>", made safe, with ".jpg" added unless the poster name
// ends in it (any letter case). The poster's "_<n>.jpg" (or its extension)
// is the end kept.
std::string composite_file_name(std::string_view poster_file_name);

// "title_fa - تیزر.url", made safe.
std::string trailer_shortcut_name(std::string_view title_fa);

}  // namespace vidorel::common
