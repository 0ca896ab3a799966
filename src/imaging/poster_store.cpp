/*
 * Gets a poster onto disk, either from a custom image file or by downloading it in a bounded
 * series of attempts, decorates it and, for downloads with enough extras, builds a composite
 * picture beside it. download_poster drives this: the custom branch runs first and may settle the
 * result, otherwise each attempt passes through download_attempt and store_downloaded. Failures
 * travel as exceptions or false returns and end as log lines; the error fields of
 * PosterWriteReport are filled only when the failure was a WriteError. The pause between attempts
 * is process-wide state shared with fetch_picture_with_attempts, which fetches and decodes but
 * stores nothing.
 */
#include "imaging/poster_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "imaging/composite_poster.h"
#include "imaging/custom_poster_check.h"
#include "imaging/decorations.h"
#include "imaging/image_fetch.h"
#include "imaging/image_prefetch.h"
#include "imaging/raster.h"

namespace vidorel::imaging {
namespace {

// One sleeper for the whole process, created at first use, so replacing it changes the pause for
// every caller of pause_before_next_poster_attempt.
common::ReplaceableSleep& retry_sleep() {
  static common::ReplaceableSleep sleep;
  return sleep;
}

constexpr int ATTEMPTS = POSTER_ATTEMPTS;
// Handed to each fetch anew, so a full series of attempts can last several times this, plus the
// pauses.
constexpr std::chrono::seconds POSTER_TIMEOUT{15};

// A name from outside data must stay a plain name inside the folder.
std::filesystem::path child(const std::filesystem::path& folder, const std::string& name) {
  // Both separators are refused on every platform: "a/b" and "a\b" throw, "a..b" passes. The
  // exception is not a WriteError, so it leaves no reason in the report.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    throw std::invalid_argument("unusable file name \"" + name + "\"");
  return folder / common::utf8_path(name);
}

const char* python_bool(bool value) { return value ? "True" : "False"; }

bool web_address(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    return url.size() > scheme.size() && common::ascii_lower(url.substr(0, scheme.size())) == scheme;
  };
  return starts("http://") || starts("https://");
}

// Turns the error text of a failed write into a WriteError, the type write_reason looks for.
void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::string error;
  if (!common::write_file_atomically(file, bytes, &error)) throw WriteError(error);
}

// A folder that already exists is no error, so this can run before each write.
void make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw WriteError(ec.message());
}

// The write's reason when the failure was a write; nothing for the rest.
std::optional<std::string> write_reason(const std::exception& e) {
  // The dynamic type decides, so handlers must catch by reference. A decoding or encoding failure
  // gives nullopt, and the caller still reports it through its log line.
  if (dynamic_cast<const WriteError*>(&e)) return std::string(e.what());
  return std::nullopt;
}

// Shared by both branches; the neon border is added only to downloaded posters, in
// store_downloaded.
QImage decoration_of(const QImage& image) {
  return add_logo_and_text(image, logo_file(), publisher_caption(), "top-right", QSize(60, 60));
}

bool has_text(const std::optional<std::string>& text) { return text && !text->empty(); }

// JSON null and an empty value count as absent, like an unset optional.
bool has_info(const std::optional<Json>& info) { return info && !info->is_null() && !info->empty(); }

