#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vidorel::common {
namespace {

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

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  auto name = target.filename().string();
  return target.parent_path() / ("." + name + "." + random_suffix() + ".tmp");
}

#ifndef _WIN32
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error, AtomicWriteOptions options) {
  const auto temp = temporary_sibling(target);
  mode_t mode = options.owner_only ? 0600 : 0666;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    set_error(error, "cannot create " + temp.string() + ": " + std::strerror(errno));
    return false;
  }
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      set_error(error, "cannot write " + temp.string() + ": " + std::strerror(errno));
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    set_error(error, "cannot flush " + temp.string() + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    set_error(error, "cannot replace " + target.string() + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
#else
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error, AtomicWriteOptions) {
  const auto temp = temporary_sibling(target);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      set_error(error, "cannot write " + temp.string());
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    set_error(error, "cannot replace " + target.string() + ": " + ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}
#endif

bool read_file(const std::filesystem::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace vidorel::common
