/*
 * Runs poster downloads against a test image server and checks what they leave behind: files in a
 * temporary folder, lines in the log, and the pauses asked for between attempts. The fixture
 * supplies the server and folders and records the pauses. A test puts bytes on the server, calls
 * download_poster, then reads back the stored picture, the composite or the trailer shortcut. Log
 * lines and recorded pauses add up during a test, so a count covers each download made before it.
 * Some tests call the helpers for names, scaling, decoding and shortcuts directly.
 */
#include "imaging/poster_store.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "common/resources.h"
#include "imaging/raster.h"
#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

// Counts occurrences that do not overlap, as the search resumes behind each match: "aa" is found
// once in "aaa". The part must not be empty, since its length is what moves the search on.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class PosterStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
    // The pause is noted and the call returns at once, so the retry tests take no real time and
    // can compare the exact waits.
    set_poster_retry_sleeper_for_testing([this](std::chrono::milliseconds wait) { waits_.push_back(wait); });
  }
  // The installed function holds a pointer to this fixture, so it must be gone before the fixture
  // is destroyed.
  void TearDown() override { set_poster_retry_sleeper_for_testing({}); }
  // Reads the whole file afresh on each call, so text logged by a later download is seen too.
  std::string log() const { return test_support::read_text(app_ / "orvanta.log"); }

  std::vector<std::chrono::milliseconds> waits_;
  test_support::ScopedAppData app_;
  test_support::ImageServer server_;
  test_support::TempDir folder_;
};

// Both sides grow by 32 pixels, 500 to 532 and 750 to 782. The colon is dropped from the file
// name, and since no extras are passed the log says the conditions for a composite are not met.
TEST_F(PosterStoreTest, StoresTheDecoratedPosterAt532By782) {
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 1)));
  ASSERT_TRUE(download_poster(server_.url("p.jpg"), folder_.path(), "Film: One_1.jpg",
                              common::ProxyChoice::direct()));
  const auto stored = load_image(folder_ / "Film One_1.jpg");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), QSize(532, 782));
  EXPECT_NE(log().find("پوستر با موفقیت دانلود شد: Film One_1.jpg"), std::string::npos);
  EXPECT_NE(log().find("شرایط ساخت پوستر ترکیبی فراهم نیست:"), std::string::npos);
}

TEST_F(PosterStoreTest, BodiesOf1024BytesOrLessCountAsNoData) {
  // A real JPEG padded to the size asked for.
  std::string jpeg = test_support::jpeg_bytes(test_support::solid_image(8, 8, qRgb(1, 2, 3)));
  // The padding below is an unsigned subtraction, which would wrap round to a huge length if the
  // JPEG were larger than the target size.
  ASSERT_LT(jpeg.size(), 1024u);
  // Exactly 1024 bytes, the largest body still refused; the next one has 1025 and passes. Both
  // hold the same valid JPEG, so the length alone decides.
  server_.put("short.jpg", jpeg + std::string(1024 - jpeg.size(), '\0'));
  server_.put("enough.jpg", jpeg + std::string(1025 - jpeg.size(), '\0'));
  EXPECT_FALSE(
      download_poster(server_.url("short.jpg"), folder_.path(), "a.jpg", common::ProxyChoice::direct()));
  // One line per attempt: a body that is too short is retried like any other failure, up to three
  // attempts.
  EXPECT_EQ(count(log(), "هیچ داده‌ای برای پوستر دانلود نشد:"), 3u);
  EXPECT_NE(log().find("دانلود پوستر پس از 3 تلاش ناموفق بود: " + server_.url("short.jpg")),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.jpg"));
  EXPECT_TRUE(
      download_poster(server_.url("enough.jpg"), folder_.path(), "b.jpg", common::ProxyChoice::direct()));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "b.jpg"));
}

