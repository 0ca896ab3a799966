/*
 * Fills one title's folder with its season folders, NFO files, posters, icon and shortcut, and
 * from the same step list can name the files a fill would write without writing them.
 * Filler::steps picks the steps and their order; run carries them out through take, while files
 * names their output through list, so a change to a step's output belongs in both. Steps pass
 * results on through members: the fact sheet and the second poster's bytes feed the first poster,
 * whose file name then feeds the icon and the media files. With look-ahead the image fetches begin
 * together in a shared prefetch, and each step takes its own answer by key. Failures are mostly
 * gathered in the result as missing parts and write failures, which Run::fill turns into counts
 * and the incomplete marker.
 */
#include "folders/folder_contents.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/resources.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "downloads/direct_download.h"
#include "downloads/idm.h"
#include "folders/folder_naming.h"
#include "folders/markers.h"
#include "folders/media_artwork.h"
#include "folders/nfo_writer.h"
#include "imaging/composite_poster.h"
#include "imaging/folder_icon.h"
#include "imaging/image_prefetch.h"
#include "imaging/poster_store.h"
#include "imaging/raster.h"
#include "settings/proxy_settings.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using metadata::TitleRecord;

// Handed to each single fetch, so a picture that needs several attempts can take several times as
// long.
constexpr std::chrono::seconds IMAGE_TIMEOUT{15};
// Further posters of the title tried when the first never came whole.
constexpr std::size_t MAX_FALLBACK_POSTERS = 2;

// An image of the folder, fetched along the run's route with the posters'
// attempts (the prefetch's answer first) and decoded whole; or why not.
struct Picture {
  // The file as it was fetched, still encoded: the second poster is passed on in this form, while
  // the season icons use the decoded image.
  std::string bytes;
  std::optional<QImage> image;
  // Filled in only when image is empty.
  metadata::LookupFailure failure;
};

// A failed fetch comes back as a Picture without an image and is logged here; callers must test
// image before they use it. The step word is part of the prefetch key, so it has to be the same
// one begin_image_fetches used ("season" or "second"), or the early answer is not found and the
// image is fetched anew.
Picture fetch_picture(const char* step, const std::string& url, imaging::ImageRoute& route,
                      imaging::ImagePrefetch& prefetch) {
  auto fetched = imaging::fetch_picture_with_attempts([&](int attempt) {
    // The early answer counts as the first attempt. Later attempts go to the network, since the
    // answer that failed to decode would fail again.
    auto early = attempt == 1 ? prefetch.take(imaging::ImagePrefetch::key(step, url)) : std::nullopt;
    return early ? std::move(*early) : imaging::fetch_image(url, IMAGE_TIMEOUT, route);
  });
  Picture picture{std::move(fetched.bytes), std::move(fetched.image), {}};
  if (picture.image) return picture;
  // Status 200 without an image means that an answer came but did not decode whole; with another
  // status the cause is read from the status itself.
  picture.failure = fetched.status == 200
                        ? metadata::failure_of(metadata::LookupCause::bad_answer, fetched.reason)
                        : metadata::classify_tmdb_failure(fetched.status, "", fetched.reason);
  common::log_warning("تصویر " + url + " پس از " + std::to_string(imaging::POSTER_ATTEMPTS) +
                      " تلاش دریافت نشد: " + metadata::failure_cause_phrase(picture.failure) + " (" +
                      fetched.reason + ")");
  return picture;
}

// A season count bounded by what a folder can hold.
std::int64_t season_folder_count(const TitleRecord& record) {
  // Films, a missing count, zero and negative counts all give 0, so the loops over seasons can run
  // from 1 to this number without a check of their own.
  const auto seasons = record.is_series() ? record.number_of_seasons() : std::nullopt;
  return seasons && *seasons > 0 ? std::min(*seasons, MAX_SEASON_FOLDERS) : 0;
}

// The system's own words (such as "No space left on device") from a failed
// write's text, which begins with the step and a temporary file's name that
// mean nothing to the user.
std::string system_reason(const std::string& write_error) {
  // Cuts after the last ": ", so "write a.tmp: No space left on device" becomes "No space left on
  // device". A text without that mark is returned whole.
  const auto colon = write_error.rfind(": ");
  return colon == std::string::npos ? write_error : write_error.substr(colon + 2);
}

// The composite's thumbnail strip: the posters after the first, five at most.
std::vector<std::string> strip_urls(const std::vector<std::string>& poster_urls) {
  // Both ends are clamped to the list's size, which keeps the iterators in range: no poster or one
  // gives an empty strip, four give indexes 1 to 3, and eight give indexes 1 to 5.
  return {poster_urls.begin() + std::min<size_t>(1, poster_urls.size()),
          poster_urls.begin() + std::min<size_t>(6, poster_urls.size())};
}

