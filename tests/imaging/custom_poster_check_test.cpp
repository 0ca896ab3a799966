/*
 * Builds small image files in memory, writes them to temporary folders and checks which ones
 * custom_poster_refusal turns down. An empty result means the file is accepted; otherwise the
 * result holds the reason as text. The helpers damage or alter valid JPEG and PNG bytes, the case
 * table pairs those bytes with a file name and a verdict, and the last tests cover missing paths
 * and the wording of the reason.
 */
#include "imaging/custom_poster_check.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

using test_support::TempDir;

std::string png_bytes(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data.toStdString();
}

// Bitwise CRC-32 as PNG chunks use it. The subtraction turns the low bit into a mask: 1 gives all
// ones and mixes the polynomial in, 0 gives zero and leaves only the shift.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four existing bytes, high byte first, so at + 4 must not pass the end: 20000 (0x4E20)
// becomes 00 00 4E 20.
void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((value >> (24 - 8 * k)) & 0xFF);
}

// A whole, well-formed PNG whose header claims width x height pixels.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string bytes = png_bytes(test_support::solid_image(2, 2, qRgb(10, 20, 30)));
  // signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC
  put_be32(bytes, 16, width);
  put_be32(bytes, 20, height);
  // The checksum covers the chunk type and its 13 data bytes, 4 + 13 = 17 from offset 12. It must
  // follow both size writes, or the header would be corrupt as well as oversized.
  put_be32(bytes, 29, crc32(std::string_view(bytes).substr(12, 17)));
  return bytes;
}

std::string good_jpeg() { return test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 7)); }

std::string jpeg_up_to_first_scan() {
  const std::string whole = good_jpeg();
  // FF DA opens the scan, so only the headers remain.
  return whole.substr(0, whole.find("\xFF\xDA"));
}

const char* const SVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"300\">"
    "<rect width=\"200\" height=\"300\" fill=\"red\"/></svg>";

struct PosterCase {
  const char* name;
  const char* file_name;
  std::string bytes;
  bool accepted;
};

// The end chunk is 12 bytes: length, type and CRC, with no data.
std::vector<PosterCase> cases() {
  const std::string jpeg = good_jpeg();
  const std::string png = png_bytes(test_support::synthetic_poster(60, 90, 3));
  return {
      {"small JPEG", "poster.jpg", jpeg, true},
      {"small PNG", "poster.png", png, true},
      {"PNG named .jpg (the content decides)", "poster.jpg", png, true},
      {"JPEG header without a scan", "header.jpg", jpeg_up_to_first_scan(), false},
      {"JPEG cut off in its scan", "cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3), false},
      {"JPEG of two bytes", "soi.jpg", "\xFF\xD8", false},
      {"PNG cut in half", "cut.png", png.substr(0, png.size() / 2), false},
      {"PNG without its end chunk", "noend.png", png.substr(0, png.size() - 12), false},
      {"PNG claiming 20000 x 20000", "huge.png", png_claiming(20000, 20000), false},
      {"PNG claiming 12001 x 10", "wide.png", png_claiming(12001, 10), false},
      {"PNG claiming 10000 x 10000 (too many pixels)", "square.png", png_claiming(10000, 10000), false},
      {"SVG", "poster.svg", SVG, false},
      {"SVG named .png", "poster.png", SVG, false},
      {"text file", "poster.jpg", "not an image at all\n", false},
      {"empty file", "empty.png", "", false},
  };
}

TEST(CustomPosterCheckTest, OnlyWholeReadableImagesOfASaneSizeServe) {
  for (const auto& c : cases()) {
    TempDir dir;
    const auto file = dir.path() / c.file_name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the check reads them.
    std::ofstream(file, std::ios::binary) << c.bytes;
    const auto refusal = custom_poster_refusal(file);
    EXPECT_EQ(!refusal.has_value(), c.accepted) << c.name << ": " << refusal.value_or("accepted");
  }
}

TEST(CustomPosterCheckTest, MissingFileAndFolderAreRefused) {
  TempDir dir;
  EXPECT_TRUE(custom_poster_refusal(dir.path() / "absent.jpg"));
  EXPECT_TRUE(custom_poster_refusal(dir.path()));
}

TEST(CustomPosterCheckTest, RefusalSaysWhy) {
  TempDir dir;
  const auto svg = dir.path() / "a.svg";
  std::ofstream(svg, std::ios::binary) << SVG;
  // An accepted file yields "" here, so the search fails and so does the test.
  EXPECT_NE(custom_poster_refusal(svg).value_or("").find("SVG"), std::string::npos);
  const auto huge = dir.path() / "huge.png";
  std::ofstream(huge, std::ios::binary) << png_claiming(20000, 20000);
  EXPECT_NE(custom_poster_refusal(huge).value_or("").find("20000×20000"), std::string::npos);
}

}  // namespace
}  // namespace vidorel::imaging
