/*
 * Fetches JSON from TMDB with a rate limit and retries, and keeps JSON values on disk for a
 * limited time. The two halves do not call each other: a caller looks in the cache, fetches on a
 * miss and saves the result itself. The token bucket and the replaceable sleep are shared by the
 * whole process, so parallel requests draw on one allowance. Failures in either half are logged
 * and come back as an empty result, not as an exception to handle.
 */
#include "metadata/tmdb_client.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/http_client.h"
#include "common/install_config.h"
#include "common/log.h"
#include "common/paths.h"

namespace vidorel::metadata {
namespace {

// A function-local static is created on first use, and the language makes that creation happen
// once even when several threads arrive together.
common::ReplaceableSleep& attempt_sleep() {
  static common::ReplaceableSleep sleep;
  return sleep;
}

void wait_between_attempts(std::chrono::milliseconds delay) { attempt_sleep().sleep(delay); }

// Attempts 1, 2, 3 and 4 give 1, 2, 3 and 3 seconds.
std::chrono::seconds back_off(int attempt) { return std::chrono::seconds(std::min(3, attempt)); }

// The longer of the back-off and the server's Retry-After, in whole seconds
// (rounded up: the server said "not before").
std::chrono::seconds wait_after(const common::HttpResponse& response, int attempt) {
  const auto fixed = back_off(attempt);
  if (response.status != 429 && response.status != 503) return fixed;
  const auto asked =
      common::parse_retry_after(response.header("retry-after"), std::chrono::system_clock::now());
  if (!asked) return fixed;
  // On attempt 1 a Retry-After of 5 gives 5 seconds and one of 120 gives 30. On attempt 3 a
  // Retry-After of 1 still waits the fixed 3 seconds.
  const auto capped = std::min(std::chrono::ceil<std::chrono::seconds>(*asked), TMDB_RETRY_AFTER_CAP);
  return std::max(fixed, capped);
}

// Any other status, such as 401 or 404, ends the request at once, since repeating it would bring
// the same answer.
bool is_retryable(long status) {
  return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// The two platform functions take their arguments in opposite order. Both fill the caller's
// struct, unlike std::localtime, whose shared buffer another thread could overwrite.
std::tm local_tm(std::time_t seconds) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return local;
}

}  // namespace

// Slashes at the end of the base are cut, so path has to begin with one. Only the query values are
// encoded; the names go in as given and must already be fit for an address.
std::string tmdb_url(std::string_view path, const std::vector<std::pair<std::string, std::string>>& query) {
  const auto& config = common::install_config();
  std::string url = config.tmdb_api_base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  url += "?api_key=" + common::url_encode(config.tmdb_api_key);
  for (const auto& [name, value] : query) url += "&" + name + "=" + common::url_encode(value);
  return url;
}

common::TokenBucket& tmdb_rate_limit() {
  static common::TokenBucket bucket(TMDB_REQUESTS_PER_SECOND, TMDB_REQUEST_BURST);
  return bucket;
}

void set_tmdb_sleeper(common::Sleeper replacement) { attempt_sleep().replace(std::move(replacement)); }

std::optional<Json> fetch_tmdb_json(const std::string& url, const common::ProxyChoice& proxy,
                                    std::chrono::milliseconds timeout, int retries,
                                    std::string_view context) {
  return fetch_tmdb(url, proxy, timeout, retries, context).json;
}

TmdbAnswer fetch_tmdb(const std::string& url, const common::ProxyChoice& proxy,
                      std::chrono::milliseconds timeout, int retries, std::string_view context_view) {
  const std::string context(context_view);
  // The default of 2 retries makes 3 attempts, and a negative count still makes one. With 20
  // seconds each and waits of 1 and 2, a dead connection takes up to about 63 seconds, besides the
  // waits for tokens.
  const int attempts = std::max(retries + 1, 1);
  const std::string of = "/" + std::to_string(attempts);
  std::string last_error;
  long last_status = 0;
  std::string last_body;
  // Captures by reference, so it classifies the status, body and error as they stand when it is
  // called, not as they were here.
  const auto failed = [&] {
    return TmdbAnswer{std::nullopt, classify_tmdb_failure(last_status, last_body, last_error)};
  };
  try {
    for (int n = 1; n <= attempts; ++n) {
      common::HttpRequest request(proxy);
      request.url = url;
      request.connect_timeout = timeout;
      request.read_timeout = timeout;
      // Each attempt ends by its time-out, however slowly the answer trickles.
      request.total_timeout = timeout;
      // Inside the loop because a retry is a request too and counts against the API limit.
      tmdb_rate_limit().acquire();
      auto response = common::http_request(request);
      // Zero stands for no answer and replaces the status of an earlier attempt, which would
      // otherwise be classified in its place.
      last_status = response.answered() ? response.status : 0;
      last_body = std::move(response.body);

      if (response.answered() && response.status == 200) {
        std::string parse_error;
        // A 200 whose body does not parse is not final: it falls through to the wait at the end of
        // the loop and is tried again like a broken connection.
        if (auto json = common::parse_json(last_body, &parse_error)) return TmdbAnswer{std::move(json), {}};
        last_error = "the answer is not JSON: " + parse_error;
      } else if (response.answered()) {
        const std::string status = std::to_string(response.status);
        // On the last attempt even a temporary status goes on to the warning below and returns, so
        // no time is spent waiting for an attempt that will not come.
        if (is_retryable(response.status) && n < attempts) {
          const auto wait = wait_after(response, n);
          const std::string asked =
              wait > back_off(n) ? ", retry-after=" + std::to_string(wait.count()) + "s" : "";
          common::log_warning(context + ": TMDB پاسخ موقت " + status + " داد (attempt=" + std::to_string(n) +
                              of + asked + ") - تلاش مجدد...");
          wait_between_attempts(wait);
          continue;
        }
        common::log_warning(context + ": پاسخ نامعتبر از TMDB دریافت شد (status=" + status +
                            ", attempt=" + std::to_string(n) + of + ")");
        return failed();
      } else {
        last_error = response.error;
      }

      // A transport failure: no answer, or an answer that cannot be read.
      if (n == attempts) break;
      common::log_warning(context + ": خطا در ارتباط با TMDB (attempt=" + std::to_string(n) + of +
                          "): " + last_error + " - تلاش مجدد...");
      wait_between_attempts(back_off(n));
    }
  } catch (const std::exception& error) {
    // Status and body keep what the last finished attempt left, so the failure is classified from
    // them together with this error text.
    last_error = error.what();
  }
  common::log_error(context + ": دریافت اطلاعات از TMDB ناموفق بود: " + last_error);
  return failed();
}

// Each byte gives two lower-case digits, the high half first, so the 16 bytes of MD5 become 32
// characters.
std::string md5_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::filesystem::path cache_dir() { return common::get_app_data_dir() / "cache"; }

// Hashing lets a key hold characters that a file name cannot, and gives names of equal length.
// Changing the hash would leave the entries already on disk unfound.
std::filesystem::path get_cache_path(std::string_view key) { return cache_dir() / (md5_hex(key) + ".json"); }

std::string format_cache_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<microseconds>(time.time_since_epoch());
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  auto micros = (since_epoch - seconds).count();
  // The cast to seconds rounds toward zero, so a time before 1970 leaves a negative rest: -0.25 s
  // becomes second -1 plus 750000 microseconds.
  if (micros < 0) {
    micros += 1000000;
    seconds -= std::chrono::seconds(1);
  }
  const std::tm local = local_tm(static_cast<std::time_t>(seconds.count()));
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  std::string text = buffer;
  if (micros != 0) {
    char fraction[32];
    // Padded to six digits, as 1500 microseconds must read ".001500" and not ".1500".
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
    text += fraction;
  }
  return text;
}