// Absent credits become a null Json, so callers can store the value without asking first.
Json credits_of(const TitleRecord& record) {
  return record.has("credits_data") ? record.doc["credits_data"] : Json(nullptr);
}

// The callbacks hold ui by reference, so the reporter must not outlive it.
downloads::DownloadReporter reporter_for(BatchInteraction& ui) {
  downloads::DownloadReporter reporter;
  reporter.log = [&ui](const std::string& line) { ui.log(line); };
  // The batch interaction has no information box: the success note goes to the log.
  reporter.info = [&ui](const std::string&, const std::string& text) { ui.log(text); };
  reporter.error = [&ui](const std::string& title, const std::string& text) { ui.error(title, text); };
  return reporter;
}

// What setting a folder's icon leaves beside it: desktop.ini, and where file
// managers read them rather than attributes, the ".hidden" list and ".directory".
std::vector<std::string> icon_files(const std::string& prefix) {
  // The names are appended directly: a season's prefix must already end in "/", and an empty
  // prefix names files in the title folder itself.
  const auto named = [&prefix](std::string_view name) {
    std::string file = prefix;
    file += name;
    return file;
  };
  std::vector<std::string> files{named(imaging::FOLDER_ICON_NAME), named("desktop.ini")};
#ifndef _WIN32
  files.push_back(named(".hidden"));
  files.push_back(named(".directory"));
#endif
  return files;
}

// A listing of the steps says nothing.
struct Silent : BatchInteraction {
  void log(std::string_view) override {}
  void progress(int, int) override {}
  Answer ask(std::string_view, std::string_view) override { return Answer::cancel; }
  void error(std::string_view, std::string_view) override {}
};

// The fill's steps, in the order they run.
enum class Step {
  // A new value needs a case in both take and list, and a place in steps.
  direct_download,
  season_count,
  season_folders,
  title_nfo,
  fact_sheet,
  second_poster,
  poster_jobs,
  media_files,
  trailer_shortcut
};

// One object serves one fill. It keeps references to the job, the options and the interaction,
// which must outlive it, and its result adds up over the steps, so a second run on the same object
// would count on top of the first.
class Filler {
 public:
  Filler(const FolderJob& job, const BatchOptions& options, BatchInteraction& ui)
      : job_(job), record_(job.record), options_(options), ui_(ui) {}

  FolderFillResult run(const std::function<void()>& poster_finished);
  // What run writes when every step succeeds.
  std::vector<std::string> files() const;

 private:
  std::vector<Step> steps() const;
  void take(Step step, const std::function<void()>& poster_finished);
  void list(Step step, std::vector<std::string>& files) const;
  bool has_poster_job() const;
  void begin_image_fetches();
  std::vector<std::string> poster_job_urls() const;
  bool composite_for_first_poster() const;
  void direct_download();
  void season_folders();
  void title_nfo();
  void write_nfo_file(const fs::path& file, const std::string& xml, bool announce);
  void fact_sheet();
  void second_poster();
  void poster_jobs(const std::function<void()>& poster_finished);
  void trailer_shortcut();
  bool custom_poster_exists() const;
  void report_season_count();
  void finish_first_poster(const std::string& filename, const std::optional<std::string>& composite_error);
  void make_folder_icon(const fs::path& folder, const fs::path& poster, const std::string& what);
  void report_write_failure(const fs::path& folder, const std::string& what, const std::string& error);

  const FolderJob& job_;
  const TitleRecord& record_;
  const BatchOptions& options_;
  BatchInteraction& ui_;
  FolderFillResult result_;
  // The title's image fetches, begun together at the start.
  std::shared_ptr<imaging::ImagePrefetch> prefetch_ = std::make_shared<imaging::ImagePrefetch>();
  // Set by second_poster and read by poster_jobs. It stays empty when the title has no poster or
  // the fetch failed; the first poster then goes ahead without it.
  std::optional<std::string> second_poster_bytes_;
  // Set by fact_sheet, a step only main titles have, and copied into the extras of their posters.
  std::optional<Json> info_dict_;
};

// The order carries data. fact_sheet and second_poster come before poster_jobs, which uses what
// they leave behind and adds the poster's path to the fact sheet; media_files comes after it
// because it needs the first poster's file name.
std::vector<Step> Filler::steps() const {
  const bool main_title = !job_.collection_title;
  std::vector<Step> steps;
  if (main_title) steps.push_back(Step::direct_download);
  if (record_.is_series()) {
    const auto seasons = record_.number_of_seasons();
    // A series with 4 seasons gets the folders step; one with a missing count or -1 gets the step
    // that reports the bad count; one with 0 gets neither, as there is nothing to make or to
    // complain about.
    if (!seasons || *seasons < 0) {
      steps.push_back(Step::season_count);
    } else if (*seasons != 0) {
      steps.push_back(Step::season_folders);
    }
  }
  // Listed whether or not NFO files are wanted; title_nfo and list test the option themselves.
  steps.push_back(Step::title_nfo);
  if (main_title) steps.push_back(Step::fact_sheet);
  steps.push_back(Step::second_poster);
  steps.push_back(Step::poster_jobs);
  if (options_.nfo) steps.push_back(Step::media_files);
  if (main_title) steps.push_back(Step::trailer_shortcut);
  return steps;
}