void build_composite(const QImage& decorated, const std::filesystem::path& full_path,
                     const std::string& filename, const PosterExtras& extras, PosterWriteReport& report) {
  // These three flags also guard the front() call and the two dereferences further down.
  const bool second = !extras.extra_posters.empty(), info = has_info(extras.info_dict),
             summary = has_text(extras.summary);
  // A missing ingredient is not a failure: composite_error stays unset and the poster is stored as
  // usual.
  if (!(second && info && summary)) {
    common::log_info("شرایط ساخت پوستر ترکیبی فراهم نیست:");
    common::log_info(std::string("پوستر دوم: ") + python_bool(second) + ", info_dict: " + python_bool(info) +
                     ", summary: " + python_bool(summary));
    return;
  }
  common::log_info("در حال ساخت پوستر ترکیبی...");
  common::log_info(std::string("اطلاعات موجود: پوستر دوم: ") + python_bool(second) +
                   ", info_dict: " + python_bool(info) + ", summary: " + python_bool(summary));
  try {
    std::string error;
    // Only the first extra poster is decoded here; the address list is passed on whole.
    auto poster2 = decode_image(extras.extra_posters.front(), &error);
    if (!poster2) {
      const std::string reason = error.empty() ? "not an image" : error;
      common::log_error("خطا در بارگذاری پوستر دوم: " + reason);
      throw std::runtime_error(reason);
    }
    common::log_info("پوستر دوم با موفقیت بارگذاری شد");
    const auto path = child(full_path, composite_file_name(filename));
    common::log_info("مسیر ذخیره پوستر ترکیبی: " + common::path_utf8(path));
    // Needed here because store_downloaded makes the folder only after this function returns.
    make_folder(full_path);
    try {
      create_composite_poster(decorated, *poster2, *extras.info_dict, *extras.summary, path,
                              extras.extra_posters_urls, extras.credits_data, extras.prefetch.get(),
                              &report.composite_missing);
      common::log_info("پوستر ترکیبی با موفقیت ساخته شد");
    } catch (const std::exception& e) {
      common::log_error(std::string("خطا در ساخت پوستر ترکیبی: ") + e.what());
      std::error_code ec;
      // Only a file of exactly zero bytes is removed, so a composite with content stays. When
      // file_size fails it returns the largest value, not 0, and nothing is deleted. The
      // error_code overloads keep this cleanup from throwing over the original exception.
      if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0)
        std::filesystem::remove(path, ec);
      // A bare throw keeps the dynamic type, which write_reason needs in the outer handler.
      throw;
    }
  } catch (const std::exception& e) {
    // The exception ends here, so a failed composite does not stop the poster itself from being
    // stored.
    report.composite_error = write_reason(e);
    common::log_error(std::string("خطا در فرآیند ساخت پوستر ترکیبی: ") + e.what());
  }
}

// The custom branch; nothing when it could not prepare the image, so the
// caller goes on downloading.
std::optional<bool> store_custom_poster(const std::filesystem::path& source,
                                        const std::filesystem::path& full_path, const std::string& filename,
                                        const PosterExtras& extras, PosterWriteReport& report) {
  common::log_info("استفاده از پوستر کاستوم: " + common::path_utf8(source));
  QImage decorated;
  // Preparing and storing have separate try blocks because they end differently: a failure here
  // gives nullopt and the download goes ahead, a failure in the second gives false, which
  // download_poster returns without downloading.
  try {
    std::string error;
    auto image = load_image(source, &error, CUSTOM_POSTER_MAX_PIXELS);
    if (!image) throw std::runtime_error(error);
    // Shrinking comes first, so the logo and caption are drawn at the final scale and not shrunk
    // with the picture.
    decorated = decoration_of(optimize_image(*image));
    if (!extras.trailer_urls.empty() && has_text(extras.title))
      save_trailer_urls(extras.trailer_urls, full_path, *extras.title);
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در پردازش پوستر کاستوم: ") + e.what());
    return std::nullopt;
  }
  try {
    make_folder(full_path);
    const QByteArray encoded = encode_jpeg(decorated);
    // Checked before writing, so a failed encoding does not replace a stored poster with an empty
    // file.
    if (encoded.isEmpty()) throw std::runtime_error("the image could not be encoded");
    write_bytes(child(full_path, filename), std::string_view(encoded.constData(), encoded.size()));
    common::log_info("پوستر کاستوم با موفقیت ذخیره شد: " + filename);
    return true;
  } catch (const std::exception& e) {
    report.poster_error = write_reason(e);
    common::log_error("خطا در ذخیره پوستر کاستوم " + filename + ": " + e.what());
    return false;
  }
}

