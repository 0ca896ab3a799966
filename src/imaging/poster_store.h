#pragma once

#include <QImage>
#include <QSize>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/http_client.h"
#include "common/json_io.h"
#include "common/proxy_choice.h"
#include "common/sleeper.h"

namespace vidorel::imaging {

inline constexpr QSize MAX_IMAGE_SIZE{1920, 1080};
inline constexpr std::string_view CUSTOM_POSTER_PLACEHOLDER = "custom_poster_placeholder";

class ImageRoute;
class ImagePrefetch;

struct PosterExtras {
  std::vector<std::string> extra_posters;  // encoded images; the first is the composite's second poster
  std::optional<Json> info_dict;
  std::optional<std::string> summary;
  std::vector<std::string> extra_posters_urls;
  std::vector<std::string> trailer_urls;
  std::optional<std::string> title;  // names the trailer shortcut
  Json credits_data;                 // null when none
  bool use_farsi_title = true;
  // The batch run's route: with one, the poster is fetched along it
  // (fetch_image) and the proxy argument is not used.
  std::shared_ptr<ImageRoute> image_route;
  // The run's custom poster: while it names an existing file it is stored
  // instead of downloading poster_url.
  std::optional<std::filesystem::path> custom_poster;
  // Fetches begun early for this title: the first attempt's poster ("poster"
  // key) and the composite's strips are taken from it when it holds them.
  std::shared_ptr<ImagePrefetch> prefetch;
};

// Why the poster or the composite file could not be written, in the words
// of the failed write; empty when no write failed. A poster that could not be
// fetched or decoded is no write failure and leaves it empty.
struct PosterWriteReport {
  std::optional<std::string> poster_error;     // only when the poster file is missing
  std::optional<std::string> composite_error;  // even when the poster was written
  // Pictures of the composite's strips that never came after their attempts.
  std::vector<std::string> composite_missing;
};

// Stores poster_url (or the custom poster) decorated as filename in full_path,
// with the trailer shortcut and, when extras allow, the composite poster. True
// when the poster file was written; never throws. report (when given)
// receives the last write failures of the attempts; once the poster is
// stored, only the storing attempt's composite failure stays.
bool download_poster(const std::string& poster_url, const std::filesystem::path& full_path,
                     const std::string& filename, const common::ProxyChoice& proxy,
                     const PosterExtras& extras = {}, PosterWriteReport* report = nullptr);

// Reduced (aspect kept) into max_size when larger, and made opaque RGB with
// any alpha flattened onto white.
QImage optimize_image(const QImage& image, QSize max_size = MAX_IMAGE_SIZE);

// The trailer shortcut "<title> - تیزر.url" for the first address; nothing for
// an empty list. Throws on failure, for an address with control characters
// and for one that is not http:// or https://.
void save_trailer_urls(const std::vector<std::string>& trailer_urls, const std::filesystem::path& full_path,
                       const std::string& title);
std::string trailer_shortcut_text(std::string_view url);

// The poster's fetch as the first attempt makes it, for a prefetch.
common::HttpResponse fetch_poster(const std::string& poster_url, const common::ProxyChoice& proxy,
                                  const std::shared_ptr<ImageRoute>& route);

// The composite's file name for a poster file name.
std::string composite_file_name(const std::string& filename);

// Every picture of a folder gets this many attempts, with a pause of
// 2 s × the attempt's number before the next one.
inline constexpr int POSTER_ATTEMPTS = 3;
void pause_before_next_poster_attempt(int attempt);

// A picture fetched with the posters' attempts (fetch(n) makes attempt n)
// and decoded whole (decode_image); otherwise what the last attempt gave.
struct FetchedPicture {
  std::string bytes;
  std::optional<QImage> image;
  long status = 0;         // the last answer's status; 0 when no answer came
  std::string reason;      // why the last attempt gave no picture
  bool too_small = false;  // the last answer was min_bytes long or shorter
};
FetchedPicture fetch_picture_with_attempts(const std::function<common::HttpResponse(int attempt)>& fetch,
                                           std::size_t min_bytes = 0);

// Replaces the 2 s and 4 s pauses between attempts (tests record them);
// an empty function restores real sleeping.
void set_poster_retry_sleeper_for_testing(common::Sleeper sleep);

}  // namespace vidorel::imaging