TEST_F(PosterStoreTest, HttpErrorsAndErrorPagesAreFailedAttempts) {
  // Both pages are well over 1024 bytes, so they fail for their status or content and not for
  // their length.
  server_.put("gone.jpg", "<html>" + std::string(4000, '.') + "</html>", 404, "text/html");
  server_.put("page.jpg", "<html>" + std::string(5000, '.') + "</html>", 200, "text/html");
  EXPECT_FALSE(
      download_poster(server_.url("gone.jpg"), folder_.path(), "a.jpg", common::ProxyChoice::direct()));
  EXPECT_EQ(count(log(), "خطا در دانلود پوستر: HTTP 404"), 3u);
  // Three attempts have two pauses between them, and none after the last. This must be checked
  // before the second download, which adds its own pauses to the same list.
  EXPECT_EQ(waits_.size(), 2u);
  EXPECT_EQ(count(log(), "تلاش 3 برای دانلود پوستر: "), 1u);
  // An HTML page served as 200 is not kept as a ".jpg".
  EXPECT_FALSE(
      download_poster(server_.url("page.jpg"), folder_.path(), "b.jpg", common::ProxyChoice::direct()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "b.jpg"));
  EXPECT_EQ(count(log(), "the response is not an image"), 3u);
}

// Bytes that begin like a picture but do not decode whole (a damaged or cut
// JPEG, a PNG header alone, a picture too large to hold) are no poster: each
// attempt fails, nothing is stored, and the caller hears of it.
TEST_F(PosterStoreTest, APictureThatDoesNotDecodeWholeIsNeverStored) {
  const std::string jpeg = test_support::jpeg_bytes(test_support::synthetic_poster(100, 150, 1));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"damaged JPEG", "\xFF\xD8\xFF\xE0" + std::string(5000, '\x01')},
      {"JPEG cut short", jpeg.substr(0, jpeg.size() * 2 / 3)},
      {"PNG header alone", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A shorter body would be turned away by the length rule and never reach the decoder.
    ASSERT_GT(c.bytes.size(), 1024u);
    server_.put("broken.jpg", c.bytes);
    EXPECT_FALSE(
        download_poster(server_.url("broken.jpg"), folder_.path(), "x.jpg", common::ProxyChoice::direct()));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "x.jpg"));
    EXPECT_NE(log().find("خطا در پردازش تصویر x.jpg: "), std::string::npos);
  }
  // 30000 × 30000 pixels in a few hundred bytes: refused before decoding.
  QImage wide(30000, 1, QImage::Format_Grayscale8);
  // QImage leaves new pixels uninitialised; one even row also compresses to very little.
  wide.fill(0);
  std::string error;
  std::string png;
  {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    png = bytes.toStdString();
  }
  // Claim 30000 rows in the header, with the header's checksum to match.
  png.replace(20, 4, std::string("\x00\x00\x75\x30", 4));
  // Bitwise CRC-32 as PNG uses it, lowest bit first. The term 0u - (crc & 1u) is all ones when the
  // low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
  const auto crc32 = [](std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
  };
  // The signature takes bytes 0 to 7 and the chunk length 8 to 11. The checksum covers the 4-byte
  // chunk type and 13 bytes of header data, 12 to 28, which include the height at 20 to 23. It is
  // stored from byte 29, high byte first. With a stale checksum the file could be rejected as
  // corrupt before its size mattered.
  const std::uint32_t crc = crc32(std::string_view(png).substr(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  EXPECT_FALSE(decode_image(png, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST_F(PosterStoreTest, RetriesAfterFailuresWithGrowingPauses) {
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(100, 150, 1)));
  standin::Fault fault;
  // The first two requests fail with these statuses and the third gets the picture, hence two
  // pauses, 2 and then 4 seconds, and two error lines.
  fault.statuses = {503, 502};
  server_.server().set_fault("/files/p.jpg", fault);
  ASSERT_TRUE(download_poster(server_.url("p.jpg"), folder_.path(), "p.jpg", common::ProxyChoice::direct()));
  EXPECT_EQ(waits_,
            (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2), std::chrono::seconds(4)}));
  EXPECT_EQ(count(log(), "خطا در دانلود پوستر: "), 2u);
  EXPECT_NE(log().find("تلاش 3 برای دانلود پوستر: "), std::string::npos);
}