// Decorates and stores one downloaded body; false when the attempt failed.
bool store_downloaded(const std::string& body, const std::filesystem::path& full_path,
                      const std::string& filename, const PosterExtras& extras, PosterWriteReport& report) {
  // Outside the try blocks, so an unusable name throws through to the attempt loop in
  // download_poster; both blocks below use the result.
  const auto target = child(full_path, filename);
  try {
    std::string error;
    auto image = decode_image(body, &error);
    // A body that does not decode whole is no poster: the next attempt or
    // candidate is tried, and nothing is stored or counted.
    if (!image) {
      common::log_error("خطا در پردازش تصویر " + filename + ": " +
                        (error.empty() ? "cannot decode the image" : error));
      return false;
    }
    const QImage decorated = add_neon_border(decoration_of(*image));
    if (!extras.trailer_urls.empty() && has_text(extras.title))
      save_trailer_urls(extras.trailer_urls, full_path, *extras.title);
    build_composite(decorated, full_path, filename, extras, report);
    // build_composite may have returned before making the folder.
    make_folder(full_path);
    if (save_jpeg(decorated, target, &error)) {
      common::log_info("پوستر با موفقیت دانلود شد: " + filename);
      return true;
    }
    // save_jpeg reports failure by its return value; the body is then written as downloaded,
    // without decoration. If that write throws, the block after the handler tries it once more,
    // and a failure there sets poster_error.
    common::log_error("خطا در ذخیره تصویر " + filename + ": " + error);
    write_bytes(target, body);
    common::log_info("پوستر با روش جایگزین ذخیره شد: " + filename);
    return true;
  } catch (const std::exception& e) {
    common::log_error("خطا در پردازش تصویر " + filename + ": " + e.what());
  }
  // Reached only after an exception above: the downloaded bytes are stored as they came.
  try {
    make_folder(full_path);
    write_bytes(target, body);
    common::log_info("پوستر با روش جایگزین ذخیره شد: " + filename);
    return true;
  } catch (const std::exception& e) {
    report.poster_error = write_reason(e);
    common::log_error("خطا در ذخیره جایگزین تصویر " + filename + ": " + e.what());
    return false;
  }
}

bool download_attempt(int attempt, const std::string& poster_url, const std::filesystem::path& full_path,
                      const std::string& filename, const common::ProxyChoice& proxy,
                      const PosterExtras& extras, PosterWriteReport& report) {
  common::log_info("تلاش " + std::to_string(attempt) + " برای دانلود پوستر: " + poster_url);
  if (poster_url.rfind("https://", 0) != 0 && poster_url.rfind("http://", 0) != 0) {
    common::log_error("خطا در دانلود پوستر: not a web address: " + poster_url);
    return false;
  }
  std::optional<common::HttpResponse> early;
  // Only the first attempt may use a prefetched answer; later ones fetch anew, so a bad prefetched
  // body does not use up every attempt.
  if (attempt == 1 && extras.prefetch)
    early = extras.prefetch->take(ImagePrefetch::key("poster", poster_url));
  const auto response = early ? std::move(*early) : fetch_poster(poster_url, proxy, extras.image_route);
  if (!response.answered()) {
    if (response.error_kind == common::HttpErrorKind::timeout)
      common::log_warning("زمان دانلود پوستر به پایان رسید: " + poster_url);
    else
      common::log_error("خطا در دانلود پوستر: " + response.error);
    return false;
  }
  // Statuses below 400 are not judged here but by the size and content checks that follow.
  if (response.status >= 400) {
    common::log_error("خطا در دانلود پوستر: HTTP " + std::to_string(response.status) + " for " + poster_url);
    return false;
  }
  // The limit itself is refused: 1024 bytes fail, 1025 go on.
  if (response.body.size() <= 1024) {
    common::log_warning("هیچ داده‌ای برای پوستر دانلود نشد: " + poster_url);
    return false;
  }
  // An error page is not a poster: only bodies that begin like an image are kept.
  if (!looks_like_image(response.body)) {
    common::log_error("خطا در پردازش تصویر " + filename + ": the response is not an image (" +
                      (response.header("content-type").empty() ? std::string("no content type")
                                                               : response.header("content-type")) +
                      ")");
    return false;
  }
  return store_downloaded(response.body, full_path, filename, extras, report);
}

}  // namespace

