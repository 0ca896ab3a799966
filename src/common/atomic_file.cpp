#include "common/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/log.h"
#include "common/paths.h"

namespace vidorel::common {
namespace {

// Eight hex digits from the random device and four from a process-wide counter, so two threads
// asking at the same time differ in the counter part even if the device repeats itself. The
// counter part wraps: call 65537 gets 0000 again, like the first.
std::string random_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%08x%04x", device(), counter++ & 0xffffu);
  return buffer;
}

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// ".NAME.<12 hex>.tmp" (temporary_sibling) and the platform layer's
// ".hidden.tmp<pid>" and ".directory.tmp<pid>".
bool temporary_name(const std::string& name) {
  static const std::regex sibling(R"(\..+\.[0-9a-f]{12}\.tmp)");
  static const std::regex small_file(R"(\.(hidden|directory)\.tmp[0-9]+)");
  return std::regex_match(name, sibling) || std::regex_match(name, small_file);
}

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  auto name = path_utf8(target.filename());
  // The temporary's name must fit where the target's does: "." + name +
  // ".<12 hex>.tmp" within 255 bytes, cut between whole characters.
  constexpr std::size_t room = 255 - 18;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return target.parent_path() / utf8_path("." + name + "." + random_suffix() + ".tmp");
}

#ifndef _WIN32
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                           AtomicWriteOptions options) {
  const auto temp = temporary_sibling(target);
  mode_t mode = options.owner_only ? 0600 : 0666;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    set_error(error, "cannot create " + path_utf8(temp) + ": " + std::strerror(errno));
    return false;
  }
  // Held until the close: clean_stale_temporaries leaves a locked file alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      set_error(error, "cannot write " + path_utf8(temp) + ": " + std::strerror(errno));
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    set_error(error, "cannot flush " + path_utf8(temp) + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    set_error(error, "cannot replace " + path_utf8(target) + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
#else
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                           AtomicWriteOptions) {
  const auto temp = temporary_sibling(target);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      set_error(error, "cannot write " + path_utf8(temp));
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    set_error(error, "cannot replace " + path_utf8(target) + ": " + ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}
#endif

bool held_by_writer(const std::filesystem::path& file) {
#ifndef _WIN32
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
#else
  (void)file;
  return false;
#endif
}

int clean_stale_temporaries(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  int removed = 0;
  try {
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code entry_error;
      if (!temporary_name(path_utf8(it->path().filename())) || !it->is_regular_file(entry_error)) continue;
      // A writer that has just made its file may not hold the lock yet.
      const auto written = fs::last_write_time(it->path(), entry_error);
      if (entry_error || now - written < STALE_TEMPORARY_AGE || held_by_writer(it->path())) continue;
      if (fs::remove(it->path(), entry_error)) ++removed;
    }
  } catch (const std::exception& e) {
    log_debug("clean_stale_temporaries: " + std::string(e.what()));
  }
  if (removed > 0)
    log_info("فایل\u200cهای موقت ناتمام پاک شد (" + std::to_string(removed) + "): " + path_utf8(folder));
  return removed;
}

bool read_file(const std::filesystem::path& file, std::string& bytes, std::string* error) {
  std::error_code ec;
  // Some systems let a stream open a folder and fail only on reading, so folders are refused
  // first.
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::directory) {
    set_error(error, path_utf8(file) + " is a folder, not a file");
    return false;
  }
  // The stream reports a failed read by throwing from its buffer; a read
  // error is an answer here, not an exception.
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      set_error(error, "cannot open " + path_utf8(file) + (ec ? ": " + ec.message() : std::string()));
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      set_error(error, "cannot read " + path_utf8(file));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    set_error(error, "cannot read " + path_utf8(file) + ": " + e.what());
    return false;
  }
}

std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& file, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int number = 0; number < 1000; ++number) {
    auto kept = file;
    kept += number == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(number);
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    if (fs::symlink_status(kept, ec).type() != fs::file_type::not_found) continue;
#ifndef _WIN32
    // A hard link never replaces a name that appeared meanwhile.
    if (::link(file.c_str(), kept.c_str()) == 0) {
      ::unlink(file.c_str());
      return kept;
    }
    if (errno == EEXIST) continue;
    // These three errors are taken to mean that a hard link is not possible here, and only then
    // does the code go on to the rename.
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) {
      set_error(error,
                "cannot keep " + path_utf8(file) + " as " + path_utf8(kept) + ": " + std::strerror(errno));
      return std::nullopt;
    }
#endif
    fs::rename(file, kept, ec);
    if (!ec) return kept;
    set_error(error, "cannot keep " + path_utf8(file) + " as " + path_utf8(kept) + ": " + ec.message());
    return std::nullopt;
  }
  set_error(error, "too many kept copies of " + path_utf8(file));
  return std::nullopt;
}

}  // namespace vidorel::common
