/*
 * Builds a Windows icon file in memory and writes it to disk. encode_ico compresses every size to
 * PNG first, because the directory at the front needs the length of each image, then appends
 * header, directory and images, all in ICON_SIZES order. write_ico takes an empty result for a
 * failure and leaves the file untouched.
 */
#include "imaging/ico_writer.h"

#include <cstdint>

#include "common/atomic_file.h"
#include "imaging/raster.h"

namespace vidorel::imaging {
namespace {

// Low byte first whatever the machine, as the format wants: 0x0120 goes out as 20 01.
void put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

QByteArray encode_ico(const QImage& icon) {
  if (icon.isNull()) return {};
  const QImage full = resize_lanczos(to_rgba(icon), 256, 256);
  std::array<QByteArray, ICON_SIZES.size()> images;
  for (size_t i = 0; i < ICON_SIZES.size(); ++i) {
    const int size = ICON_SIZES[i];
    // ARGB32 keeps the alpha channel in the PNG even where every pixel is opaque.
    const QImage scaled =
        (size == 256 ? full : resize_lanczos(full, size, size)).convertToFormat(QImage::Format_ARGB32);
    images[i] = encode_png(scaled);
    // One size that fails gives up the whole icon, so no directory entry points at an empty image.
    if (images[i].isEmpty()) return {};
  }
  QByteArray out;
  put16(out, 0);  // reserved
  put16(out, 1);  // type: icon
  put16(out, static_cast<std::uint16_t>(ICON_SIZES.size()));
  // The images start after the 6-byte header and a 16-byte entry per size: 6 + 16 × 7 = 118. If
  // the first takes 500 bytes, the second starts at 618.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(ICON_SIZES.size());
  for (size_t i = 0; i < ICON_SIZES.size(); ++i) {
    const int size = ICON_SIZES[i];
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // width, 0 meaning 256
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // height
    out.append('\0');                                       // no palette
    out.append('\0');                                       // reserved
    put16(out, 1);                                          // colour planes
    put16(out, 32);                                         // bits per pixel
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.append(image);
  return out;
}

bool write_ico(const QImage& icon, const std::filesystem::path& file, std::string* error) {
  const QByteArray bytes = encode_ico(icon);
  if (bytes.isEmpty()) {
    if (error) *error = "the icon could not be encoded";
    return false;
  }
  return common::write_file_atomically(file, std::string_view(bytes.constData(), bytes.size()), error);
}

}  // namespace vidorel::imaging
