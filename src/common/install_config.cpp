#include "common/install_config.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/resources.h"
#include "common/text.h"
#include "platform/platform.h"

namespace vidorel::common {
namespace {

// One row ties a JSON name to its field through a member pointer, so loading, checking and
// describing can loop over the settings. A null env means the environment cannot override that
// setting; is_base marks addresses that go through check_base.
struct Key {
  const char* name;
  const char* env;
  std::string InstallConfig::*field;
  bool is_base;
};

// A new row here is enough for a setting to be read from the file, overridden, checked and
// described.
const Key KEYS[] = {
    {"tmdb_api_key", "VIDOREL_TMDB_API_KEY", &InstallConfig::tmdb_api_key, false},
    {"tmdb_api_base", "VIDOREL_TMDB_API_BASE", &InstallConfig::tmdb_api_base, true},
    {"tmdb_image_base", "VIDOREL_TMDB_IMAGE_BASE", &InstallConfig::tmdb_image_base, true},
    {"translate_base", "VIDOREL_TRANSLATE_BASE", &InstallConfig::translate_base, true},
    {"publisher_service", "VIDOREL_PUBLISHER_SERVICE", &InstallConfig::publisher_service, true},
    {"publisher_site", "VIDOREL_PUBLISHER_SITE", &InstallConfig::publisher_site, true},
    {"ca_bundle", "VIDOREL_CA_BUNDLE", &InstallConfig::ca_bundle, false},
    {"update_signer", nullptr, &InstallConfig::update_signer, false},
};

// Guards current, which stays empty until the first install_config() or set_install_config().
std::mutex config_mutex;
std::optional<InstallConfig> current;

bool is_tmdb_key(const std::string& key) {
  return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string check_base(const char* key, const std::string& value) {
  const auto text = ascii_lower(value);
  const bool https = text.rfind("https://", 0) == 0;
  const bool http = text.rfind("http://", 0) == 0;
  if ((!https && !http) || url_host(value).empty())
    return std::string(key) + ": \"" + value + "\" is not an http(s) address";
  if (http && !is_loopback_host(url_host(value)))
    return std::string(key) + ": \"" + value + "\" must use https:// (plain http is only for loopback hosts)";
  return {};
}

// The executable's folder wins over the resource folder. The error_code overload makes an
// unreadable candidate count as absent instead of throwing.
std::optional<std::filesystem::path> default_config_file() {
  std::error_code ec;
  for (const auto& dir : {platform::executable_dir(), resource_dir()}) {
    if (dir.empty()) continue;
    auto candidate = dir / "vidorel.json";
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::string url_host(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return {};
  auto rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The path and query are already gone, so an '@' in them cannot be mistaken for the end of the
  // user part.
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  // An IPv6 host holds colons itself, so it is cut at the bracket and not at the port colon:
  // "[::1]:80" gives "::1". A missing bracket gives no host.
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
  }
  return ascii_lower(rest.substr(0, rest.find(':')));
}

// Expects the form url_host returns: lower case, without brackets or port.
bool is_loopback_host(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  if (host.rfind("127.", 0) != 0) return false;
  // The prefix alone would also accept a name such as "127.example.com"; its letters fail here.
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string InstallConfig::publisher_site_host() const {
  return publisher_site.empty() ? std::string() : url_host(publisher_site);
}

InstallConfigResult load_install_config(const std::optional<std::filesystem::path>& file) {
  InstallConfig config;
  const auto path = file ? file : default_config_file();
  if (path) {
    std::string text;
    // A file that was named or found must be readable. When there is none at all, defaults and
    // environment are enough.
    if (!read_file(*path, text)) return {std::nullopt, "cannot read " + path->string()};
    std::string parse_error;
    auto parsed = parse_json(text, &parse_error);
    if (!parsed) {
      // nlohmann reports the byte offset; turn it into a line number.
      std::string where;
      if (auto at = parse_error.find("at line "); at != std::string::npos)
        where = parse_error.substr(at, parse_error.find(',', at) - at);
      return {std::nullopt,
              path->string() + ": malformed JSON" + (where.empty() ? "" : " " + where) + ": " + parse_error};
    }
    if (!parsed->is_object()) return {std::nullopt, path->string() + ": the top level must be an object"};
    for (const auto& key : KEYS) {
      if (!parsed->contains(key.name)) continue;
      const auto& value = (*parsed)[key.name];
      if (!value.is_string()) return {std::nullopt, std::string(key.name) + ": must be a text"};
      // A key that is present replaces the default even when its text is empty, which is how a
      // file clears a base address.
      config.*key.field = value.get<std::string>();
    }
    config.source = *path;
  }
  for (const auto& key : KEYS) {
    if (!key.env) continue;
    // A variable that is set but empty also overrides the file's value.
    if (const char* value = std::getenv(key.env)) config.*key.field = value;
  }
  for (const auto& key : KEYS) {
    const auto& value = config.*key.field;
    if (key.is_base && !value.empty()) {
      if (auto problem = check_base(key.name, value); !problem.empty()) return {std::nullopt, problem};
      // Addresses are joined with paths that begin with "/".
      while (!(config.*key.field).empty() && (config.*key.field).back() == '/')
        (config.*key.field).pop_back();
    }
  }
  if (!config.tmdb_api_key.empty() && !is_tmdb_key(config.tmdb_api_key))
    return {std::nullopt, "tmdb_api_key: must be 32 lower-case hexadecimal characters"};
  if (!config.tmdb_api_key.empty()) register_log_secret(config.tmdb_api_key);
  return {config, {}};
}

const InstallConfig& install_config() {
  std::lock_guard lock(config_mutex);
  if (!current) {
    auto loaded = load_install_config();
    // A configuration that fails to load is replaced by the plain defaults and kept, so later
    // calls do not try again. Loading runs with config_mutex held, so nothing it calls may come
    // back to install_config().
    current = loaded.config ? *loaded.config : InstallConfig{};
  }
  return *current;
}

void set_install_config(const InstallConfig& config) {
  std::lock_guard lock(config_mutex);
  current = config;
  if (!config.tmdb_api_key.empty()) register_log_secret(config.tmdb_api_key);
}

Json describe_install_config(const InstallConfig& config) {
  Json out = Json::object();
  for (const auto& key : KEYS) {
    const auto& value = config.*key.field;
    // An empty key is shown as empty, so the output still tells whether one is set.
    out[key.name] = (key.field == &InstallConfig::tmdb_api_key && !value.empty()) ? "****" : value;
  }
  out["source"] = config.source.empty() ? "(defaults and environment)" : path_utf8(config.source);
  return out;
}

}  // namespace vidorel::common
