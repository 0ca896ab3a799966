#pragma once

// Font files are read once per process and shared; the faces drawn from them
// are kept per thread, since FreeType faces are not shared between threads.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "imaging/persian_text.h"

namespace vidorel::imaging {

// The bytes of a font file, read again only when the file changes; nothing
// when it cannot be read. Thread-safe; the bytes are never changed.
std::shared_ptr<const std::vector<std::uint8_t>> font_file_bytes(const std::filesystem::path& file);

// Font::from_file(file, size_px) as this thread loaded it before, glyphs
// included, or loaded now and kept; an invalid font is not kept.
Font thread_font(const std::filesystem::path& file, int size_px);

}  // namespace vidorel::imaging