std::optional<std::chrono::system_clock::time_point> parse_cache_timestamp(std::string_view text) {
  std::tm local{};
  int consumed = 0;
  const std::string copy(text);
  // The count of 19 characters rejects short forms such as a one-digit month, which sscanf alone
  // would accept.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                  &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 ||
      consumed != 19)
    return std::nullopt;
  long long micros = 0;
  if (copy.size() > 19) {
    if (copy[19] != '.' || copy.size() == 20 || copy.size() > 26) return std::nullopt;
    std::string digits = copy.substr(20);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    // Fewer than six digits are filled up on the right, so ".5" means 500000 microseconds.
    digits.resize(6, '0');
    micros = std::stoll(digits);
  }
  // std::tm counts years from 1900 and months from 0. The text carries no zone, so -1 leaves it to
  // mktime to find out whether summer time applied.
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds) + std::chrono::microseconds(micros);
}

// A folder that cannot be created is not reported here; clear_old_cache() then finds none and
// returns.
void setup_cache() {
  std::error_code ec;
  std::filesystem::create_directories(cache_dir(), ec);
  clear_old_cache();
}

void clear_old_cache() {
  try {
    const auto dir = cache_dir();
    if (!std::filesystem::exists(dir)) return;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      // Age is taken from the file's modification time, on the file system's own clock, without
      // opening the entry. get_from_cache() goes by the timestamp inside instead.
      if (now - entry.last_write_time() > CACHE_EXPIRY) {
        std::filesystem::remove(entry.path());
        common::log_info("فایل کش قدیمی حذف شد: " + common::path_utf8(entry.path().filename()));
      }
    }
  } catch (const std::exception& error) {
    common::log_error(std::string("خطا در پاک کردن کش قدیمی: ") + error.what());
  }
}

