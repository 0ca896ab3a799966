#include "direct_download.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "local_time.h"
#include "log.h"
#include "number_text.h"
#include "proxy_settings.h"

namespace vidorel::downloads {
namespace {

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Invalid UTF-8 becomes U+FFFD, one per offending byte, so a name is always
// valid text on every file system.
std::string valid_utf8(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 0x2;
    if (ok && length > 1) {
      unsigned code = c & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = code >= smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (ok) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Percent-decoding as for a path: "%XX" to its byte, nothing else changed
// ("+" stays "+"), the result read as UTF-8.
std::string percent_decode(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return valid_utf8(out);
}

// The file-name rule of title folders, for names from links and servers:
// the nine characters < > : " / \ | ? * go (and control characters, which no
// file system takes), nothing else changes.
std::string sanitize_download_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) continue;
    switch (c) {
      case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': continue;
      default: out += c;
    }
  }
  return out;
}

std::string dated_name() { return common::format_local_time("download_%Y%m%d_%H%M%S"); }

// A cleaned name, or the dated one when cleaning leaves nothing a file could
// be called: empty, or only dots and blanks ("." and ".." would name the
// folder or its parent).
std::string cleaned_or_dated(const std::string& name) {
  const std::string clean = sanitize_download_name(name);
  if (clean.find_first_not_of(". ") == std::string::npos) return dated_name();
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

std::optional<std::string> extended_filename(const std::string& disposition) {
  const std::string marker = "filename*=UTF-8''";
  const auto at = disposition.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const auto start = at + marker.size();
  const std::string value = disposition.substr(start, disposition.find(';', start) - start);
  if (value.empty()) return std::nullopt;
  return percent_decode(value);
}

std::optional<std::string> plain_filename(const std::string& disposition) {
  const std::string marker = "filename=";
  for (auto at = disposition.find(marker); at != std::string::npos; at = disposition.find(marker, at + 1)) {
    auto start = at + marker.size();
    if (start < disposition.size() && disposition[start] == '"') ++start;
    const std::string value = disposition.substr(start, disposition.find_first_of("\";", start) - start);
    if (!value.empty()) return value;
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

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_text(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path download_target_folder(const std::optional<std::filesystem::path>& last_movie_folder,
                                             const std::string& save_path_text) {
  if (last_movie_folder && !last_movie_folder->empty()) return *last_movie_folder;
  return path_from_text(trim(save_path_text));
}

std::string _guess_filename_from_url(const std::string& link, const common::HttpResponse* response) {
  try {
    const std::string name = percent_decode(last_path_segment(link));
    if (!name.empty() && name.find('.') != std::string::npos) return cleaned_or_dated(name);
    if (response) {
      const std::string disposition = response->header("content-disposition");
      if (auto extended = extended_filename(disposition)) return cleaned_or_dated(*extended);
      if (auto plain = plain_filename(disposition)) return cleaned_or_dated(*plain);
    }
  } catch (const std::exception&) {
  }
  return dated_name();
}

bool check_download_input(const std::string& link, const std::filesystem::path& destination,
                          const DownloadReporter& reporter, DownloadOutcome& outcome) {
  if (trim(link).empty()) {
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

DownloadOutcome download_file_internal(const std::string& raw_link, const std::filesystem::path& destination,
                                       const DownloadReporter& reporter) {
  DownloadOutcome outcome;
  const std::string link = trim(raw_link);
  if (!check_download_input(link, destination, reporter, outcome)) return outcome;

  const std::string folder = path_text(destination);
  say(reporter.log, "در حال دانلود به این پوشه: " + folder);
  say(reporter.log, "📁 پوشه ذخیره: " + folder);
  say(reporter.log, "شروع دانلود: " + link);

  const auto temporary = common::temporary_sibling(destination / "download");
  std::error_code ec;
  try {
    common::HttpRequest request;
    request.url = link;
    request.connect_timeout = DOWNLOAD_TIMEOUT;
    request.read_timeout = DOWNLOAD_TIMEOUT;
    request.follow_redirects = true;
    request.proxy = settings::get_proxy_settings();

    // One share line per 64 KiB piece, the last (shorter) piece included. The
    // line of the last piece waits until the answer proved good, so an error
    // page does not end in "100.0%".
    std::uint64_t pieces_reported = 0;
    std::uint64_t known_total = 0;
    bool stopped = false;
    const auto report_pieces = [&](std::uint64_t received, std::uint64_t pieces) {
      while (!stopped && pieces_reported < pieces) {
        ++pieces_reported;
        const std::uint64_t at = std::min(pieces_reported * DOWNLOAD_PIECE_BYTES, received);
        const std::string line = share_line(at, known_total);
        if (reporter.progress) {
          stopped = !reporter.progress(at, known_total, line);
        } else {
          say(reporter.log, line);
        }
      }
      return !stopped;
    };
    const auto on_progress = [&](std::uint64_t received, std::uint64_t total) {
      if (total == 0) return true;
      known_total = total;
      if (received >= total) return true;
      return report_pieces(received, received / DOWNLOAD_PIECE_BYTES);
    };
    const common::HttpResponse response = common::http_download(request, temporary, on_progress);

    std::string failure;
    if (!response.answered()) {
      failure = response.error;
    } else if (response.status < 200 || response.status > 299) {
      failure = status_error(response.status, link);
    }
    if (failure.empty() && known_total > 0) {
      report_pieces(known_total, (known_total + DOWNLOAD_PIECE_BYTES - 1) / DOWNLOAD_PIECE_BYTES);
      if (stopped) failure = "the transfer was cancelled";
    }
    if (failure.empty()) {
      const auto target = destination / path_from_text(_guess_filename_from_url(link, &response));
      std::filesystem::rename(temporary, target, ec);
      if (ec) {
        failure = "cannot save " + path_text(target.filename()) + ": " + ec.message();
      } else {
        outcome.ok = true;
        outcome.file = target;
      }
    }
    if (!outcome.ok) throw std::runtime_error(failure);
  } catch (const std::exception& e) {
    std::filesystem::remove(temporary, ec);
    outcome.ok = false;
    outcome.error = e.what();
    common::log_error("خطا در دانلود داخلی: " + outcome.error);
    box(reporter.error, "خطا", "دانلود ناموفق بود:\n" + outcome.error);
    return outcome;
  }

  const std::string full_path = path_text(outcome.file);
  say(reporter.log, "دانلود داخلی کامل شد ✅");
  say(reporter.log, "دانلود کامل شد: " + full_path);
  box(reporter.info, "موفق", "دانلود کامل شد:\n" + full_path);
  return outcome;
}

}  // namespace vidorel::downloads