// The fetches begin before the first step, so they can proceed while the earlier steps download or
// write. The steps themselves run one after another on the calling thread.
FolderFillResult Filler::run(const std::function<void()>& poster_finished) {
  begin_image_fetches();
  for (const auto step : steps()) take(step, poster_finished);
  return result_;
}

void Filler::take(Step step, const std::function<void()>& poster_finished) {
  switch (step) {
    case Step::direct_download:
      return direct_download();
    case Step::season_count:
      return report_season_count();
    case Step::season_folders:
      return season_folders();
    case Step::title_nfo:
      return title_nfo();
    case Step::fact_sheet:
      return fact_sheet();
    case Step::second_poster:
      return second_poster();
    case Step::poster_jobs:
      return poster_jobs(poster_finished);
    case Step::media_files:
      // Relies on poster_jobs having set first_poster, which is empty when no first poster was
      // stored.
      result_.write_failures += write_media_files(job_, options_, result_.first_poster, ui_).write_failures;
      return;
    case Step::trailer_shortcut:
      return trailer_shortcut();
  }
}

std::vector<std::string> Filler::files() const {
  std::vector<std::string> files;
  for (const auto step : steps()) list(step, files);
  // A file two steps write (the shortcut) is listed where it first appears.
  std::vector<std::string> once;
  // The search through what is already kept preserves the order of the steps, which a sorted set
  // would lose.
  for (auto& file : files)
    if (std::find(once.begin(), once.end(), file) == once.end()) once.push_back(std::move(file));
  return once;
}

// A kept poster counts as a job even when the record has no poster addresses.
bool Filler::has_poster_job() const { return job_.kept_poster || !poster_job_urls().empty(); }

// Each step's files as its code above and below writes them, every write succeeding.
void Filler::list(Step step, std::vector<std::string>& files) const {
  const auto urls = record_.poster_urls();
  const bool rich = composite_for_first_poster();
  switch (step) {
    case Step::direct_download:
      // An entry for the link rather than a file name, since what the download will be called is
      // not worked out here. The trimming matches direct_download, so a blank link lists nothing.
      if (const auto link = common::strip_white_space(options_.direct_url); !link.empty())
        files.push_back("⬇ " + link);
      return;
    case Step::season_folders:
      for (std::int64_t s = 1; s <= season_folder_count(record_); ++s) {
        const auto season = get_season_folder_name(record_.title_en(), job_.mode, static_cast<int>(s)) + "/";
        // The folder is listed by its name with the closing slash, and the same string is the
        // prefix of the files inside it.
        files.push_back(season);
        if (options_.nfo) files.push_back(season + std::string(SEASON_NFO));
        if (!options_.make_icon || urls.empty()) continue;
        files.push_back(season + "foldericon.jpg");
        for (auto& file : icon_files(season)) files.push_back(std::move(file));
      }
      return;
    case Step::title_nfo:
      if (options_.nfo) files.emplace_back(title_nfo_name(record_));
      return;
    case Step::poster_jobs: {
      if (!has_poster_job()) return;
      // A kept or custom poster takes the place of the drawn composite, so the composite's own
      // file is left out below.
      const bool custom = job_.kept_poster || custom_poster_exists();
      // The first poster's extras bring the shortcut and the composite along.
      if (rich && !job_.kept_poster && !record_.trailer_urls().empty() && !record_.title_fa().empty())
        files.push_back(common::trailer_shortcut_name(record_.title_fa()));
      const auto poster =
          job_.kept_poster ? *job_.kept_poster : common::poster_file_name(record_.title_en(), 1);
      if (rich && !custom) files.push_back(common::composite_file_name(poster));
      files.push_back(poster);
      if (options_.make_icon)
        for (auto& file : icon_files("")) files.push_back(std::move(file));
      return;
    }
    case Step::media_files:
      for (auto& file : media_artwork_files(record_, job_.mode, has_poster_job()))
        files.push_back(std::move(file));
      return;
    case Step::trailer_shortcut:
      if (options_.trailer && !record_.trailer_urls().empty())
        files.push_back(common::trailer_shortcut_name(record_.title_fa()));
      return;
    // These steps only report or fill members; they leave no file in the folder.
    case Step::season_count:
    case Step::fact_sheet:
    case Step::second_poster:
      return;
  }
}

