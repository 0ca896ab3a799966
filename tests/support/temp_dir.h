#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vidorel::test_support {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / std::filesystem::u8path(name);
  }

 private:
  std::filesystem::path path_;
};

// A temporary app data folder that the core uses for the life of the object.
class ScopedAppData {
 public:
  ScopedAppData();
  ~ScopedAppData();
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
};

std::string read_text(const std::filesystem::path& file);

// The app data folder's log as "LEVEL - message" lines (time stamps dropped).
std::vector<std::string> log_records(const ScopedAppData& app);
void write_text(const std::filesystem::path& file, const std::string& text);

}  // namespace vidorel::test_support