common::HttpResponse fetch_poster(const std::string& poster_url, const common::ProxyChoice& proxy,
                                  const std::shared_ptr<ImageRoute>& route) {
  // With a route, proxy is not used here; it serves only the direct fetch.
  return route ? fetch_image(poster_url, POSTER_TIMEOUT, *route)
               : fetch_url(poster_url, POSTER_TIMEOUT, proxy);
}

void set_poster_retry_sleeper_for_testing(common::Sleeper sleep) { retry_sleep().replace(std::move(sleep)); }

// The wait grows with the attempt just failed: 2 s after attempt 1, 4 s after attempt 2.
void pause_before_next_poster_attempt(int attempt) { retry_sleep().sleep(std::chrono::seconds(2 * attempt)); }

FetchedPicture fetch_picture_with_attempts(const std::function<common::HttpResponse(int attempt)>& fetch,
                                           std::size_t min_bytes) {
  // After a total failure, status, too_small and reason describe the last attempt, while bytes and
  // image stay unset.
  FetchedPicture picture;
  for (int attempt = 1; attempt <= POSTER_ATTEMPTS; ++attempt) {
    auto response = fetch(attempt);
    // 0 means that no HTTP answer came at all.
    picture.status = response.answered() ? response.status : 0;
    // Reset on each attempt, or one short body would still mark a later failure of another kind.
    picture.too_small = false;
    if (!response.answered()) {
      picture.reason = response.error;
    } else if (response.status != 200) {
      // Stricter than download_attempt: anything but 200 fails, a 204 included.
      picture.reason = "HTTP " + std::to_string(response.status);
    } else if (response.body.size() <= min_bytes) {
      // With min_bytes 0 an empty body is still refused.
      picture.too_small = true;
      picture.reason = "the answer is too small to be a picture";
    } else if (auto image = decode_image(response.body, &picture.reason)) {
      picture.bytes = std::move(response.body);
      picture.image = std::move(image);
      // An earlier attempt may have left its reason here.
      picture.reason.clear();
      return picture;
    }
    if (attempt < POSTER_ATTEMPTS) pause_before_next_poster_attempt(attempt);
  }
  return picture;
}

std::string composite_file_name(const std::string& filename) { return common::composite_file_name(filename); }

// Windows shortcut format with CRLF line ends. The address goes in verbatim, so it has to be
// checked beforehand, as save_trailer_urls does.
std::string trailer_shortcut_text(std::string_view url) {
  return "[InternetShortcut]\r\nURL=" + std::string(url) + "\r\nIconFile=shell32.dll,13\r\nIconIndex=13\r\n";
}

void save_trailer_urls(const std::vector<std::string>& trailer_urls, const std::filesystem::path& full_path,
                       const std::string& title) {
  if (trailer_urls.empty()) return;
  // Only the first address is used. The unsigned cast in the check below matters where char is
  // signed: a UTF-8 byte such as 0xD8 would otherwise be negative, count as below 0x20 and be
  // refused.
  const std::string& url = trailer_urls.front();
  // A line break in the address would add lines of its own to the shortcut.
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    throw std::invalid_argument("trailer address holds control characters");
  // The shortcut opens whatever it names: only a web page may stand there.
  if (!web_address(url)) throw std::invalid_argument("trailer address is not an http(s) address");
  // Both checks throw before this point, so a refused address changes nothing on disk.
  make_folder(full_path);
  write_bytes(child(full_path, common::trailer_shortcut_name(title)), trailer_shortcut_text(url));
}

