#pragma once

#include <string>
#include <vector>

#include "downloads/direct_download.h"

namespace vidorel::test_support {

// What a download told the user, in order: log lines, information and error
// boxes as "title|text".
struct DownloadRecorder {
  std::vector<std::string> lines;
  std::vector<std::string> infos;
  std::vector<std::string> errors;

  downloads::DownloadReporter reporter() {
    downloads::DownloadReporter r;
    r.log = [this](const std::string& line) { lines.push_back(line); };
    r.info = [this](const std::string& title, const std::string& text) {
      infos.push_back(title + "|" + text);
    };
    r.error = [this](const std::string& title, const std::string& text) {
      errors.push_back(title + "|" + text);
    };
    return r;
  }
};

}  // namespace vidorel::test_support