// The same fetches the steps below make, in the order they need them; each
// step takes its own answer, so what is fetched and how stays the steps'.
// A run taking one step at a time fetches each image when its step comes.
void Filler::begin_image_fetches() {
  const auto urls = record_.poster_urls();
  // Without look-ahead nothing is added, so take finds no early answer and fetch_picture goes to
  // the network when its step comes.
  if (!options_.look_ahead || urls.empty() || !options_.image_route) return;
  auto& prefetch = *prefetch_;
  const auto route = options_.image_route;
  const auto add_image = [&](const char* step, const std::string& url) {
    // The address and the route are captured by value, because the fetch may run after this method
    // and its locals are gone.
    prefetch.add(imaging::ImagePrefetch::key(step, url),
                 [url, route] { return imaging::fetch_image(url, IMAGE_TIMEOUT, *route); });
  };
  const auto seasons = season_folder_count(record_);
  // Seasons can share a picture: with the two posters A and B, neither Persian, seasons 1 and 3
  // both get B. The same key may therefore be added, and later asked for, more than once.
  if (options_.make_icon)
    for (std::int64_t s = 1; s <= seasons; ++s)
      add_image("season", season_poster_url(urls, static_cast<int>(s)));
  // The same choice as in second_poster: the second address, or the only one when there is just
  // one. The two must stay alike for the keys to match.
  add_image("second", urls.size() == 1 ? urls[0] : urls[1]);
  // With a kept or custom poster no poster or strip is fetched ahead.
  if (job_.kept_poster || custom_poster_exists()) return;
  const auto jobs = poster_job_urls();
  for (const auto& url : jobs)
    prefetch.add(imaging::ImagePrefetch::key("poster", url),
                 [url, route, proxy = common::ProxyChoice::direct()] {
                   return imaging::fetch_poster(url, proxy, route);
                 });
  // The strip belongs to the first poster's composite, so it is fetched only when there is a
  // poster job to draw it.
  if (!jobs.empty() && composite_for_first_poster())
    imaging::prefetch_strips(prefetch, strip_urls(urls), credits_of(record_), settings::user_proxy());
}

// The first poster job of a main title draws the composite.
bool Filler::composite_for_first_poster() const {
  return !options_.use_custom_name && !job_.collection_title;
}

// A custom poster asked for by option becomes the single job, under a placeholder instead of an
// address. If its file is gone, or the option is off, the record's addresses are used, up to
// poster_count of them: with 3 addresses and a poster_count of 2 the first two become jobs. A
// custom poster also serves as the last resort when the record has no address.
std::vector<std::string> Filler::poster_job_urls() const {
  const auto urls = record_.poster_urls();
  std::vector<std::string> jobs;
  if (options_.use_custom_name && custom_poster_exists()) {
    jobs.emplace_back(imaging::CUSTOM_POSTER_PLACEHOLDER);
  } else if (!urls.empty()) {
    for (int i = 0; i < poster_count && i < static_cast<int>(urls.size()); ++i) jobs.push_back(urls[i]);
  } else if (custom_poster_exists()) {
    jobs.emplace_back(imaging::CUSTOM_POSTER_PLACEHOLDER);
  }
  return jobs;
}

void Filler::report_season_count() {
  // The raw value is shown, not the parsed number, so the user can see what the record actually
  // held; an absent field shows as null.
  const Json value = record_.has("number_of_seasons") ? record_.doc["number_of_seasons"] : Json(nullptr);
  const auto line = "❌ تعداد فصل‌های سریال " + record_.title_en() + " عدد درستی نیست (" +
                    common::dump_json(value, common::COMPACT_LAYOUT) + ")؛ پوشهٔ فصلی ساخته نشد.";
  log_and_tell(ui_, common::LogLevel::error, line);
}

// A poster, composite or icon file the folder refused: the user sees why.
void Filler::report_write_failure(const fs::path& folder, const std::string& what, const std::string& error) {
  // The failure is entered twice on purpose: the count makes Run::fill add to the run's failed
  // posters, and the missing part keeps the folder marked incomplete, so the next run of the link
  // completes it.
  ++result_.write_failures;
  result_.missing.push_back(
      {what, metadata::failure_of(metadata::LookupCause::bad_answer, system_reason(error))});
  const auto line = "❌ " + what + " در " + common::ltr_isolated(common::path_utf8(folder)) +
                    " ناموفق بود: " + system_reason(error);
  log_and_tell(ui_, common::LogLevel::error, line);
}

void Filler::make_folder_icon(const fs::path& folder, const fs::path& poster, const std::string& what) {
  const auto ico = folder / "foldericon.ico";
  std::string error;
  // The icon file must exist before the folder can point to it, so the second call is made only
  // when the first succeeds. A false result with no error text is passed over without a report.
  if (!imaging::create_folder_icon_from_poster(poster, ico, "folder_mask.png", record_.title_en(), job_.mode,
                                               &error)) {
    if (!error.empty()) report_write_failure(folder, "ساخت آیکون " + what, error);
  } else if (!imaging::set_folder_icon(folder, "foldericon.ico", &error)) {
    if (!error.empty()) report_write_failure(folder, "تنظیم آیکون " + what, error);
  }
}

