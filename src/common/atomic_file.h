#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vidorel::common {

struct AtomicWriteOptions {
  bool owner_only = false;  // create the file 0600 on POSIX
};

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target, so readers see the old file or the new
// one, never half of either. On failure the target is untouched, the temporary
// file is removed and error (when given) receives a readable reason. On POSIX
// the temporary file is locked (flock) while it is written.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error = nullptr, AtomicWriteOptions options = {});

// A temporary name beside the target, for data streamed in over time and
// renamed into place by the caller once complete.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// A temporary file untouched this long, and not locked, was left by a
// writer that died (a kill, a crash, a power cut).
inline constexpr std::chrono::minutes STALE_TEMPORARY_AGE{1};

// Removes from the folder (not below it) the temporary files that writers
// left behind: those of write_file_atomically and temporary_sibling, and
// those of the platform layer's ".hidden" and ".directory", when last written
// STALE_TEMPORARY_AGE ago or more and not locked by a live writer (POSIX; on
// Windows a file still open cannot be removed). How many went; an INFO record
// when any did. Never throws.
int clean_stale_temporaries(const std::filesystem::path& folder);

// Whether a live writer holds the file's lock (POSIX; false on Windows, where
// a file still open cannot be removed anyway). An unopenable file counts as held.
bool held_by_writer(const std::filesystem::path& file);

// Reads a whole file; false, with the reason in error (when given), when it
// cannot be read: missing, a folder, refused, or a read error. Never throws.
bool read_file(const std::filesystem::path& file, std::string& bytes, std::string* error = nullptr);

// Moves a file that cannot be used out of the way before it is replaced:
// "NAME.corrupt", or "NAME.corrupt.1", ".2", ... when that name is taken, so
// an earlier kept copy is never overwritten. The new name, or nothing with
// the reason in error.
std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& file,
                                                std::string* error = nullptr);

}  // namespace vidorel::common