// A failed save is only logged, so the caller goes on with the value it has.
void save_to_cache(std::string_view key, const Json& value) {
  try {
    Json entry = Json::object();
    entry["timestamp"] = format_cache_timestamp(std::chrono::system_clock::now());
    entry["data"] = value;
    std::string error;
    if (!common::write_file_atomically(get_cache_path(key), common::dump_json(entry, common::COMPACT_LAYOUT),
                                       &error))
      common::log_error("خطا در ذخیره کش: " + error);
  } catch (const std::exception& error) {
    common::log_error(std::string("خطا در ذخیره کش: ") + error.what());
  }
}

std::optional<Json> get_from_cache(std::string_view key) {
  try {
    const auto file = get_cache_path(key);
    // A plain miss returns without a log line; the errors below are logged, and their file stays
    // until it is overwritten or swept.
    if (!std::filesystem::exists(file)) return std::nullopt;
    std::string bytes;
    if (!common::read_file(file, bytes))
      throw std::runtime_error("cannot read " + common::path_utf8(file.filename()));
    std::string parse_error;
    auto entry = common::parse_json(bytes, &parse_error);
    if (!entry) throw std::runtime_error("malformed JSON: " + parse_error);
    if (!entry->is_object() || !entry->contains("timestamp") || !entry->contains("data"))
      throw std::runtime_error("the entry lacks timestamp or data");
    // A timestamp that is not text makes get throw, which ends in the same handler as the other
    // malformed entries.
    const auto written = parse_cache_timestamp(entry->at("timestamp").get<std::string>());
    if (!written)
      throw std::runtime_error("bad timestamp \"" + entry->at("timestamp").get<std::string>() + "\"");
    if (std::chrono::system_clock::now() - *written > CACHE_EXPIRY) {
      // With an error code a failed removal stays silent, and the expired entry still counts as a
      // miss.
      std::error_code ec;
      std::filesystem::remove(file, ec);
      return std::nullopt;
    }
    // Stored null data comes back as an optional holding JSON null, which is not the same as an
    // empty optional.
    return entry->at("data");
  } catch (const std::exception& error) {
    common::log_error(std::string("خطا در خواندن کش: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace vidorel::metadata
