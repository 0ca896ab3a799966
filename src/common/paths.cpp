#include "common/paths.h"

#include "common/lru_cache.h"
#include "common/text.h"

namespace vidorel::common {
namespace {

constexpr std::string_view FORBIDDEN_CHARACTERS = "<>:\"/\\|?*";

bool forbidden_in_name(char c) {
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and count as control
  // characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || FORBIDDEN_CHARACTERS.find(c) != std::string_view::npos;
}

std::string remove_forbidden(std::string_view name) {
  std::string clean;
  clean.reserve(name.size());
  for (char c : name) {
    if (!forbidden_in_name(c)) clean += c;
  }
  return clean;
}

}  // namespace

std::filesystem::path utf8_path(std::string_view text) {
  // char8_t makes the path constructor read UTF-8; plain char would mean the system's own
  // encoding.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string sanitize_filename(std::string_view name) {
  // Folder names are made again and again from the same titles.
  static LruCache<std::string> memo(512);
  return memo.get(name, remove_forbidden);
}

}  // namespace vidorel::common