void Filler::direct_download() {
  const std::string link = common::strip_white_space(options_.direct_url);
  if (link.empty()) return;
  ui_.log("افزودن دانلود دلخواه به پوشه فیلم...");
  const auto reporter = reporter_for(ui_);
  try {
    // Both report their own failures to the user; only an unexpected error
    // falls back to the internal download.
    if (downloads::find_idm()) {
      downloads::download_with_idm(link, job_.folder, reporter);
    } else {
      downloads::download_file_internal(link, job_.folder, reporter);
    }
  } catch (const std::exception& e) {
    common::log_warning(
        std::string("خطا در ارسال به IDM؛ دانلود داخلی تلاش می‌شود: ") +
        e.what());
    downloads::download_file_internal(link, job_.folder, reporter);
  }
}

// Two levels of failure apply. A folder that cannot be made ends the whole loop: if season 3 of 5
// fails, 1 and 2 stay, 4 and 5 are not tried, and one write failure is counted. Trouble with a
// season's icon is caught inside the loop and costs that season its icon alone.
void Filler::season_folders() {
  const auto urls = record_.poster_urls();
  try {
    const auto seasons = season_folder_count(record_);
    for (std::int64_t s = 1; s <= seasons; ++s) {
      const auto season_folder = job_.folder / common::utf8_path(get_season_folder_name(
                                                   record_.title_en(), job_.mode, static_cast<int>(s)));
      std::error_code ec;
      // A folder that already exists is no error here, so an unfinished title folder can be filled
      // again in place.
      fs::create_directories(season_folder, ec);
      if (ec)
        throw std::runtime_error(common::ltr_isolated(common::path_utf8(season_folder)) + ": " +
                                 ec.message());
      // Written before the icon's early exits below, so a season without a usable poster still
      // gets its NFO.
      if (options_.nfo)
        write_nfo_file(season_folder / SEASON_NFO, season_nfo_xml(record_, static_cast<int>(s)), false);
      if (!options_.make_icon || urls.empty()) continue;
      try {
        const auto picture = fetch_picture("season", season_poster_url(urls, static_cast<int>(s)),
                                           *options_.image_route, *prefetch_);
        if (!picture.image) {
          // A picture that never came is a missing part but not a write failure: the folder
          // refused nothing.
          result_.missing.push_back({"پوستر فصل " + std::to_string(s), picture.failure});
          continue;
        }
        // JPEG has no alpha channel, so the encoder is given plain 24-bit RGB.
        const QImage image = picture.image->convertToFormat(QImage::Format_RGB888);
        const auto jpg = season_folder / "foldericon.jpg";
        const QByteArray encoded = imaging::encode_jpeg(image, SEASON_POSTER_QUALITY);
        // An empty array is how a failed encoding shows; without this test an empty foldericon.jpg
        // would be written.
        if (encoded.isEmpty()) throw std::runtime_error("foldericon.jpg: cannot encode");
        std::string error;
        // The view is built with an explicit size because JPEG data contains zero bytes. It points
        // into encoded, which has to live until the write returns.
        if (!common::write_file_atomically(jpg, std::string_view(encoded.constData(), encoded.size()),
                                           &error)) {
          common::log_error("خطا در ساخت آیکون پوشه فصل: foldericon.jpg: " + error);
          report_write_failure(season_folder, "ساخت آیکون پوشه فصل " + std::to_string(s), error);
          continue;
        }
        // The icon is made from the file just written, so this can only follow a successful write.
        make_folder_icon(season_folder, jpg, "پوشه فصل " + std::to_string(s));
      } catch (const std::exception& e) {
        common::log_error(std::string("خطا در ساخت آیکون پوشه فصل: ") + e.what());
        result_.missing.push_back({"آیکون پوشه فصل " + std::to_string(s),
                                   metadata::failure_of(metadata::LookupCause::bad_answer, e.what())});
      }
    }
  } catch (const std::exception& e) {
    const auto line = std::string("خطا در ساخت پوشه فصل‌های سریال: ") + e.what();
    log_and_tell(ui_, common::LogLevel::error, line);
    ++result_.write_failures;
  }
}

void Filler::title_nfo() {
  if (!options_.nfo) return;
  std::string imdb_id = job_.imdb_id;
  // A folder filled again later is known by its marker.
  if (imdb_id.empty() && common::read_file(job_.folder / IMDB_ID_MARKER, imdb_id))
    imdb_id = common::strip_white_space(imdb_id);
  write_nfo_file(job_.folder / title_nfo_name(record_), title_nfo_xml(record_, imdb_id), true);
}

