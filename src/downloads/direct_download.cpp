#include "downloads/direct_download.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <exception>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/log.h"
#include "common/number_text.h"
#include "common/paths.h"
#include "common/text.h"
#include "downloads/dated_name.h"
#include "settings/proxy_settings.h"

namespace vidorel::downloads {
namespace {

// Invalid UTF-8 becomes U+FFFD, one per offending byte, so a name is always
// valid text on every file system.
std::string valid_utf8(std::string_view bytes) { return common::u32_to_utf8(common::utf8_to_u32(bytes)); }

// Percent-decoding as for a path ("+" stays "+"), the result read as UTF-8.
std::string percent_decode(const std::string& text) {
  return valid_utf8(common::percent_decode(text, common::PlusSign::literal));
}

// A name made safe (common::safe_file_name) within the length limit, or
// nothing when that leaves nothing a file could be called: empty, or only
// dots and blanks ("." and ".." would name the folder or its parent).
std::optional<std::string> cleaned(const std::string& name) {
  const std::string clean =
      common::safe_file_name(common::within_name_limit_keeping_extension(common::clean_name_text(name)));
  if (clean.find_first_not_of(". ") == std::string::npos) return std::nullopt;
  return clean;
}

std::string last_path_segment(const std::string& link) {
  std::string rest = link.substr(0, link.find('#'));
  rest = rest.substr(0, rest.find('?'));
  if (const auto scheme = rest.find("://"); scheme != std::string::npos) {
    const auto path_start = rest.find('/', scheme + 3);
    rest = path_start == std::string::npos ? "" : rest.substr(path_start);
  }
  const auto slash = rest.rfind('/');
  return slash == std::string::npos ? rest : rest.substr(slash + 1);
}

// Parameter names and the charset are matched in any letter case (RFC 6266);
// lowering ASCII keeps every byte where it was, so the value is cut from the
// header as sent.
std::optional<std::string> extended_filename(const std::string& disposition) {
  const std::string marker = "filename*=utf-8''";
  const auto at = common::ascii_lower(disposition).find(marker);
  if (at == std::string::npos) return std::nullopt;
  const auto start = at + marker.size();
  const std::string value = disposition.substr(start, disposition.find(';', start) - start);
  if (value.empty()) return std::nullopt;
  return percent_decode(value);
}

std::optional<std::string> plain_filename(const std::string& disposition) {
  const std::string marker = "filename=";
  const std::string lower = common::ascii_lower(disposition);
  for (auto at = lower.find(marker); at != std::string::npos; at = lower.find(marker, at + 1)) {
    auto start = at + marker.size();
    if (start < disposition.size() && disposition[start] == '"') ++start;
    const std::string value = disposition.substr(start, disposition.find_first_of("\";", start) - start);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// The name the link or the answer gives, made safe; nothing when neither
// names the file.
std::optional<std::string> given_name(const std::string& link, const common::HttpResponse* response) {
  try {
    const std::string name = percent_decode(last_path_segment(link));
    if (!name.empty() && name.find('.') != std::string::npos) return cleaned(name);
    if (response) {
      const std::string disposition = response->header("content-disposition");
      if (auto extended = extended_filename(disposition)) return cleaned(*extended);
      if (auto plain = plain_filename(disposition)) return cleaned(*plain);
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::string share_line(std::uint64_t received, std::uint64_t total) {
  const double percent = static_cast<double>(received) / static_cast<double>(total) * 100;
  return "دانلود داخلی: " + common::format_decimal(percent, 1) + "%";
}

std::string status_error(long status, const std::string& link) {
  const char* kind = status >= 500 ? " Server Error" : status >= 400 ? " Client Error" : " Error";
  return std::to_string(status) + kind + " for url: " + link;
}

void say(const std::function<void(const std::string&)>& to, const std::string& line) {
  if (to) to(line);
}

void box(const std::function<void(const std::string&, const std::string&)>& to, const std::string& title,
         const std::string& text) {
  if (to) to(title, text);
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The download's own temporary name (common::temporary_sibling of "download").
bool own_temporary(const std::string& name) {
  static const std::regex pattern(R"(\.download\.[0-9a-f]{12}\.tmp)");
  return std::regex_match(name, pattern);
}

}  // namespace

std::filesystem::path download_target_folder(const std::optional<std::filesystem::path>& last_movie_folder,
                                             const std::string& save_path_text) {
  if (last_movie_folder && !last_movie_folder->empty()) return *last_movie_folder;
  return common::utf8_path(common::trim(save_path_text));
}

std::string _guess_filename_from_url(const std::string& link, const common::HttpResponse* response) {
  return given_name(link, response).value_or(dated_download_name());
}

std::string url_for_request(const std::string& link) {
  // The host part is left alone; escaping it would break names in other scripts.
  const auto scheme = link.find("://");
  const std::size_t path_start =
      scheme == std::string::npos ? 0 : std::min(link.find_first_of("/?#", scheme + 3), link.size());
  std::string out = link.substr(0, path_start);
  for (std::size_t i = path_start; i < link.size(); ++i) {
    const auto c = static_cast<unsigned char>(link[i]);
    // An existing %XX stays; a lone "%" is escaped itself.
    const bool escape_kept = c == '%' && i + 2 < link.size() && is_hex(link[i + 1]) && is_hex(link[i + 2]);
    const bool plain = c > 0x20 && c < 0x7F && (c != '%' || escape_kept) &&
                       std::string_view("<>\"\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos;
    if (plain)
      out += static_cast<char>(c);
    else
      common::append_percent_escape(out, c);
  }
  return out;
}

bool is_title_folder_file(const std::filesystem::path& folder, const std::string& name) {
  const std::string lower = common::ascii_lower(name);
  for (const auto own : TITLE_FOLDER_FILES)
    if (lower == own) return true;
  // The poster, composite and trailer shortcut carry the title in their
  // names; their forms count in a title folder (one with its id marker).
  std::error_code ec;
  if (!std::filesystem::is_regular_file(folder / ".imdb_id", ec)) return false;
  static const std::regex poster(R"(.+_[0-9]+\.jpg)");
  return std::regex_match(lower, poster) || (lower.rfind("composite_", 0) == 0 && ends_with(lower, ".jpg")) ||
         ends_with(lower, common::ascii_lower(common::TRAILER_SHORTCUT_SUFFIX));
}

std::string download_file_name(const std::string& link, const std::filesystem::path& folder,
                               const common::HttpResponse* response) {
  auto name = given_name(link, response);
  if (!name || is_title_folder_file(folder, *name)) return claim_dated_name(folder);
  return *std::move(name);
}

int remove_stale_temporaries(const std::filesystem::path& folder, std::filesystem::file_time_type now) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = common::path_utf8(it->path().filename());
    if (!own_temporary(name) || !it->is_regular_file(ec)) continue;
    // A download that has just made its file may not hold the lock yet.
    const auto written = std::filesystem::last_write_time(it->path(), ec);
    if (ec || now - written < STALE_TEMPORARY_AGE || common::held_by_writer(it->path())) continue;
    std::error_code remove_error;
    if (std::filesystem::remove(it->path(), remove_error)) ++removed;
  }
  return removed;
}

bool check_download_input(const std::string& link, const std::filesystem::path& destination,
                          const DownloadReporter& reporter, DownloadOutcome& outcome) {
  if (common::is_blank(link)) {
    outcome.error = "لطفاً آدرس دانلود را وارد کنید.";
    box(reporter.error, "خطا", outcome.error);
    return false;
  }
  std::error_code ec;
  if (destination.empty() || !std::filesystem::is_directory(destination, ec)) {
    outcome.error = "مسیر ذخیره معتبر نیست.";
    box(reporter.error, "خطا", outcome.error);
    return false;
  }
  return true;
}

namespace {

// The name the link alone gives, for the display before the answer; a dated
// name is only shown here, claimed once the file is complete.
std::string name_before_answer(const std::string& link, const std::filesystem::path& folder) {
  auto name = given_name(link, nullptr);
  if (!name || is_title_folder_file(folder, *name)) return dated_download_name();
  return *std::move(name);
}

// Bytes per second over the last few seconds, so a stall shows soon.
class SpeedMeter {
 public:
  double update(std::uint64_t received) {
    const auto now = Clock::now();
    if (samples_.empty() || now - samples_.back().first >= SAMPLE_GAP) samples_.emplace_back(now, received);
    while (samples_.size() > 1 && now - samples_.front().first > WINDOW) samples_.pop_front();
    const double seconds = std::chrono::duration<double>(now - samples_.front().first).count();
    if (seconds <= 0 || received < samples_.front().second) return 0;
    return static_cast<double>(received - samples_.front().second) / seconds;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto SAMPLE_GAP = std::chrono::milliseconds(100);
  static constexpr auto WINDOW = std::chrono::seconds(3);
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

// One internal download: the transfer into the temporary file and the
// share lines of its pieces.
class InternalDownload {
 public:
  InternalDownload(std::string link, std::filesystem::path destination, const DownloadReporter& reporter)
      : link_(std::move(link)), destination_(std::move(destination)), reporter_(reporter) {}

  DownloadOutcome run();

 private:
  bool cancelled() const { return stopped_ || reporter_.cancel.stop_requested(); }
  bool on_progress(std::uint64_t received, std::uint64_t total);
  bool report_pieces(std::uint64_t received, std::uint64_t pieces);
  // The failure text, empty when the file is in place (or the user stopped it).
  std::string transfer(DownloadOutcome& outcome);
  DownloadOutcome finish_cancelled(DownloadOutcome outcome);
  DownloadOutcome finish_failed(DownloadOutcome outcome, const std::string& failure);

  const std::string link_;
  const std::filesystem::path destination_;
  const DownloadReporter& reporter_;
  std::filesystem::path temporary_;
  SpeedMeter speed_;
  // One share line per 64 KiB piece, the last (shorter) piece included. The
  // line of the last piece waits until the answer proved good, so an error
  // page does not end in "100.0%".
  std::uint64_t pieces_reported_ = 0;
  std::uint64_t known_total_ = 0;
  bool stopped_ = false;
};

bool InternalDownload::report_pieces(std::uint64_t received, std::uint64_t pieces) {
  while (!stopped_ && pieces_reported_ < pieces) {
    ++pieces_reported_;
    const std::uint64_t at = std::min(pieces_reported_ * DOWNLOAD_PIECE_BYTES, received);
    const std::string line = share_line(at, known_total_);
    if (reporter_.progress) {
      stopped_ = !reporter_.progress(at, known_total_, line);
    } else {
      say(reporter_.log, line);
    }
  }
  return !stopped_;
}

bool InternalDownload::on_progress(std::uint64_t received, std::uint64_t total) {
  if (reporter_.transfer) reporter_.transfer({received, total, speed_.update(received)});
  if (cancelled()) return false;
  if (total == 0) return true;
  known_total_ = total;
  if (received >= total) return true;
  return report_pieces(received, received / DOWNLOAD_PIECE_BYTES);
}

std::string InternalDownload::transfer(DownloadOutcome& outcome) {
  common::HttpRequest request(settings::user_proxy());
  request.url = url_for_request(link_);
  request.connect_timeout = DOWNLOAD_TIMEOUT;
  request.read_timeout = DOWNLOAD_TIMEOUT;
  request.follow_redirects = true;
  const common::HttpResponse response = common::http_download(
      request, temporary_,
      [this](std::uint64_t received, std::uint64_t total) { return on_progress(received, total); });
  if (cancelled()) return {};
  if (!response.answered()) return response.error;
  if (response.status < 200 || response.status > 299) return status_error(response.status, link_);
  if (known_total_ > 0) {
    report_pieces(known_total_, (known_total_ + DOWNLOAD_PIECE_BYTES - 1) / DOWNLOAD_PIECE_BYTES);
    if (cancelled()) return {};
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(temporary_, ec);
  if (ec) return "cannot read the downloaded file: " + ec.message();
  if (reporter_.transfer)
    reporter_.transfer({size, known_total_ > 0 ? known_total_ : size, speed_.update(size)});
  // A click on cancel while the last bytes came still counts.
  if (cancelled()) return {};
  const auto target = destination_ / common::utf8_path(download_file_name(link_, destination_, &response));
  std::filesystem::rename(temporary_, target, ec);
  if (ec) return "cannot save " + common::path_utf8(target.filename()) + ": " + ec.message();
  outcome.ok = true;
  outcome.file = target;
  return {};
}

DownloadOutcome InternalDownload::finish_cancelled(DownloadOutcome outcome) {
  outcome.cancelled = true;
  common::log_info("دانلود داخلی لغو شد");
  say(reporter_.log, std::string(CANCELLED_LINE));
  return outcome;
}

DownloadOutcome InternalDownload::finish_failed(DownloadOutcome outcome, const std::string& failure) {
  outcome.error = failure;
  common::log_error("خطا در دانلود داخلی: " + outcome.error);
  box(reporter_.error, "خطا", "دانلود ناموفق بود:\n" + outcome.error);
  return outcome;
}

DownloadOutcome InternalDownload::run() {
  DownloadOutcome outcome;
  if (!check_download_input(link_, destination_, reporter_, outcome)) return outcome;
  if (reporter_.started) reporter_.started(name_before_answer(link_, destination_));

  const std::string folder = common::ltr_isolated(common::path_utf8(destination_));
  say(reporter_.log, "در حال دانلود به این پوشه: " + folder);
  say(reporter_.log, "📁 پوشه ذخیره: " + folder);
  say(reporter_.log, "شروع دانلود: " + common::ltr_isolated(link_));

  if (const int removed = remove_stale_temporaries(destination_); removed > 0)
    common::log_info("فایل‌های موقت دانلودهای نیمه‌تمام پاک شد: " +
                     std::to_string(removed));
  temporary_ = common::temporary_sibling(destination_ / "download");
  std::string failure;
  try {
    failure = transfer(outcome);
  } catch (const std::exception& e) {
    failure = e.what();
    outcome.ok = false;
  }
  if (!outcome.ok) {
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
    if (failure.empty() && cancelled()) return finish_cancelled(std::move(outcome));
    return finish_failed(std::move(outcome), failure.empty() ? "the transfer failed" : failure);
  }

  const std::string full_path = common::ltr_isolated(common::path_utf8(outcome.file));
  say(reporter_.log, "دانلود داخلی کامل شد ✅");
  say(reporter_.log, "دانلود کامل شد: " + full_path);
  box(reporter_.info, "موفق", "دانلود کامل شد:\n" + full_path);
  return outcome;
}

}  // namespace

DownloadOutcome download_file_internal(const std::string& raw_link, const std::filesystem::path& destination,
                                       const DownloadReporter& reporter) {
  return InternalDownload(common::trim(raw_link), destination, reporter).run();
}

}  // namespace vidorel::downloads