QImage optimize_image(const QImage& image, QSize max_size) {
  QImage current = image;
  try {
    // Caught below, so a null image comes back null with a log line and no exception reaches the
    // caller.
    if (current.isNull()) throw std::invalid_argument("empty image");
    if (current.width() > max_size.width() || current.height() > max_size.height()) {
      // The smaller ratio keeps the proportions: 3000×2000 into 1000×1000 takes 1/3, not 1/2, and
      // gives 1000×667. Smaller images are never enlarged.
      const double scale = std::min(static_cast<double>(max_size.width()) / current.width(),
                                    static_cast<double>(max_size.height()) / current.height());
      const int w = std::clamp(static_cast<int>(std::lround(current.width() * scale)), 1, max_size.width());
      // The lower bound matters for very flat images: 10000×3 scaled by 0.1 rounds to height 0 and
      // is raised to 1.
      const int h = std::clamp(static_cast<int>(std::lround(current.height() * scale)), 1, max_size.height());
      current = resize_lanczos(current, w, h);
    }
    if (!current.hasAlphaChannel()) return to_rgb(current);
    // JPEG has no alpha channel, so transparent parts are laid over white.
    QImage flat(current.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    paste_over(flat, current, {0, 0});
    return flat;
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در بهینه‌سازی تصویر: ") + e.what());
    // Whatever was reached is returned, possibly already resized but still with its alpha channel.
    return current;
  }
}

bool download_poster(const std::string& poster_url, const std::filesystem::path& full_path,
                     const std::string& filename, const common::ProxyChoice& proxy,
                     const PosterExtras& extras, PosterWriteReport* report) {
  // Collects the outcome over all attempts; finish merges each one in and copies the sum to the
  // caller's report, if there is one.
  PosterWriteReport written;
  // A later attempt that fails before writing keeps an earlier write's reason.
  const auto finish = [&](const PosterWriteReport& attempt, bool stored) {
    if (attempt.poster_error) written.poster_error = attempt.poster_error;
    // A stored attempt overwrites this even with nothing: if attempt 1 failed on both files and
    // attempt 2 stored both, no reason remains. An unstored attempt replaces it only when it has a
    // reason of its own.
    if (attempt.composite_error || stored) written.composite_error = attempt.composite_error;
    if (stored) written.composite_missing = attempt.composite_missing;
    if (stored) written.poster_error.reset();
    if (report) *report = written;
    return stored;
  };
  std::string name;
  try {
    name = common::sanitize_filename(filename);
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as no custom poster and
    // the download follows.
    if (const auto& custom = extras.custom_poster; custom && std::filesystem::is_regular_file(*custom, ec)) {
      PosterWriteReport attempt;
      // The condition tests whether there is a result, not its value: a stored false also ends the
      // function here.
      if (auto stored = store_custom_poster(*custom, full_path, name, extras, attempt))
        return finish(attempt, *stored);
    }
  } catch (const std::exception& e) {
    common::log_error(std::string("خطای غیرمنتظره در دانلود پوستر: ") + e.what());
  }
  for (int attempt = 1; attempt <= ATTEMPTS; ++attempt) {
    // Fresh for each attempt, so finish can tell this attempt's reasons from earlier ones.
    PosterWriteReport this_attempt;
    try {
      if (download_attempt(attempt, poster_url, full_path, name, proxy, extras, this_attempt))
        return finish(this_attempt, true);
    } catch (const std::exception& e) {
      common::log_error(std::string("خطای غیرمنتظره در دانلود پوستر: ") + e.what());
    }
    // Merged after each failure, so the caller's report is already complete when the loop runs
    // out.
    finish(this_attempt, false);
    if (attempt < ATTEMPTS) pause_before_next_poster_attempt(attempt);
  }
  common::log_error("دانلود پوستر پس از " + std::to_string(ATTEMPTS) + " تلاش ناموفق بود: " + poster_url);
  return false;
}

}  // namespace vidorel::imaging
