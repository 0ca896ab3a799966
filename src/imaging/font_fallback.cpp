/*
 * Finds a font file and face index that can draw a given character. fallback_face keeps the
 * answers behind a lock and hands new characters to look_up, which has one form per platform: on
 * Windows it walks a fixed list of files through first_face_with, elsewhere it asks fontconfig and
 * checks the candidates with usable. first_face_with reads character maps with a FreeType library
 * of its own and keeps them, so later characters are answered from memory.
 */
#include "imaging/font_fallback.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#if !defined(_WIN32)
#include <fontconfig/fontconfig.h>
#endif

namespace vidorel::imaging {
namespace {

// The characters of one face as sorted, closed ranges.
struct Coverage {
  int index = 0;
  std::vector<std::pair<char32_t, char32_t>> ranges;

  bool has(char32_t c) const {
    // upper_bound gives the first range that starts after c, so the range before it is the one
    // that can hold c. With 41–5A and 61–7A, 5B steps back to 41–5A and fails because it lies past
    // 5A. This needs the ranges sorted and apart.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t v, const auto& range) { return v < range.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
  }
};

std::vector<Coverage> read_coverage(FT_Library library, const std::filesystem::path& file) {
  std::vector<Coverage> faces;
  const std::string name = file.string();
  FT_Face face = nullptr;
  // Index -1 asks FreeType just for the number of faces in the file; each face is then opened by
  // its own number.
  if (FT_New_Face(library, name.c_str(), -1, &face) != 0) return faces;
  const FT_Long count = face->num_faces;
  FT_Done_Face(face);
  for (FT_Long i = 0; i < count; ++i) {
    if (FT_New_Face(library, name.c_str(), i, &face) != 0) continue;
    Coverage coverage;
    // Faces that fail to open are skipped, so the place in the list can differ from the face's
    // number in the file.
    coverage.index = static_cast<int>(i);
    // A bitmap-only face, or one without a Unicode map, is kept with no ranges and so matches
    // nothing.
    if (FT_IS_SCALABLE(face) && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt gi = 0;
      // FreeType walks the map in ascending order and sets gi to 0 at the end. That order keeps
      // the ranges sorted and lets neighbours merge: 41, 42, 44 become 41–42 and 44–44.
      for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi)) {
        const auto u = static_cast<char32_t>(c);
        if (!coverage.ranges.empty() && coverage.ranges.back().second + 1 == u)
          coverage.ranges.back().second = u;
        else
          coverage.ranges.emplace_back(u, u);
      }
    }
    FT_Done_Face(face);
    faces.push_back(std::move(coverage));
  }
  return faces;
}

#if defined(_WIN32)

// Bold faces first; the regular ones where a system lacks the bold.
std::vector<std::filesystem::path> system_fallback_files() {
  const char* windir = std::getenv("WINDIR");
  const std::filesystem::path fonts =
      std::filesystem::path(windir && *windir ? windir : "C:\\Windows") / "Fonts";
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const char* name : {"segoeuib.ttf", "arialbd.ttf",  "tahomabd.ttf", "YuGothB.ttc",  "meiryob.ttc",
                           "msyhbd.ttc",   "malgunbd.ttf", "nirmalab.ttf", "LeelaUIb.ttf", "ebrimabd.ttf",
                           "seguisym.ttf", "seguihis.ttf", "segoeui.ttf",  "arial.ttf",    "YuGothM.ttc",
                           "meiryo.ttc",   "msyh.ttc",     "malgun.ttf",   "simsun.ttc",   "mingliub.ttc"}) {
    if (std::filesystem::is_regular_file(fonts / name, ec)) files.push_back(fonts / name);
  }
  return files;
}

std::optional<FontFace> look_up(char32_t c) {
  static const std::vector<std::filesystem::path> files = system_fallback_files();
  return first_face_with(c, files);
}

#else

FcConfig* font_config() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

// A scalable face without colour bitmaps that really has c.
std::optional<FontFace> usable(FcPattern* font, char32_t c) {
  FcCharSet* charset = nullptr;
  FcBool scalable = FcFalse, colour = FcFalse;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, c))
    return std::nullopt;
  // A property the pattern does not state is let through; an explicit "not scalable" or "colour"
  // rejects the font.
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return std::nullopt;
  if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) return std::nullopt;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  // The strings belong to the pattern, so the path is copied here before look_up destroys it.
  return FontFace{std::filesystem::path(reinterpret_cast<const char*>(file)), index};
}

std::optional<FontFace> look_up(char32_t c) {
  FcConfig* config = font_config();
  if (!config) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  // The pattern holds its own reference to the set, so this one can go.
  FcCharSetDestroy(wanted);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Matching and sorting both expect a pattern already completed by the configuration's rules and
  // the defaults.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  std::optional<FontFace> found;
  // The best match nearly always has the character; the sorted list is the
  // slower way through every font for when it does not.
  FcResult result = FcResultNoMatch;
  if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
    found = usable(best, c);
    FcPatternDestroy(best);
  }
  if (!found) {
    if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < sorted->nfont && !found; ++i) found = usable(sorted->fonts[i], c);
      FcFontSetDestroy(sorted);
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

#endif

}  // namespace

std::optional<FontFace> fallback_face(char32_t c) {
  static std::mutex mutex;
  static std::unordered_map<char32_t, std::optional<FontFace>> found;
  std::lock_guard lock(mutex);
  auto it = found.find(c);
  // The lock is held during the search, so threads asking for the same character share one search.
  // An empty answer is kept too and not looked for again.
  if (it == found.end()) it = found.emplace(c, look_up(c)).first;
  return it->second;
}

std::optional<FontFace> first_face_with(char32_t c, const std::vector<std::filesystem::path>& files) {
  static std::map<std::filesystem::path, std::vector<Coverage>> coverage;
  static FT_Library library = nullptr;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  for (const auto& file : files) {
    auto it = coverage.find(file);
    if (it == coverage.end()) {
      if (!library && FT_Init_FreeType(&library) != 0) library = nullptr;
      // A file that gives no faces is stored with an empty list, so it is not opened again for the
      // next character.
      it = coverage.emplace(file, library ? read_coverage(library, file) : std::vector<Coverage>()).first;
    }
    for (const Coverage& face : it->second)
      if (face.has(c)) return FontFace{file, face.index};
  }
  return std::nullopt;
}

}  // namespace vidorel::imaging
