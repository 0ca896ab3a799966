#include "imaging/font_cache.h"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace vidorel::imaging {
namespace {

// What tells one version of a font file from another without reading it.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
  std::error_code ec;
  FileStamp stamp;
  stamp.size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  stamp.written = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return stamp;
}

// FreeType opens only narrow names, so the file is read here, where a
// Windows path keeps its Persian characters.
std::shared_ptr<const std::vector<std::uint8_t>> read_font_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  if (size <= 0) return nullptr;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
  return bytes;
}

}  // namespace

// Every drawing asks for the same few files: each is read once per process
// (again when it changes on disk) and its bytes shared, read-only, by the
// faces of every thread.
std::shared_ptr<const std::vector<std::uint8_t>> font_file_bytes(const std::filesystem::path& file) {
  struct Kept {
    FileStamp stamp;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  };
  static std::mutex mutex;
  static std::map<std::filesystem::path, Kept> kept;
  const auto stamp = stamp_of(file);
  if (!stamp) return read_font_file(file);
  {
    std::lock_guard lock(mutex);
    if (auto it = kept.find(file); it != kept.end() && it->second.stamp == *stamp) return it->second.bytes;
  }
  auto bytes = read_font_file(file);
  if (bytes) {
    std::lock_guard lock(mutex);
    kept[file] = {*stamp, bytes};
  }
  return bytes;
}

// The fonts this thread has loaded, glyphs and all: FreeType faces are not
// shared between threads, so each thread keeps its own.
Font thread_font(const std::filesystem::path& file, int size_px) {
  struct Kept {
    std::optional<FileStamp> stamp;
    Font font;
  };
  // Sizes tried while fitting stay well under this; past it the cache starts over.
  constexpr size_t MOST_KEPT = 128;
  thread_local std::map<std::pair<std::filesystem::path, int>, Kept> kept;
  const auto stamp = stamp_of(file);
  const auto key = std::pair(file, size_px);
  if (auto it = kept.find(key); it != kept.end() && stamp && it->second.stamp == stamp)
    return it->second.font;
  Font font = Font::from_file(file, size_px);
  if (!font.valid()) return font;
  if (kept.size() >= MOST_KEPT) kept.clear();
  kept[key] = {stamp, font};
  return font;
}

}  // namespace vidorel::imaging
