#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/json_io.h"

namespace vidorel::common {

// Values of the installation, from vidorel.json beside the executable (or in
// the resource folder), each overridden by its environment variable.
struct InstallConfig {
  std::string tmdb_api_key;
  std::string tmdb_api_base = "https://api.themoviedb.org";
  std::string tmdb_image_base = "https://image.tmdb.org";
  std::string translate_base = "https://translate.googleapis.com";
  std::string publisher_service;  // empty: usage, inbox and ad calls are skipped
  std::string publisher_site;     // empty: no update checks, no site caption
  std::string ca_bundle;
  std::string update_signer;
  std::filesystem::path source;  // the vidorel.json read, if any

  // Host name of the publisher site ("" when none is configured).
  std::string publisher_site_host() const;
};

struct InstallConfigResult {
  std::optional<InstallConfig> config;
  std::string error;  // names the key, or the line of malformed JSON
};

// Reads and validates: every base must be https://, or http:// on a loopback
// host; the TMDB key, when set, is 32 lower-case hex characters.
InstallConfigResult load_install_config(const std::optional<std::filesystem::path>& file = std::nullopt);

// The configuration in force; loaded on first use. A bad configuration is a
// fatal start-up error for the programs, which call load_install_config first.
const InstallConfig& install_config();
void set_install_config(const InstallConfig& config);

// The host part of an http(s) address; empty when it has none.
std::string url_host(const std::string& url);
bool is_loopback_host(const std::string& host);

// The configuration as JSON with the key masked, for `vidorel-cli config`.
Json describe_install_config(const InstallConfig& config);

}  // namespace vidorel::common
