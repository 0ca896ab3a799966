#pragma once

// Characters the caption font lacks (Japanese, Hebrew, rarer Arabic letters)
// are drawn from a system font that has them. Finding that font is slow, so
// each character is looked up once per process and the answer kept.

#include <filesystem>
#include <optional>
#include <vector>

namespace vidorel::imaging {

// One face of a font file; a collection (.ttc) holds several.
struct FontFace {
  std::filesystem::path file;
  int index = 0;
  bool operator==(const FontFace&) const = default;
};

// The system font to draw c with, a bold one where the system has it;
// nothing when no installed font has c. Thread-safe, cached per process.
std::optional<FontFace> fallback_face(char32_t c);

// The first face among files that has c, the files tried in order (how the
// fall-back is found where there is no font configuration to ask). Each
// file's character map is read once per process.
std::optional<FontFace> first_face_with(char32_t c, const std::vector<std::filesystem::path>& files);

}  // namespace vidorel::imaging