// A refused NFO is reported but does not count against the title: the
// folder serves without it.
void Filler::write_nfo_file(const fs::path& file, const std::string& xml, bool announce) {
  // The announce flag affects the success line alone: season files are written quietly, but a kept
  // or failed file is always told to the user.
  std::string error;
  const auto where = common::ltr_isolated(common::path_utf8(file));
  switch (write_nfo(file, xml, &error)) {
    case NfoWrite::written:
      common::log_info("فایل NFO نوشته شد: " + common::path_utf8(file));
      if (announce) ui_.log("فایل NFO برای مدیاسرور ساخته شد: " + common::path_utf8(file.filename()));
      break;
    case NfoWrite::kept: {
      // The error text tells the two kinds of kept file apart: empty means that the file was found
      // to be someone else's, and a text means that it could not be read to find out.
      const auto line = error.empty()
                            ? "⚠️ فایل " + where + " را کاربر یا برنامهٔ دیگری نوشته است؛ دست نخورد."
                            : "⚠️ فایل " + where + " خوانده نشد؛ دست نخورد: " + error;
      log_and_tell(ui_, common::LogLevel::warning, line);
      break;
    }
    case NfoWrite::failed: {
      const auto line = "❌ نوشتن فایل NFO در " + where + " ناموفق بود: " + system_reason(error);
      log_and_tell(ui_, common::LogLevel::error, line);
      break;
    }
  }
}

// The poster's path and folder are not known yet; finish_first_poster adds them once the file is
// stored. Run::fill later hands the finished sheet to the run's state.
void Filler::fact_sheet() {
  info_dict_ = metadata::info_dict(record_);
  Json info = Json::object();
  info["info_dict"] = *info_dict_;
  info["summary"] = record_.overview();
  info["credits_data"] = credits_of(record_);
  info["media_type"] = record_.media_type();
  info["mode"] = job_.mode;
  const auto seasons = record_.number_of_seasons();
  // An unknown season count is stored as null, which keeps it apart from a count of 0.
  info["number_of_seasons"] = seasons ? Json(*seasons) : Json(nullptr);
  info["title_en"] = record_.has("title_en") ? record_.title_en() : std::string();
  result_.fact_sheet = std::move(info);
}

// Nothing is written to disk here. A failure is logged and the fill goes on, because the first
// poster can be made without these bytes.
void Filler::second_poster() {
  const auto urls = record_.poster_urls();
  if (urls.empty()) return;
  const bool single = urls.size() == 1;
  try {
    auto picture = fetch_picture("second", single ? urls[0] : urls[1], *options_.image_route, *prefetch_);
    if (!picture.image) {
      // Only the composite shows it.
      if (composite_for_first_poster()) result_.missing.push_back({"پوستر دوم", picture.failure});
      // Thrown so that a failed fetch ends in the same log line as any other trouble in this
      // block.
      throw std::runtime_error(metadata::failure_cause_phrase(picture.failure));
    }
    second_poster_bytes_ = std::move(picture.bytes);
    ui_.log(single ? "پوستر تکی برای پوستر ترکیبی استفاده شد"
                   : "پوستر دوم برای پوستر ترکیبی دانلود و تایید شد");
  } catch (const std::exception& e) {
    common::log_error(std::string(single ? "پوستر تکی خراب است یا قابل باز شدن نیست: "
                                         : "پوستر دوم خراب است یا قابل باز شدن نیست: ") +
                      e.what());
  }
}

// Asks the disk on every call, so the answer can change during a fill if the file is removed. An
// error while asking counts as no custom poster rather than as an exception.
bool Filler::custom_poster_exists() const {
  std::error_code ec;
  return options_.custom_poster_path && fs::is_regular_file(*options_.custom_poster_path, ec);
}

