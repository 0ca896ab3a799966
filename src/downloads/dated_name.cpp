#include "downloads/dated_name.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/app_data.h"
#include "common/local_time.h"
#include "common/paths.h"
#include "common/text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vidorel::downloads {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view CLAIMS_FOLDER = "download_names";
constexpr int MAX_COUNTER = 100000;

enum class Claim { made, taken, impossible };

// One token per folder and name, named by a hash of both: a name of any
// length or script gives a short plain token name.
std::string token_name(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::path where = fs::absolute(folder, ec);
  if (ec) where = folder;
  std::string key = common::path_utf8(where.lexically_normal()) + '\n' + name;
#ifdef _WIN32
  key = common::ascii_lower(key);  // names that differ in case only are one file there
#endif
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Creating the token fails for every process but one.
Claim create_token(const fs::path& token) {
#ifndef _WIN32
  const int fd = ::open(token.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return Claim::made;
  }
#else
  if (std::FILE* file = _wfopen(token.c_str(), L"wbx")) {
    std::fclose(file);
    return Claim::made;
  }
#endif
  return errno == EEXIST ? Claim::taken : Claim::impossible;
}

std::optional<fs::path> claims_folder() {
  const auto app_data = common::ensure_app_data_dir();
  if (!app_data) return std::nullopt;
  const fs::path claims = *app_data / std::string(CLAIMS_FOLDER);
  std::error_code ec;
  fs::create_directories(claims, ec);
  if (ec || !fs::is_directory(claims, ec)) return std::nullopt;
  return claims;
}

void forget_old_claims(const fs::path& claims) {
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(claims, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_error;
    const auto written = fs::last_write_time(it->path(), entry_error);
    if (!entry_error && now - written >= DATED_CLAIM_AGE) fs::remove(it->path(), entry_error);
  }
}

// Something of that name is there. When the system cannot say, writing the
// file will fail and tell why.
bool taken_on_disk(const fs::path& path) {
  std::error_code ec;
  const auto type = fs::symlink_status(path, ec).type();
  return type != fs::file_type::not_found && !ec;
}

}  // namespace

std::string dated_download_name(std::time_t when) {
  return common::format_local_time("download_%Y%m%d_%H%M%S", when);
}

std::string claim_dated_name(const fs::path& folder, std::time_t when) {
  const std::string base = dated_download_name(when);
  const auto claims = claims_folder();
  if (claims) forget_old_claims(*claims);
  for (int k = 1; k <= MAX_COUNTER; ++k) {
    const std::string name = k == 1 ? base : base + "_" + std::to_string(k);
    if (taken_on_disk(folder / common::utf8_path(name))) continue;
    if (!claims) return name;
    // A token that cannot be made at all leaves the folder's files to tell.
    if (create_token(*claims / token_name(folder, name)) != Claim::taken) return name;
  }
  return base;
}

}  // namespace vidorel::downloads
