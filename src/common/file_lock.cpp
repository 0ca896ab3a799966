#include "common/file_lock.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "common/paths.h"

namespace vidorel::common {
namespace {

// Lock files this thread holds, with how many holds each.
thread_local std::map<std::string, int> held_here;

#ifdef _WIN32
std::intptr_t lock_handle(const std::filesystem::path& file, std::string& error) {
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error =
        "cannot open the lock file " + path_utf8(file) + " (error " + std::to_string(::GetLastError()) + ")";
    return -1;
  }
  OVERLAPPED whole{};
  // Without the fail-immediately flag this call waits. The zeroed structure starts the range at
  // offset 0, and the two MAXDWORD values stretch it over the largest possible size.
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = "cannot lock " + path_utf8(file) + " (error " + std::to_string(::GetLastError()) + ")";
    ::CloseHandle(handle);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(handle);
}

void unlock_handle(std::intptr_t handle) {
  // Closing the handle releases its lock.
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}
#else
std::intptr_t lock_handle(const std::filesystem::path& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open the lock file " + path_utf8(file) + ": " + std::strerror(errno);
    return -1;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error = "cannot lock " + path_utf8(file) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

void unlock_handle(std::intptr_t handle) {
  // Closing the only descriptor of the open file releases its lock.
  ::close(static_cast<int>(handle));
}
#endif

}  // namespace

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lock_file, std::string* error) {
  // Normalized, so "a/./b.lock" and "a/b.lock" share one entry. A second system lock through a new
  // descriptor would make the thread wait for itself.
  std::string key = path_utf8(lock_file.lexically_normal());
  if (auto found = held_here.find(key); found != held_here.end()) {
    ++found->second;
    return FileLock(std::move(key), -1);
  }
  std::string reason;
  const std::intptr_t handle = lock_handle(lock_file, reason);
  if (handle == -1) {
    if (error) *error = reason;
    return std::nullopt;
  }
  // Recorded before key is moved into the result.
  held_here[key] = 1;
  return FileLock(std::move(key), handle);
}

FileLock::FileLock(FileLock&& other) noexcept
    : key_(std::exchange(other.key_, std::string())), handle_(std::exchange(other.handle_, -1)) {}

FileLock::~FileLock() {
  // A moved-from object has an empty key and must not lower the count that its successor now
  // answers for.
  if (key_.empty()) return;
  if (auto found = held_here.find(key_); found != held_here.end() && --found->second <= 0)
    held_here.erase(found);
  if (handle_ != -1) unlock_handle(handle_);
}

}  // namespace vidorel::common