TEST_F(PosterStoreTest, CompositeTrailerAndPosterWithTheirNames) {
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 1)));
  PosterExtras extras;
  // A second poster, the info and a summary together let the composite be built; the log line
  // checked below reports on these three.
  extras.extra_posters = {test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 2))};
  extras.info_dict = Json{{"عنوان", "بندر آرام"}, {"امتیاز IMDb", 7.8}};
  extras.summary = "خلاصه‌ای کوتاه.";
  // Just the first address ends up in the shortcut.
  extras.trailer_urls = {"https://www.youtube.com/watch?v=abc123", "https://www.youtube.com/watch?v=other"};
  extras.title = "بندر: آرام";
  ASSERT_TRUE(download_poster(server_.url("p.jpg"), folder_.path(), "Harbour_1.JPG",
                              common::ProxyChoice::direct(), extras));
  const auto composite = load_image(folder_ / "composite_Harbour_1.JPG");
  ASSERT_TRUE(composite);
  EXPECT_EQ(composite->size(), QSize(2024, 1524));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Harbour_1.JPG"));
  EXPECT_EQ(test_support::read_text(folder_ / "بندر آرام - تیزر.url"),
            "[InternetShortcut]\r\nURL=https://www.youtube.com/watch?v=abc123\r\nIconFile=shell32.dll,13\r\n"
            "IconIndex=13\r\n");
  EXPECT_NE(log().find("اطلاعات موجود: پوستر دوم: True, info_dict: True, summary: True"), std::string::npos);
  EXPECT_NE(log().find("پوستر ترکیبی با موفقیت ساخته شد"), std::string::npos);
}

// The ending is compared without regard to case and kept as written, so "A_1.JpG" gains nothing
// while "A_1.png" becomes "A_1.png.jpg". Forbidden and control characters are deleted, not
// replaced: "A: B?_1" gives "A B_1".
TEST_F(PosterStoreTest, CompositeNamesGainJpgUnlessTheyEndInIt) {
  struct Case {
    const char* poster;
    const char* composite;
  };
  for (const Case& c : {Case{"A_1.jpg", "composite_A_1.jpg"}, Case{"A_1.JpG", "composite_A_1.JpG"},
                        Case{"A_1.png", "composite_A_1.png.jpg"}, Case{"A: B?_1", "composite_A B_1.jpg"},
                        Case{"Tab\tNew\nLine_1.jpg", "composite_TabNewLine_1.jpg"}})
    EXPECT_EQ(composite_file_name(c.poster), c.composite);
}

// The composite is an extra: its failure is logged, but the poster itself is stored and the call
// still returns true.
TEST_F(PosterStoreTest, BadSecondPosterStopsOnlyTheComposite) {
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 1)));
  PosterExtras extras;
  extras.extra_posters = {"not an image"};
  extras.info_dict = Json{{"عنوان", "x"}};
  extras.summary = "y";
  ASSERT_TRUE(download_poster(server_.url("p.jpg"), folder_.path(), "A_1.jpg", common::ProxyChoice::direct(),
                              extras));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "A_1.jpg"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "composite_A_1.jpg"));
  EXPECT_NE(log().find("خطا در بارگذاری پوستر دوم: "), std::string::npos);
  EXPECT_NE(log().find("خطا در فرآیند ساخت پوستر ترکیبی: "), std::string::npos);
}

