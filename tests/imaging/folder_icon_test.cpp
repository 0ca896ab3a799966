/*
 * Exercises the folder icon from poster to finished folder: the bytes of the encoded ICO, the
 * rendered pixels, the mask the shape is cut from, and the desktop.ini, .hidden and .directory
 * files that make a folder show the icon. The tests share a fixture that points resource lookup at
 * the source tree; two of them redirect it to an empty directory to force the path without a
 * shipped mask. Results are read back from disk rather than taken from the return value alone.
 * Failure cases also check the log or the error string, since false by itself does not say what
 * went wrong.
 */
#include "imaging/folder_icon.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "common/resources.h"
#include "imaging/ico_writer.h"
#include "imaging/raster.h"
#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

// Reads a little-endian value, so bytes 10 27 (hex) give 0x2710 = 10000. The casts matter where
// char is signed: a byte of 0x89 would otherwise widen to a negative number and spoil the upper
// bits. There is no range check, so the caller must know that at + 1 lies inside the string.
unsigned u16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
unsigned u32(const std::string& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

class FolderIconTest : public ::testing::Test {
 protected:
  // Runs before each test, so a resource directory redirected by the previous test does not carry
  // over.
  void SetUp() override { common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources"); }
  std::string log() const { return test_support::read_text(app_ / "orvanta.log"); }
  test_support::ScopedAppData app_;
  test_support::TempDir dir_;
};

TEST_F(FolderIconTest, IcoHoldsSevenPngImagesBehindAValidDirectory) {
  const QByteArray data = encode_ico(test_support::synthetic_poster(400, 400, 2));
  const std::string b(data.constData(), data.size());
  // 6 header bytes and seven 16-byte entries make 118. This is fatal on failure because the
  // directory reads below index the string directly.
  ASSERT_GE(b.size(), 6u + 7 * 16);
  EXPECT_EQ(u16(b, 0), 0u);
  EXPECT_EQ(u16(b, 2), 1u);
  EXPECT_EQ(u16(b, 4), 7u);
  // The first image must start right behind the directory, at 118, and each later one where the
  // previous ended, which rules out gaps and overlaps.
  size_t expected_offset = 6 + 7 * 16;
  for (size_t i = 0; i < 7; ++i) {
    const size_t entry = 6 + 16 * i;
    const int size = ICON_SIZES[i];
    // Width and height have one byte each, so the format writes 256 as 0.
    EXPECT_EQ(static_cast<unsigned char>(b[entry]), size == 256 ? 0 : size);
    EXPECT_EQ(static_cast<unsigned char>(b[entry + 1]), size == 256 ? 0 : size);
    EXPECT_EQ(b[entry + 2], 0);
    EXPECT_EQ(b[entry + 3], 0);
    EXPECT_EQ(u16(b, entry + 4), 1u);
    EXPECT_EQ(u16(b, entry + 6), 32u);
    const unsigned length = u32(b, entry + 8), offset = u32(b, entry + 12);
    EXPECT_EQ(offset, expected_offset);
    expected_offset += length;
    // Each image is a PNG of RGBA (colour type 6) at 8 bits per channel.
    const std::string png = b.substr(offset, length);
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // PNG stores its width big-endian. Reversing the four bytes lets the little-endian reader
    // serve: 256 is 00 00 01 00 in the file and 00 01 00 00 here.
    EXPECT_EQ(u32(std::string{png[19], png[18], png[17], png[16]}, 0), static_cast<unsigned>(size));
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    const auto image = decode_image(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(size, size));
  }
  // The running offset has passed the last image, so equality means no bytes trail behind it.
  EXPECT_EQ(expected_offset, b.size());
  // Qt's own ICO reader agrees.
  QByteArray copy = data;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  EXPECT_EQ(reader.imageCount(), 7);
}

TEST_F(FolderIconTest, IconIsTheFolderShapeWithTheModeCorner) {
  ASSERT_TRUE(save_jpeg(test_support::solid_image(532, 782, qRgb(30, 90, 200)), dir_ / "poster.jpg"));
  struct Case {
    const char* mode;
    QRgb corner;
  };
  // A corner of 0 marks the case without a mode. It cannot clash with a real colour, as qRgb sets
  // alpha to 255.
  for (const Case& c : {Case{"dub", qRgb(255, 204, 0)}, Case{"sub", qRgb(220, 40, 40)}, Case{"", 0}}) {
    const auto icon_file = dir_ / (std::string("icon_") + c.mode + ".ico");
    ASSERT_TRUE(create_folder_icon_from_poster(dir_ / "poster.jpg", icon_file, "folder_mask.png",
                                               std::string("A Title Longer Than Eighteen"), c.mode));
    QImageReader reader(QString::fromStdString(icon_file.string()), "ico");
    QImage biggest;
    // Keeps the widest image, so the test does not depend on the order of sizes in the file.
    for (int i = 0; i < reader.imageCount(); ++i) {
      reader.jumpToImage(i);
      QImage image = reader.read();
      if (image.width() > biggest.width()) biggest = image;
    }
    ASSERT_EQ(biggest.size(), QSize(256, 256));
    biggest = biggest.convertToFormat(QImage::Format_ARGB32);
    // Body of the folder shows the poster; beside the tab it is transparent.
    const QRgb body = biggest.pixel(128, 200);
    EXPECT_EQ(qAlpha(body), 255);
    // The tolerance absorbs small losses from JPEG coding and scaling.
    EXPECT_NEAR(qBlue(body), 200, 4);
    EXPECT_EQ(qAlpha(biggest.pixel(240, 10)), 0);
    if (c.corner) {
      // An exact match includes alpha, so the corner must be opaque and unblended at both points.
      EXPECT_EQ(biggest.pixel(8, 8), c.corner) << c.mode;
      EXPECT_EQ(biggest.pixel(70, 5), c.corner) << c.mode;
    } else {
      EXPECT_NE(biggest.pixel(8, 8), qRgb(255, 204, 0));
    }
  }
}

TEST_F(FolderIconTest, MissingMaskIsGeneratedWhereTheNameLeads) {
  test_support::TempDir resources;
  common::set_resource_dir_for_testing(resources.path());
  ASSERT_TRUE(save_jpeg(test_support::solid_image(100, 150, qRgb(30, 90, 200)), dir_ / "poster.jpg"));
  // This mask name carries a directory, and the generated file is expected there. The bare name
  // used in the next test must leave no file behind.
  const auto mask = dir_ / "made" / "mask.png";
  std::filesystem::create_directories(mask.parent_path());
  ASSERT_TRUE(create_folder_icon_from_poster(dir_ / "poster.jpg", dir_ / "i.ico", mask));
  const auto generated = load_image(mask);
  ASSERT_TRUE(generated);
  ASSERT_EQ(generated->size(), QSize(400, 400));
  // Body from y = 72 with radius 48, tab from x = 32 to 252 and y = 0 to 88.
  EXPECT_EQ(qGray(generated->pixel(300, 72)), 255);
  // Rows 71 and 72 pin the top edge of the body, at an x to the right of the tab.
  EXPECT_EQ(qGray(generated->pixel(300, 71)), 0);
  // The body's rounding cuts off this corner, while the straight left edge further down, at y =
  // 200, is white.
  EXPECT_EQ(qGray(generated->pixel(0, 72)), 0);
  EXPECT_EQ(qGray(generated->pixel(0, 200)), 255);
  EXPECT_EQ(qGray(generated->pixel(140, 0)), 255);
  EXPECT_EQ(qGray(generated->pixel(300, 30)), 0);
  EXPECT_EQ(qGray(generated->pixel(32, 0)), 0);
  // An existing file is left alone.
  test_support::write_text(mask, "keep");
  // The text is no image, so the file's existence is enough to prevent a rewrite.
  create_folder_mask_png(mask);
  EXPECT_EQ(test_support::read_text(mask), "keep");
}

// Without a shipped mask the shape is drawn in memory: nothing lands in the
// folder the program happens to run in.
TEST_F(FolderIconTest, WithoutAShippedMaskNothingIsWrittenToTheWorkingFolder) {
  ASSERT_TRUE(save_jpeg(test_support::solid_image(532, 782, qRgb(30, 90, 200)), dir_ / "poster.jpg"));
  const test_support::TempDir empty_resources, working;
  common::set_resource_dir_for_testing(empty_resources.path());
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(working.path());
  const bool made =
      create_folder_icon_from_poster(dir_ / "poster.jpg", dir_ / "i.ico", "folder_mask.png", {}, "sub");
  // The working directory belongs to the whole process. It is restored before the first assertion,
  // because a fatal one returns at once and would leave later tests in the temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(made) << log();
  EXPECT_TRUE(std::filesystem::is_empty(working.path()));
  QImageReader reader(QString::fromStdString((dir_ / "i.ico").string()), "ico");
  QImage biggest;
  for (int i = 0; i < reader.imageCount(); ++i) {
    reader.jumpToImage(i);
    if (QImage image = reader.read(); image.width() > biggest.width()) biggest = image;
  }
  ASSERT_EQ(biggest.size(), QSize(256, 256));
  biggest = biggest.convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(biggest.pixel(128, 200)), 255);
  EXPECT_EQ(qAlpha(biggest.pixel(240, 10)), 0) << "beside the tab";
}

TEST_F(FolderIconTest, MissingPosterGivesFalseAndALogLine) {
  EXPECT_FALSE(create_folder_icon_from_poster(dir_ / "none.jpg", dir_ / "i.ico"));
  EXPECT_NE(log().find("پوستر برای ساخت آیکن یافت نشد: "), std::string::npos);
  test_support::write_text(dir_ / "bad.jpg", "not an image");
  // A file that exists but cannot be decoded takes another path than a missing one, with its own
  // log message.
  EXPECT_FALSE(create_folder_icon_from_poster(dir_ / "bad.jpg", dir_ / "i.ico"));
  EXPECT_NE(log().find("خطا در ساخت آیکون پوشه: "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "i.ico"));
}

TEST_F(FolderIconTest, OnlyARefusedWriteGivesAReason) {
  // A preset text tells "left untouched" apart from "cleared", which an empty string could not.
  std::string error = "left from before";
  EXPECT_FALSE(
      create_folder_icon_from_poster(dir_ / "none.jpg", dir_ / "i.ico", "folder_mask.png", {}, "", &error));
  EXPECT_EQ(error, "left from before") << "a missing poster is no write failure";
  ASSERT_TRUE(save_jpeg(test_support::synthetic_poster(400, 600, 1), dir_ / "p.jpg"));
  // A folder (not empty) where the icon file would go.
  std::filesystem::create_directories(dir_ / "i.ico");
  // The file inside keeps a plain delete from clearing the way for the icon.
  test_support::write_text(dir_ / "i.ico" / "kept.txt", "x");
  EXPECT_FALSE(
      create_folder_icon_from_poster(dir_ / "p.jpg", dir_ / "i.ico", "folder_mask.png", {}, "", &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;

  error.clear();
  // i.ico is still a folder here, which does not count as an icon file, so the call stops before
  // writing and gives no reason.
  EXPECT_FALSE(set_folder_icon(dir_.path(), "i.ico", &error));
  EXPECT_EQ(error, "") << "no icon file, nothing was changed";
  // With a real icon in place the call gets as far as desktop.ini, which is now the blocked
  // target.
  test_support::write_text(dir_ / "foldericon.ico", "icon");
  std::filesystem::create_directories(dir_ / "desktop.ini");
  test_support::write_text(dir_ / "desktop.ini" / "kept.txt", "x");
  EXPECT_FALSE(set_folder_icon(dir_.path(), "foldericon.ico", &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

TEST_F(FolderIconTest, SetFolderIconWritesDesktopIniAndHidesFiles) {
  test_support::write_text(dir_ / "foldericon.ico", "icon");
  // The foreign section and its key must survive; just the Icon value is replaced.
  test_support::write_text(dir_ / ".directory", "[Dolphin]\nViewMode=1\n[Desktop Entry]\nIcon=old.png\n");
  ASSERT_TRUE(set_folder_icon(dir_.path()));
  // desktop.ini needs CRLF line ends, unlike .hidden and .directory, which use plain LF.
  EXPECT_EQ(test_support::read_text(dir_ / "desktop.ini"),
            "[.ShellClassInfo]\r\nIconResource=foldericon.ico,0\r\nConfirmFileOp=0\r\n");
  EXPECT_EQ(test_support::read_text(dir_ / ".hidden"), "desktop.ini\nfoldericon.ico\n");
  EXPECT_EQ(test_support::read_text(dir_ / ".directory"),
            "[Dolphin]\nViewMode=1\n[Desktop Entry]\nIcon=./foldericon.ico\n");
  // The folder stays writable, and a second setup succeeds without duplicates.
  test_support::write_text(dir_ / "later.txt", "x");
  ASSERT_TRUE(set_folder_icon(dir_.path()));
  EXPECT_EQ(test_support::read_text(dir_ / ".hidden"), "desktop.ini\nfoldericon.ico\n");
}

TEST_F(FolderIconTest, SetFolderIconWithoutTheIconWritesNothing) {
  EXPECT_FALSE(set_folder_icon(dir_.path()));
  // The icon is looked for before anything is written, so a failed call leaves no half-configured
  // folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_NE(log().find("فایل آیکن برای پوشه پیدا نشد: "), std::string::npos);
  EXPECT_EQ(desktop_ini_text("other.ico"),
            "[.ShellClassInfo]\r\nIconResource=other.ico,0\r\nConfirmFileOp=0\r\n");
}

}  // namespace
}  // namespace vidorel::imaging
