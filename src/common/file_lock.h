#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vidorel::common {

// An exclusive lock on a lock file, held for the life of the object, that
// keeps other processes (and other threads) out of a read-modify-write of a
// shared file. flock() on POSIX, LockFileEx() on Windows; the system drops
// the lock when the holder dies, so a crash never leaves it held.
//
// A thread that already holds the lock on the same file gets a nested hold
// that adds nothing and releases nothing, so a locked operation may call
// another one that locks too. Nested holds must end before the outer one.
class FileLock {
 public:
  // Waits until the lock is had. The lock file is made when missing and
  // never removed (removing it would let two holders lock different files).
  // Nothing, with the reason in error, when the file cannot be opened.
  static std::optional<FileLock> acquire(const std::filesystem::path& lock_file,
                                         std::string* error = nullptr);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  FileLock(std::string key, std::intptr_t handle) : key_(std::move(key)), handle_(handle) {}

  std::string key_;            // empty once moved from
  std::intptr_t handle_ = -1;  // -1 for a nested hold
};

}  // namespace vidorel::common