void Filler::poster_jobs(const std::function<void()>& poster_finished) {
  if (job_.kept_poster) {
    // The kept poster counts as one job. If its file has vanished the successes stay at 0, which
    // Run::fill counts as a failed poster; progress moves on by one either way.
    result_.poster_jobs = 1;
    std::error_code ec;
    if (fs::is_regular_file(job_.folder / common::utf8_path(*job_.kept_poster), ec)) {
      ++result_.poster_successes;
      ui_.log("پوستر موجود نگه داشته شد: " + *job_.kept_poster);
      // Nothing is drawn for a kept poster, so there is no composite error to pass, but the icon
      // and the fact sheet's paths are still renewed.
      finish_first_poster(*job_.kept_poster, std::nullopt);
    }
    poster_finished();
    return;
  }
  const auto urls = record_.poster_urls();
  const auto jobs = poster_job_urls();
  result_.poster_jobs = static_cast<int>(jobs.size());

  const bool main_title = !job_.collection_title;
  using PosterOutcome = std::pair<bool, imaging::PosterWriteReport>;
  std::vector<common::PoolTask<PosterOutcome>> results;
  // Kept beside the tasks because the fallback below reuses the first job's name and extras after
  // this loop has ended.
  std::vector<std::string> filenames;
  std::vector<imaging::PosterExtras> job_extras;
  bool write_refused = false;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::string filename = common::poster_file_name(record_.title_en(), number);
    imaging::PosterExtras extras;
    extras.image_route = options_.image_route;
    extras.custom_poster = options_.custom_poster_path;
    extras.prefetch = prefetch_;
    const bool first = i == 0;
    // Without a custom name, the first poster of a main title gets everything the composite needs,
    // the first of a collection title gets nothing but itself, and a main title's further posters
    // get the facts and the summary. All remaining cases, a custom name among them, are plain
    // posters.
    if (!options_.use_custom_name && main_title && first) {
      // Copied, not moved, and left out when the second poster failed.
      if (second_poster_bytes_) extras.extra_posters.push_back(*second_poster_bytes_);
      extras.info_dict = info_dict_;
      extras.summary = record_.overview();
      extras.extra_posters_urls = strip_urls(urls);
      extras.trailer_urls = record_.trailer_urls();
      extras.title = record_.title_fa();
      extras.use_farsi_title = options_.farsi_title;
      extras.credits_data = credits_of(record_);
    } else if (!options_.use_custom_name && first) {
      extras.use_farsi_title = false;  // a collection title: the poster alone
    } else if (!options_.use_custom_name && main_title) {
      extras.info_dict = info_dict_;
      extras.summary = record_.overview();
    } else {
      extras.use_farsi_title = false;
    }
    filenames.push_back(filename);
    job_extras.push_back(extras);
    ui_.log("در حال دانلود پوستر شماره " + std::to_string(number) + " ...");
    // The task owns copies of all it uses, since the loop's locals are gone when it runs. It
    // touches neither result_ nor ui_; its outcome is returned and handled on this thread below.
    results.push_back(common::shared_pool().submit([url = jobs[i], folder = job_.folder, filename, extras] {
      PosterOutcome outcome;
      outcome.first = imaging::download_poster(url, folder, filename, common::ProxyChoice::direct(), extras,
                                               &outcome.second);
      return outcome;
    }));
  }

  // Results are collected in the order of the jobs, so the reports follow the posters' numbers
  // whichever download ends first. get also rethrows what a task threw, and the catch keeps that
  // to the one poster.
  for (size_t i = 0; i < results.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    try {
      const auto [stored, written] = results[i].get();
      if (stored) {
        ++result_.poster_successes;
        ui_.log("پوستر شماره " + std::to_string(number) + " با موفقیت دانلود شد.");
        // The icon, the fact sheet and the media files are built on poster 1 alone.
        if (i == 0) finish_first_poster(filenames[i], written.composite_error);
        for (const auto& part : written.composite_missing)
          result_.missing.push_back({part, metadata::failure_of(metadata::LookupCause::none)});
      } else if (written.poster_error) {
        // Remembered so that the fallback below is not tried against a folder that refuses writes.
        write_refused = true;
        report_write_failure(job_.folder, "ذخیرهٔ پوستر شماره " + std::to_string(number),
                             *written.poster_error);
      }
    } catch (const std::exception& e) {
      const auto text = failure_text("خطا در دانلود پوستر شماره " + std::to_string(number) + ":", e.what(),
                                     "save_movies > fill_title_folder > poster job " +
                                         std::to_string(number) + " for " + common::path_utf8(job_.folder));
      log_and_tell(ui_, common::LogLevel::error, text);
      ui_.error("خطا در دانلود پوستر", text);
    }
    // Outside the try, so progress advances once for each job whether it was stored, refused or
    // threw.
    poster_finished();
  }

  // A poster that never came whole gives way to the next of the title's
  // posters, as the same file (a refused write would be refused again).
  const bool from_urls = !jobs.empty() && jobs.front() != imaging::CUSTOM_POSTER_PLACEHOLDER;
  // Runs only when not one job was stored, and stops at the first success. With 5 addresses and 1
  // job it tries indexes 1 and 2; with 1 address it tries none. A custom poster has no
  // substitutes. These tries do not call poster_finished, because their job has already been
  // counted.
  for (std::size_t next = jobs.size(); from_urls && !write_refused && result_.poster_successes == 0 &&
                                       next < urls.size() && next < jobs.size() + MAX_FALLBACK_POSTERS;
       ++next) {
    ui_.log(
        "پوستر شماره 1 دریافت نشد؛ پوستر دیگری از این عنوان امتحان می‌شود...");
    imaging::PosterWriteReport written;
    // Stored under the first poster's name and with its extras, so later steps find the substitute
    // where they expect poster 1.
    if (imaging::download_poster(urls[next], job_.folder, filenames.front(), common::ProxyChoice::direct(),
                                 job_extras.front(), &written)) {
      ++result_.poster_successes;
      ui_.log("پوستر شماره 1 از پوستر جایگزین دانلود شد.");
      finish_first_poster(filenames.front(), written.composite_error);
      for (const auto& part : written.composite_missing)
        result_.missing.push_back({part, metadata::failure_of(metadata::LookupCause::none)});
    } else if (written.poster_error) {
      write_refused = true;
    }
  }
  // The test on poster_jobs matters: a title for which no poster is known has nothing missing and
  // must not stay marked incomplete, whereas one whose posters all failed should be completed by a
  // later run. The warning below is given in both cases.
  if (result_.poster_successes == 0 && result_.poster_jobs > 0)
    result_.missing.push_back({"پوستر", metadata::failure_of(metadata::LookupCause::none)});
  if (result_.poster_successes == 0) {
    log_and_tell(ui_, common::LogLevel::warning, "هیچ پوستری با موفقیت دانلود نشد");
  } else {
    const auto line = std::to_string(result_.poster_successes) + " پوستر با موفقیت دانلود شد";
    log_and_tell(ui_, common::LogLevel::info, line);
  }
}

