/*
 * Makes test pictures in memory and serves chosen answers over HTTP from a local server.
 * ImageServer starts the server and points the installed configuration's tmdb_image_base at it;
 * its destructor undoes both. put() fills answers_ while the route's handler reads it on server
 * threads, so both take mutex_.
 */
#include "imaging_fixtures.h"

#include <cmath>
#include <stdexcept>
#include <thread>

#include "imaging/raster.h"
#include "standin_fixture.h"

namespace vidorel::test_support {

// The same size and seed give the same picture. The factors keep red within 18 to 238, green
// within 28 to 228 and blue below 210, so no clamping is needed.
QImage synthetic_poster(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGB32);
  const double phase = seed * 1.7;
  for (int y = 0; y < height; ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const int r = static_cast<int>(128 + 110 * std::sin(6.0 * u + phase) * std::cos(4.0 * v));
      const int g = static_cast<int>(128 + 100 * std::cos(5.0 * v + phase * 0.5));
      const double dx = u - 0.5, dy = v - 0.6;
      const int b = dx * dx + dy * dy < 0.02 ? 20 : static_cast<int>(60 + 150 * v);
      p[x] = qRgb(r, g, b);
    }
  }
  return image;
}

QImage solid_image(int width, int height, QRgb colour, QImage::Format format) {
  QImage image(width, height, format);
  // A QColor is converted to the image's format, alpha included; a bare number would be taken as a
  // raw pixel value.
  image.fill(QColor::fromRgba(colour));
  return image;
}

std::string jpeg_bytes(const QImage& image) {
  const QByteArray bytes = imaging::encode_jpeg(image, 90);
  return std::string(bytes.constData(), bytes.size());
}

ImageServer::ImageServer() : previous_(common::install_config()) {
  server_ = std::make_unique<standin::StandinServer>(test_standin_options());
  server_->get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    const int now = ++at_once_;
    // Raises the peak without a lock: a failed exchange loads the current peak into seen, and the
    // loop ends once that is no lower than now.
    for (int seen = most_at_once_; now > seen && !most_at_once_.compare_exchange_weak(seen, now);) {
    }
    // Sleeps before taking mutex_, so that requests can overlap; under the lock they would wait in
    // line.
    std::this_thread::sleep_for(delay_.load());
    --at_once_;
    std::lock_guard lock(mutex_);
    auto it = answers_.find(request.matches[1]);
    if (it == answers_.end()) {
      response.status = 404;
      response.set_content("<html><body>not found</body></html>", "text/html");
      return;
    }
    response.status = it->second.status;
    response.set_content(it->second.body, it->second.type);
  });
  std::string error;
  // Throws before the configuration is touched, since the destructor does not run for a half-built
  // object.
  if (!server_->start(&error)) throw std::runtime_error("image server did not start: " + error);
  common::InstallConfig config = previous_;
  config.tmdb_image_base = server_->base_url() + "/files";
  common::set_install_config(config);
}

ImageServer::~ImageServer() {
  server_->stop();
  common::set_install_config(previous_);
}

// Can be called while the server runs; a second call with the same name replaces the answer.
void ImageServer::put(const std::string& name, std::string body, int status, std::string content_type) {
  std::lock_guard lock(mutex_);
  answers_[name] = Answer{status, std::move(body), std::move(content_type)};
}

std::string ImageServer::url(const std::string& name) const { return server_->base_url() + "/files/" + name; }

std::vector<std::string> ImageServer::requests() const { return server_->request_log(); }

}  // namespace vidorel::test_support