TEST_F(PosterStoreTest, TheReportNamesOnlyTheWritesThatFailed) {
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 1)));
  server_.put("gone.jpg", "<html>" + std::string(4000, '.') + "</html>", 404, "text/html");
  const std::string second = test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 2));
  // The two error flags tell which write should be reported. A failed download or an undecodable
  // second poster is not a write error, so both flags are false there.
  struct Case {
    const char* name;
    const char* address;
    const char* taken;  // a folder (not empty) where this file would go
    std::string second_poster;
    bool stored;
    bool poster_error, composite_error;
  } cases[] = {
      {"poster refused", "p.jpg", "A_1.jpg", second, false, true, false},
      {"composite refused", "p.jpg", "composite_A_1.jpg", second, true, false, true},
      {"not found", "gone.jpg", nullptr, second, false, false, false},
      {"second poster broken", "p.jpg", nullptr, "not an image", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir folder;
    if (c.taken) {
      // A folder under the target's name makes that one write fail while the rest of the directory
      // stays writable.
      std::filesystem::create_directories(folder / c.taken);
      test_support::write_text(folder / c.taken / "kept.txt", "x");
    }
    PosterExtras extras;
    extras.extra_posters = {c.second_poster};
    extras.info_dict = Json{{"عنوان", "x"}};
    extras.summary = "y";
    PosterWriteReport report;
    // Old text is put in on purpose: the checks below then prove that the call clears the fields
    // for writes that did not fail.
    report.poster_error = report.composite_error = "left from before";
    EXPECT_EQ(download_poster(server_.url(c.address), folder.path(), "A_1.jpg", common::ProxyChoice::direct(),
                              extras, &report),
              c.stored);
    EXPECT_EQ(report.poster_error.has_value(), c.poster_error) << report.poster_error.value_or("");
    EXPECT_EQ(report.composite_error.has_value(), c.composite_error) << report.composite_error.value_or("");
    for (const auto& error : {report.poster_error, report.composite_error}) {
      if (error) {
        // The system's own reason must get through to the report, not just the fact of a failure.
        EXPECT_NE(error->find("Is a directory"), std::string::npos) << *error;
      }
    }
  }
}

TEST_F(PosterStoreTest, CustomPosterWinsOverTheAddressAndMakesNoComposite) {
  // 3000 × 4500 is limited by its height: 1080 / 4500 = 0.24, and 3000 × 0.24 = 720.
  ASSERT_TRUE(save_jpeg(test_support::synthetic_poster(3000, 4500, 5), folder_ / "custom.jpg"));
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 1)));
  PosterExtras extras;
  extras.custom_poster = folder_ / "custom.jpg";
  // These extras would be enough for a composite, so its absence below is due to the custom
  // poster.
  extras.extra_posters = {test_support::jpeg_bytes(test_support::synthetic_poster(500, 750, 2))};
  extras.info_dict = Json{{"عنوان", "x"}};
  extras.summary = "y";
  // This folder does not exist yet; storing the poster has to create it.
  const auto out = folder_.path() / "title";
  ASSERT_TRUE(download_poster(server_.url("p.jpg"), out, "T_1.jpg", common::ProxyChoice::direct(), extras));
  const auto stored = load_image(out / "T_1.jpg");
  ASSERT_TRUE(stored);
  // Reduced to 720 × 1080, then the badge with its one frame.
  EXPECT_EQ(stored->size(), QSize(736, 1096));
  EXPECT_FALSE(std::filesystem::exists(out / "composite_T_1.jpg"));
  // The server was never asked, so the address is not even tried once the custom poster is stored.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_NE(log().find("پوستر کاستوم با موفقیت ذخیره شد: T_1.jpg"), std::string::npos);
}

TEST_F(PosterStoreTest, UnreadableCustomPosterFallsBackToTheDownload) {
  test_support::write_text(folder_ / "custom.jpg", "not a picture");
  PosterExtras extras;
  extras.custom_poster = folder_ / "custom.jpg";
  // The placeholder is no address that can be fetched, so after the custom poster fails the
  // download also uses up its three attempts and the result is false.
  EXPECT_FALSE(download_poster(std::string(CUSTOM_POSTER_PLACEHOLDER), folder_.path(), "T_1.jpg",
                               common::ProxyChoice::direct(), extras));
  EXPECT_NE(log().find("خطا در پردازش پوستر کاستوم: "), std::string::npos);
  EXPECT_EQ(count(log(), " برای دانلود پوستر: " + std::string(CUSTOM_POSTER_PLACEHOLDER)), 3u);
  EXPECT_EQ(waits_.size(), 2u);
}

