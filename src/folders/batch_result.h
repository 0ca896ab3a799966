#pragma once

#include <filesystem>
#include <vector>

namespace vidorel::folders {

// The outcome of one run, for the CLI's exit code and summary.
struct BatchResult {
  bool started = false;  // false: the links or the save path were refused
  bool stopped = false;  // asked to stop before every link was begun
  int links_total = 0;
  int links_failed = 0;
  int folders_created = 0;    // made, marked and in the index
  int posters_failed = 0;     // titles left without a poster, or with a poster or icon file unwritten
  int titles_incomplete = 0;  // filed without a part of their record or pictures
  std::vector<std::filesystem::path> folders;
};

}  // namespace vidorel::folders