void Filler::finish_first_poster(const std::string& filename,
                                 const std::optional<std::string>& composite_error) {
  // Called once the poster is on disk, which the icon at the end depends on. The name stored here
  // is also what write_media_files and, for a custom poster, record_filing receive.
  const auto poster = job_.folder / common::utf8_path(filename);
  result_.first_poster = filename;
  // The poster itself was stored, so a failed composite is reported as a write failure of its own
  // and the method goes on.
  if (composite_error) report_write_failure(job_.folder, "ساخت پوستر ترکیبی", *composite_error);
  if (!job_.collection_title && result_.fact_sheet) {
    (*result_.fact_sheet)["poster_path"] = common::path_utf8(poster);
    (*result_.fact_sheet)["poster_folder"] = common::path_utf8(job_.folder);
  }
  if (options_.make_icon) make_folder_icon(job_.folder, poster, "پوشه");
}

void Filler::trailer_shortcut() {
  // A failure here is told to the user but adds neither a missing part nor a write failure, so it
  // does not leave the title incomplete.
  const auto trailers = record_.trailer_urls();
  if (!options_.trailer || trailers.empty()) return;
  try {
    imaging::save_trailer_urls(trailers, job_.folder, record_.title_fa());
    ui_.log("فایل تیزر با موفقیت ساخته شد.");
  } catch (const std::exception& e) {
    log_and_tell(ui_, common::LogLevel::error, std::string("خطا در ساخت فایل تیزر: ") + e.what());
  }
}

}  // namespace

// Spreads the posters over the seasons. With a Persian first poster F followed by B and C, seasons
// 1 to 4 get F, B, C, B. With A, B and C and no Persian one, season 1 gets the last, C, and
// seasons 2 to 5 get A, B, C, A. An empty list gives an empty address.
std::string season_poster_url(const std::vector<std::string>& poster_urls, int season) {
  if (poster_urls.empty()) return {};
  std::optional<std::string> persian;
  if (poster_urls.front().find("fa") != std::string::npos) persian = poster_urls.front();
  std::vector<std::string> others(poster_urls.begin() + (persian ? 1 : 0), poster_urls.end());
  if (season == 1) {
    if (persian) return *persian;
    return others.empty() ? poster_urls.front() : others.back();
  }
  // Season 2 maps to index 0, and the comparison keeps season - 2 inside the list. A season of 0
  // or less turns into a huge unsigned number, fails the test and ends at the fallback below.
  if (static_cast<size_t>(season - 1) <= others.size()) return others[season - 2];
  if (!others.empty()) return others.front();
  // Reached when the Persian poster is the only one; later seasons then share it with season 1.
  return poster_urls.front();
}

// Runs on the caller's thread, which with look-ahead is a worker, so ui must be something that may
// be used from there; Run::fill passes its output section. poster_finished is called once for each
// poster job. An exception that no step catches leaves this function, and Run::fill reports it.
FolderFillResult fill_title_folder(const FolderJob& job, const BatchOptions& options, BatchInteraction& ui,
                                   const std::function<void()>& poster_finished) {
  Filler filler(job, options, ui);
  return filler.run(poster_finished);
}

std::vector<std::string> fill_files(const FolderJob& job, const BatchOptions& options) {
  // Stands in for the interaction the constructor requires and is declared first so that it
  // outlives the Filler. The listing starts no fetch and writes nothing, though it does look on
  // disk for the custom poster.
  Silent silent;
  return Filler(job, options, silent).files();
}

}  // namespace vidorel::folders
