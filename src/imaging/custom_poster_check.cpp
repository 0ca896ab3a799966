#include "imaging/custom_poster_check.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace vidorel::imaging {
namespace {

constexpr std::string_view ACCEPTED_FORMATS[] = {"jpeg", "png", "bmp", "webp"};

bool accepted_format(const QByteArray& format) {
  for (const auto name : ACCEPTED_FORMATS)
    if (format == QByteArray(name.data(), static_cast<qsizetype>(name.size()))) return true;
  return false;
}

// libjpeg fills a cut-off scan with grey and calls it a success; a whole
// JPEG has its end marker after the last scan (0xFF in scan data is always
// followed by 0x00 or a restart marker, so the pair cannot occur inside).
bool jpeg_is_whole(const QByteArray& bytes) {
  const qsizetype last_scan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
  return last_scan >= 0 && bytes.indexOf(QByteArray("\xFF\xD9", 2), last_scan + 2) >= 0;
}

// A whole PNG ends with its IEND chunk (length 0, type, CRC).
bool png_is_whole(const QByteArray& bytes) {
  static const QByteArray iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  return bytes.indexOf(iend) >= 8;
}

std::optional<QByteArray> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return QByteArray(content.data(), static_cast<qsizetype>(content.size()));
}

}  // namespace

std::optional<std::string> custom_poster_refusal(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return "فایل پوستر پیدا نشد";
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return "فایل پوستر خوانده نشد";
  if (size > CUSTOM_POSTER_MAX_BYTES) return "فایل پوستر بیش از حد بزرگ است";
  const auto bytes = read_bytes(file);
  if (!bytes) return "فایل پوستر خوانده نشد";

  QBuffer buffer;
  buffer.setData(*bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format.isEmpty()) return "فایل پوستر تصویر نیست";
  if (!accepted_format(format))
    return "قالب " + format.toUpper().toStdString() + " برای پوستر پذیرفته نیست (فقط JPEG، PNG، BMP و WebP)";

  const QSize dimensions = reader.size();
  if (!dimensions.isValid() || dimensions.isEmpty()) return "اندازه تصویر پوستر خوانده نشد";
  const std::int64_t pixels = std::int64_t{dimensions.width()} * dimensions.height();
  if (dimensions.width() > CUSTOM_POSTER_MAX_SIDE || dimensions.height() > CUSTOM_POSTER_MAX_SIDE ||
      pixels > CUSTOM_POSTER_MAX_PIXELS)
    return "تصویر پوستر بیش از حد بزرگ است (" + std::to_string(dimensions.width()) + "×" +
           std::to_string(dimensions.height()) + ")";

  QImage image;
  if (!reader.read(&image) || image.isNull()) return "تصویر پوستر کامل خوانده نشد";
  if ((format == "jpeg" && !jpeg_is_whole(*bytes)) || (format == "png" && !png_is_whole(*bytes)))
    return "فایل پوستر ناقص است";
  return std::nullopt;
}

}  // namespace vidorel::imaging