TEST_F(PosterStoreTest, OptimizeReducesIntoTheBoxAndFlattensOntoWhite) {
  EXPECT_EQ(optimize_image(test_support::synthetic_poster(3000, 4500, 1)).size(), QSize(720, 1080));
  // Here the width is the limit: 1920 / 4000 = 0.48, and 1000 × 0.48 = 480. The smaller picture in
  // the next check is not enlarged.
  EXPECT_EQ(optimize_image(test_support::synthetic_poster(4000, 1000, 1)).size(), QSize(1920, 480));
  EXPECT_EQ(optimize_image(test_support::synthetic_poster(300, 200, 1)).size(), QSize(300, 200));
  // Black at alpha 128 over white leaves 255 − 128 = 127 in each channel; the check allows one
  // level for rounding.
  const QImage half = test_support::solid_image(10, 10, qRgba(0, 0, 0, 128), QImage::Format_ARGB32);
  const QImage flat = optimize_image(half);
  EXPECT_FALSE(flat.hasAlphaChannel());
  EXPECT_NEAR(qRed(flat.pixel(5, 5)), 127, 1);
}

TEST_F(PosterStoreTest, TrailerShortcutOnlyWithAddressesAndRefusesLineBreaks) {
  save_trailer_urls({}, folder_.path(), "T");
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
  // A line break in the address would start a new line in the shortcut, here a second IconFile
  // entry, so it is refused with an exception.
  EXPECT_THROW(save_trailer_urls({"https://www.youtube.com/watch?v=a\r\nIconFile=x"}, folder_.path(), "T"),
               std::invalid_argument);
  // Separators are deleted from the title, so the shortcut stays in the folder.
  save_trailer_urls({"https://www.youtube.com/watch?v=a"}, folder_.path(), "../x");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "..x - تیزر.url"));
  PosterExtras extras;
  extras.trailer_urls = {"https://www.youtube.com/watch?v=a"};
  server_.put("p.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(100, 150, 1)));
  ASSERT_TRUE(
      download_poster(server_.url("p.jpg"), folder_.path(), "p.jpg", common::ProxyChoice::direct(), extras));
  // The extras have addresses but no title. No shortcut is written then, not even one whose name
  // begins with the bare separator.
  EXPECT_FALSE(std::filesystem::exists(folder_ / " - تیزر.url"));
  // The two entries are the "..x" shortcut from above and p.jpg.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 2);
}

// A shortcut opens what it names, so only web addresses are written.
TEST_F(PosterStoreTest, TrailerShortcutTakesOnlyWebAddresses) {
  // The scheme is matched without regard to case, and something must follow "://". A leading space
  // is refused, not trimmed, and "httpx" shows that a scheme merely starting with "http" is not
  // enough.
  struct Case {
    const char* url;
    bool written;
  } cases[] = {
      {"https://www.youtube.com/watch?v=a", true},
      {"http://www.youtube.com/watch?v=a", true},
      {"HTTPS://www.youtube.com/watch?v=a", true},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"javascript:alert(1)", false},
      {"ms-settings:", false},
      {"https://", false},
      {"httpx://example.com", false},
      {" https://www.youtube.com/watch?v=a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    test_support::TempDir folder;
    if (c.written) {
      save_trailer_urls({c.url}, folder.path(), "T");
      EXPECT_EQ(test_support::read_text(folder / "T - تیزر.url"), trailer_shortcut_text(c.url));
    } else {
      EXPECT_THROW(save_trailer_urls({c.url}, folder.path(), "T"), std::invalid_argument);
      // The address is checked before the file is created, so a refusal leaves no empty shortcut
      // behind.
      EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
  }
}

}  // namespace
}  // namespace vidorel::imaging
