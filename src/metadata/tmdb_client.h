#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_io.h"
#include "common/proxy_choice.h"
#include "common/sleeper.h"
#include "common/token_bucket.h"
#include "metadata/lookup_failure.h"

// TMDB API v3 requests with retries, and the on-disk response cache.
namespace vidorel::metadata {

inline constexpr std::chrono::seconds TMDB_REQUEST_TIMEOUT{20};
inline constexpr int TMDB_REQUEST_RETRIES = 2;
inline constexpr int CACHE_EXPIRY_HOURS = 24;
inline constexpr std::chrono::hours CACHE_EXPIRY{CACHE_EXPIRY_HOURS};
// A Retry-After on 429 or 503 lengthens the wait before the next attempt,
// up to this much.
inline constexpr std::chrono::seconds TMDB_RETRY_AFTER_CAP{30};
// TMDB API requests per second from this process, and the few that may go
// at once after a pause: at most 39 in any second, one under the API's 40,
// so a batch that looks ahead runs close to the limit without reaching it.
inline constexpr double TMDB_REQUESTS_PER_SECOND = 35;
inline constexpr double TMDB_REQUEST_BURST = 4;

// The address of a TMDB API path: base + path + "?api_key=" + key, then
// "&name=value" for each further query key in order.
std::string tmdb_url(std::string_view path,
                     const std::vector<std::pair<std::string, std::string>>& query = {});

// One GET with retries: the parsed answer of status 200, or nothing. The
// wait before attempt n+1 is min(n, 3) seconds, or the server's Retry-After
// on 429 and 503 when longer (at most TMDB_RETRY_AFTER_CAP). Never
// throws; writes its progress to the log, each line starting with context.
// Safe to call from several threads at once. proxy: the user's or direct.
std::optional<Json> fetch_tmdb_json(const std::string& url, const common::ProxyChoice& proxy,
                                    std::chrono::milliseconds timeout = TMDB_REQUEST_TIMEOUT,
                                    int retries = TMDB_REQUEST_RETRIES, std::string_view context = "TMDB");

// fetch_tmdb_json that also says why it gave nothing.
struct TmdbAnswer {
  std::optional<Json> json;
  LookupFailure failure;  // cause none when json holds the answer
};
TmdbAnswer fetch_tmdb(const std::string& url, const common::ProxyChoice& proxy,
                      std::chrono::milliseconds timeout = TMDB_REQUEST_TIMEOUT,
                      int retries = TMDB_REQUEST_RETRIES, std::string_view context = "TMDB");

// Every TMDB API request takes a token here first (images are not counted:
// they come from the image servers, which the API limit does not cover).
common::TokenBucket& tmdb_rate_limit();

// The wait between attempts. Tests install one that records instead of
// sleeping; an empty function restores the real wait.
void set_tmdb_sleeper(common::Sleeper sleeper);

// The response cache: app data folder / "cache" / md5(key) + ".json".
std::filesystem::path cache_dir();
std::filesystem::path get_cache_path(std::string_view key);
void setup_cache();      // creates the folder, then clear_old_cache()
void clear_old_cache();  // removes files modified more than CACHE_EXPIRY ago
void save_to_cache(std::string_view key, const Json& value);
std::optional<Json> get_from_cache(std::string_view key);  // nothing when absent, expired or unreadable

// "YYYY-MM-DDTHH:MM:SS[.ffffff]" in local time, the layout of a cache entry.
std::string format_cache_timestamp(std::chrono::system_clock::time_point time);
std::optional<std::chrono::system_clock::time_point> parse_cache_timestamp(std::string_view text);

std::string md5_hex(std::string_view bytes);

}  // namespace vidorel::metadata
