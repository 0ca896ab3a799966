#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/install_config.h"
#include "standin_server.h"

namespace vidorel::test_support {

// Smooth bands and discs, different for every seed.
QImage synthetic_poster(int width, int height, std::uint32_t seed);
QImage solid_image(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32);
std::string jpeg_bytes(const QImage& image);

// Serves chosen bodies under /files/<name> on loopback, through the stand-in
// server (its fault injection included), and points the TMDB image base at
// /files so that /t/p/w185/<profile> addresses land here too.
class ImageServer {
 public:
  ImageServer();
  ~ImageServer();

  void put(const std::string& name, std::string body, int status = 200,
           std::string content_type = "image/jpeg");
  // Every answer waits this long, so overlapping requests can be counted.
  void set_delay(std::chrono::milliseconds delay) { delay_ = delay; }
  int most_at_once() const { return most_at_once_; }
  std::string url(const std::string& name) const;
  standin::StandinServer& server() { return *server_; }
  std::vector<std::string> requests() const;

 private:
  struct Answer {
    int status;
    std::string body, type;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
  std::atomic<int> at_once_{0}, most_at_once_{0};
  std::unique_ptr<standin::StandinServer> server_;
  common::InstallConfig previous_;
};

}  // namespace vidorel::test_support
