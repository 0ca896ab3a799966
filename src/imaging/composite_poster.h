#pragma once

#include <QImage>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json_io.h"
#include "common/proxy_choice.h"
#include "imaging/composite_text.h"

namespace vidorel::imaging {

inline constexpr int COMPOSITE_WIDTH = 2000;
inline constexpr int COMPOSITE_HEIGHT = 1500;
inline constexpr int COMPOSITE_FRAME = 12;  // final size 2024 × 1524
inline constexpr int MAX_THUMBNAILS = 5;
inline constexpr int MAX_CAST = 4;
// Image fetches of the strips that run at the same time.
inline constexpr int MAX_PARALLEL_FETCHES = 4;

struct CastPhoto {
  QImage photo;
  std::string name;
};

// Everything the picture is drawn from, already decoded.
struct CompositeInputs {
  QImage poster1;  // decorated first poster
  QImage poster2;  // undecorated second poster
  Json info_dict = Json::object();
  std::string summary;
  // One entry per thumbnail slot (at most five); nothing leaves a slot empty.
  std::vector<std::optional<QImage>> thumbnails;
  std::vector<CastPhoto> cast;  // the photos kept, in billing order
  std::optional<std::string> site_caption;
};

// Draws the 2024 × 1524 composite (no network, no files). Throws on failure.
QImage render_composite_poster(const CompositeInputs& inputs);

class ImagePrefetch;

// The slots for the first five addresses, fetched at most four at a time; the
// log lines come in slot order. An address whose fetch the prefetch holds is
// taken from it.
// Each picture gets the posters' attempts; one that never came is named in
// missing (when given).
std::vector<std::optional<QImage>> fetch_thumbnails(const std::vector<std::string>& urls,
                                                    const common::ProxyChoice& proxy,
                                                    ImagePrefetch* prefetch = nullptr,
                                                    std::vector<std::string>* missing = nullptr);
// Photos of the first four cast members that have a profile path.
std::vector<CastPhoto> fetch_cast_photos(const Json& credits_data, const common::ProxyChoice& proxy,
                                         ImagePrefetch* prefetch = nullptr,
                                         std::vector<std::string>* missing = nullptr);
// Begins in the prefetch the fetches the two functions above would make.
void prefetch_strips(ImagePrefetch& prefetch, const std::vector<std::string>& urls, const Json& credits_data,
                     const common::ProxyChoice& proxy);

// Thrown when a finished image file could not be written; what() is the
// write's own reason.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fetches the strips through the user's proxy, draws, and writes output_path as JPEG at IMAGE_QUALITY.
// Gives the finished image; throws when drawing fails, WriteError when
// writing does.
QImage create_composite_poster(const QImage& poster1_img, const QImage& poster2_img, const Json& info_dict,
                               const std::string& summary, const std::filesystem::path& output_path,
                               const std::vector<std::string>& extra_posters_urls = {},
                               const Json& credits_data = Json(), ImagePrefetch* prefetch = nullptr,
                               std::vector<std::string>* missing = nullptr);

}  // namespace vidorel::imaging
