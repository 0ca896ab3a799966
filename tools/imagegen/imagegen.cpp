// vidorel-imagegen resources DIR          writes i.png, folder_mask.png, icon.ico into DIR
// vidorel-imagegen poster FILE W H SEED   a synthetic poster (JPEG) for tests and demos

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "imaging/ico_writer.h"
#include "imaging/raster.h"

namespace {

using vidorel::imaging::save_jpeg;
using vidorel::imaging::save_png;

// The logo: a blue-violet rounded tile with a film frame and a play mark.
QImage draw_logo(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before painting; the corners outside the
  // tile stay transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // All measures below are fractions of the side, so the logo keeps its shape at the sizes used
  // here, 256 and 232.
  const double s = size;
  QLinearGradient tile(0, 0, s, s);
  tile.setColorAt(0, QColor(0, 170, 255));
  tile.setColorAt(1, QColor(140, 60, 255));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.2 * s, 0.2 * s);
  // Film perforations along the top and bottom edges.
  p.setBrush(QColor(255, 255, 255, 200));
  // The five holes start at 0.17, 0.31, 0.45, 0.59 and 0.73 of the width; the second row mirrors
  // the first, 0.12 from the bottom edge.
  for (int i = 0; i < 5; ++i) {
    const double x = 0.17 * s + i * 0.14 * s;
    p.drawRoundedRect(QRectF(x, 0.12 * s, 0.08 * s, 0.07 * s), 0.02 * s, 0.02 * s);
    p.drawRoundedRect(QRectF(x, 0.81 * s, 0.08 * s, 0.07 * s), 0.02 * s, 0.02 * s);
  }
  // The corners average to (0.50, 0.50), so the triangle's centre of mass sits in the middle of
  // the tile.
  QPainterPath play;
  play.moveTo(0.40 * s, 0.32 * s);
  play.lineTo(0.70 * s, 0.50 * s);
  play.lineTo(0.40 * s, 0.68 * s);
  play.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(play);
  return image;
}

// The folder shape of the generated mask, anti-aliased.
QImage draw_folder_mask(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The body starts at 0.18 of the height and the tab ends at 0.22, so they overlap and leave no
  // seam: at 400 pixels, rows 72 to 88.
  p.drawRoundedRect(QRectF(0, 0.18 * h, w, 0.82 * h), 0.12 * h, 0.12 * h);
  p.drawRoundedRect(QRectF(0.08 * w, 0, 0.55 * w, 0.22 * h), 0.08 * h, 0.08 * h);
  // Painting must be finished before the pixels are converted. White on black then becomes one
  // grey byte per pixel, with the smoothed edges in between.
  p.end();
  return image.convertToFormat(QImage::Format_Grayscale8);
}

// The program icon: an amber folder carrying the logo tile.
QImage draw_app_icon() {
  const int s = 256;
  QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 160, 30));
  // The tab is drawn first, so the body, which starts at 60, covers its lower part.
  p.drawRoundedRect(QRectF(12, 34, 120, 50), 14, 14);
  QLinearGradient body(0, 60, 0, 240);
  body.setColorAt(0, QColor(255, 205, 80));
  body.setColorAt(1, QColor(240, 150, 20));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(12, 60, 232, 180), 22, 22);
  // The 232 pixel logo is drawn at half size, centred across the folder: 70 + 58 = 128.
  p.drawImage(QRectF(70, 88, 116, 116), draw_logo(232));
  return image;
}

// Bands, discs and a gradient, seeded, so a test can tell posters apart.
QImage draw_poster(int w, int h, unsigned seed) {
  // The standard fixes this generator's sequence for a seed. An added or removed draw shifts all
  // the later ones and so changes the posters of existing seeds.
  std::mt19937 random(seed);
  auto channel = [&] { return static_cast<int>(random() % 256); };
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, w * 0.3, h);
  sky.setColorAt(0, QColor(channel(), channel(), channel()));
  // Dividing by three keeps the lower colour dark, at most 85 per channel.
  sky.setColorAt(1, QColor(channel() / 3, channel() / 3, channel() / 3));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    QRadialGradient glow(random() % w, random() % h, 40 + random() % (w / 2));
    glow.setColorAt(0, QColor(channel(), channel(), channel(), 220));
    // Beyond its radius a gradient goes on with its last colour; that one is transparent, so
    // filling the whole image leaves the rest as it was.
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(glow);
    p.drawRect(image.rect());
  }
  p.setBrush(QColor(255, 255, 255, 60));
  // Four faint bars, at 0.55, 0.63, 0.71 and 0.79 of the height.
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(0, h * (0.55 + 0.08 * i), w, h * 0.02));
  p.setBrush(QColor(20, 20, 20));
  p.drawEllipse(QPointF(w * 0.5, h * 0.62), w * 0.12, w * 0.12);
  p.drawRoundedRect(QRectF(w * 0.36, h * 0.70, w * 0.28, h * 0.3), w * 0.05, w * 0.05);
  return image;
}

int fail(const std::string& what) {
  std::cerr << "vidorel-imagegen: " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::string error;
  if (mode == "resources" && argc == 3) {
    const std::filesystem::path dir = argv[2];
    // A failure stops the run at once; files written before it stay in the folder.
    if (!save_png(draw_logo(256).convertToFormat(QImage::Format_ARGB32), dir / "i.png", &error))
      return fail(error);
    if (!save_png(draw_folder_mask(400, 400), dir / "folder_mask.png", &error)) return fail(error);
    if (!vidorel::imaging::write_ico(draw_app_icon(), dir / "icon.ico", &error)) return fail(error);
    return 0;
  }
  if (mode == "poster" && argc == 6) {
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    // atoi gives 0 for text that is no number, so "abc" as a width ends here too.
    if (w <= 0 || h <= 0) return fail("bad size");
    if (!save_jpeg(draw_poster(w, h, static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10))), argv[2],
                   &error))
      return fail(error);
    return 0;
  }
  std::cerr << "usage: vidorel-imagegen resources DIR | poster FILE WIDTH HEIGHT SEED\n";
  // Wrong usage exits with 2, a failed job with 1, so scripts can tell them apart.
  return 2;
}
