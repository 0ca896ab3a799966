/*
 * Renders composite posters from simple inputs and checks chosen pixels, which pins the layout
 * down to single columns. The CompositeTest fixture supplies two posters, the facts and a summary;
 * tests add thumbnails or cast to those inputs before rendering. Tests that need downloads use a
 * test image server, which also records the requests and how many ran at once. The last test
 * builds a demo title from fetched pictures and compares a reduced copy with a stored golden,
 * which needs the accent colours seeded first.
 */
#include "composite_poster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "decorations.h"
#include "image_fetch.h"
#include "imaging_fixtures.h"
#include "install_config.h"
#include "persian_text.h"
#include "raster.h"
#include "resources.h"
#include "standin_fixture.h"
#include "temp_dir.h"
#include "title_lookup.h"
#include "title_record.h"

namespace vidorel::imaging {
namespace {

constexpr int F = 12;  // the final frame shifts every canvas coordinate

// Takes canvas coordinates: the 2000 x 1500 canvas lies F pixels inside the 2024 x 1524 picture,
// so canvas (0, 0) is picture pixel (12, 12).
QRgb at(const QImage& image, int x, int y) { return image.pixel(x + F, y + F); }

// The facts behind the info column. ZeroAndDashFactsAreNotDrawn counts the lines these values
// produce, so filling in or blanking a field here changes its expected heights.
Json sample_info_dict() {
  metadata::TitleRecordParts parts;
  parts.title_en = "The Quiet Harbour";
  parts.title_fa = "بندر آرام";
  parts.genres = {"درام", "رازآلود"};
  parts.release_year = "2021";
  parts.rating = 7.8;
  parts.country = "ایران";
  parts.language = "فارسی";
  // Zero on purpose, as one of the four facts that must not be drawn.
  parts.budget = 0;
  parts.revenue = 5400000;
  parts.runtime = 118;
  parts.vote_count = 1234;
  parts.director = "سارا احمدی";
  parts.actors = "علی رضایی, Jean Dupont";
  parts.production_company = "Harbour Films";
  return metadata::info_dict(metadata::TitleRecord(metadata::make_title_record(parts)));
}

// Mixes right-to-left Persian with a Latin name and digits, so that drawing the summary meets both
// directions.
const char* SUMMARY =
    "ناخدای پیری که سال‌ها از دریا دور بوده، برای یافتن برادر گمشده‌اش به بندری کوچک در "
    "جنوب "
    "بازمی‌گردد. "
    "او در میان مه و باران با رازهایی روبه‌رو می‌شود که مردم شهر پنهان کرده‌اند. Captain Nour در "
    "سال "
    "1998 رفت.";

class CompositeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before anything is drawn, so that the resources come from the source tree.
    common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
    // One flat colour, because the background is derived from this poster and its expected value
    // can then be worked out by hand.
    inputs_.poster1 = test_support::solid_image(532, 782, qRgb(200, 100, 50));
    inputs_.poster2 = test_support::synthetic_poster(500, 750, 2);
    inputs_.info_dict = sample_info_dict();
    inputs_.summary = SUMMARY;
    inputs_.site_caption = "quorvel.example";
  }
  CompositeInputs inputs_;
};

TEST_F(CompositeTest, SizeFramesAndBackground) {
  const QImage image = render_composite_poster(inputs_);
  // An assertion rather than an expectation, since the fixed pixel positions below make sense at
  // this size alone.
  ASSERT_EQ(image.size(), QSize(2024, 1524));
  for (QPoint p : {QPoint(0, 0), QPoint(2023, 1523), QPoint(5, 700), QPoint(1000, 1520)})
    EXPECT_EQ(image.pixel(p), qRgb(0, 150, 255));
  // The 18 outlines of both frames, from the outside in.
  const QRgb table[18] = {qRgb(100, 200, 255), qRgb(100, 200, 255), qRgb(100, 200, 255), qRgb(100, 200, 255),
                          qRgb(100, 200, 255), qRgb(100, 200, 255), qRgb(49, 98, 125),   qRgb(40, 81, 104),
                          qRgb(32, 65, 83),    qRgb(24, 49, 62),    qRgb(16, 32, 41),    qRgb(8, 16, 20),
                          qRgb(39, 78, 100),   qRgb(32, 65, 83),    qRgb(26, 52, 66),    qRgb(19, 39, 50),
                          qRgb(13, 26, 33),    qRgb(6, 13, 16)};
  // k steps inwards from an edge. The second poster's frame is read from x 1300 and from x 1950,
  // the info frame from x 10 and up from y 1025. A frame that is off by one pixel shifts the
  // sequence and fails where the colours change.
  for (int k = 0; k < 18; ++k) {
    EXPECT_EQ(at(image, 1300 + k, 600), table[k]) << "poster frame " << k;
    EXPECT_EQ(at(image, 1950 - k, 600), table[k]) << "poster frame right " << k;
    EXPECT_EQ(at(image, 10 + k, 600), table[k]) << "info frame " << k;
    EXPECT_EQ(at(image, 700, 1025 - k), table[k]) << "info frame bottom " << k;
  }
  // Background: poster 1's colour at about 75/255.
  const QRgb background = at(image, 1980, 1040);
  // 200, 100 and 50 times 75/255 give 58.8, 29.4 and 14.7, hence 59, 29 and 15.
  EXPECT_NEAR(qRed(background), 59, 1);
  EXPECT_NEAR(qGreen(background), 29, 1);
  EXPECT_NEAR(qBlue(background), 15, 1);
  // Inside the second poster, clear of its frame.
  const QImage poster2 = resize_lanczos(inputs_.poster2, 650, 975);
  // The poster's corner is at canvas (1300, 50), so this reads its pixel (325, 500). Exact
  // equality requires the renderer to scale to 650 x 975 with the same result as resize_lanczos.
  EXPECT_EQ(at(image, 1300 + 325, 50 + 500), poster2.pixel(325, 500));
  // Outside the rounded corners of poster and frames the background shows.
  EXPECT_EQ(at(image, 1300, 50), background);
  EXPECT_EQ(at(image, 1950, 1025), background);
}

TEST_F(CompositeTest, ThumbnailSlotsAreCentredAndAFailedSlotStaysEmpty) {
  // The outline colour belongs to the slot's index, so a failed slot does not pass its colour on
  // to the next one.
  const QRgb colours[5] = {qRgb(255, 140, 0), qRgb(128, 0, 255), qRgb(255, 0, 80), qRgb(255, 220, 0),
                           qRgb(0, 150, 255)};
  struct Case {
    int count;
    int failed;  // -1: none
    std::vector<int> xs;
  };
  // Slots are 236 wide and 266 apart, centred on x 1000. Five take 5 * 236 + 4 * 30 = 1300 and
  // start at 350; two take 502 and start at 749. The last case keeps the five positions although
  // slot 1 has no picture.
  for (const Case& c : {Case{5, -1, {350, 616, 882, 1148, 1414}}, Case{2, -1, {749, 1015}},
                        Case{1, -1, {882}}, Case{5, 1, {350, 616, 882, 1148, 1414}}}) {
    // The fixture's inputs are reused for each case, so the previous case's thumbnails must go
    // first.
    inputs_.thumbnails.clear();
    for (int i = 0; i < c.count; ++i) {
      if (i == c.failed) {
        inputs_.thumbnails.emplace_back(std::nullopt);
      } else {
        // The red value differs per slot, so pictures drawn in the wrong order are noticed.
        inputs_.thumbnails.emplace_back(test_support::solid_image(500, 750, qRgb(20 * i, 200, 90)));
      }
    }
    const QImage image = render_composite_poster(inputs_);
    for (int i = 0; i < c.count; ++i) {
      const int x = c.xs[i];
      if (i == c.failed) {
        // A failed slot must show neither a picture in its middle nor an outline at its edge.
        EXPECT_NE(at(image, x + 118, 1055 + 173), qRgb(20 * i, 200, 90));
        EXPECT_NE(at(image, x + 1, 1055 + 173), colours[i]);
        continue;
      }
      EXPECT_EQ(at(image, x + 118, 1055 + 173), qRgb(20 * i, 200, 90)) << c.count << " slot " << i;
      EXPECT_EQ(at(image, x + 1, 1055 + 173), colours[i]) << c.count << " slot " << i;
      EXPECT_EQ(at(image, x + 236, 1055 + 173), colours[i]) << "outline one column past the frame";
      EXPECT_NE(at(image, x - 1, 1055 + 173), colours[i]);
    }
  }
}

TEST_F(CompositeTest, CastOfFourWithoutTheSecondPhotoClosesUpToThree) {
  common::InstallConfig config = common::install_config();
  test_support::ImageServer server;
  const QRgb faces[] = {qRgb(250, 0, 0), qRgb(0, 250, 0), qRgb(0, 0, 250)};
  server.put("t/p/w185/a.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(185, 278, 1)));
  server.put("t/p/w185/c.jpg", test_support::jpeg_bytes(test_support::solid_image(185, 278, faces[1])));
  server.put("t/p/w185/d.jpg", test_support::jpeg_bytes(test_support::solid_image(185, 278, faces[2])));
  // The second entry has no photo and the fifth lies beyond the first four, which makes the order
  // of the two rules visible in the result.
  const Json credits = Json::parse(R"({"cast": [
      {"name": "علی رضایی", "profile_path": "/a.jpg"}, {"name": "مینا", "profile_path": null},
      {"name": "Jean Dupont", "profile_path": "/c.jpg"}, {"name": "نگار", "profile_path": "/d.jpg"},
      {"name": "Fifth", "profile_path": "/e.jpg"}]})");
  inputs_.cast = fetch_cast_photos(credits, common::ProxyChoice::direct());
  // The first four are chosen before those without a photo are dropped, so three remain and the
  // fifth does not move up.
  ASSERT_EQ(inputs_.cast.size(), 3u);
  EXPECT_EQ(inputs_.cast[1].name, "Jean Dupont");
  const QImage image = render_composite_poster(inputs_);
  // Starts at 1 because the first photo is a patterned picture with no single colour to compare.
  for (int j = 1; j < 3; ++j) {
    // Photos are 100 apart with their centre 40 in, so for j = 1 this reads x 860 + 100 + 40 =
    // 1000.
    const QRgb centre = at(image, 860 + 100 * j + 40, 1380 + 40);
    // The tolerance leaves room for the small colour changes of JPEG compression.
    EXPECT_NEAR(qRed(centre), qRed(faces[j]), 3);
    EXPECT_NEAR(qGreen(centre), qGreen(faces[j]), 3);
    EXPECT_NEAR(qBlue(centre), qBlue(faces[j]), 3);
  }
  // The strip of three starts at 860: where a fourth photo would start (810) is background.
  EXPECT_EQ(at(image, 810 + 40, 1380 + 40), at(image, 780, 1380 + 40));
  // The photo is round: its square's corner shows what lies under it.
  EXPECT_NE(at(image, 960 + 1, 1380 + 1), at(image, 960 + 40, 1380 + 40));
  // The fifth photo must not even be requested; leaving it out of the picture would not be enough.
  for (const auto& request : server.requests()) EXPECT_EQ(request.find("/e.jpg"), std::string::npos);
}

TEST_F(CompositeTest, ZeroAndDashFactsAreNotDrawn) {
  // The summary's one line follows the facts, so its lowest ink row moves by
  // 45 per fact line drawn (70 for the title).
  auto summary_bottom = [](const Json& info) {
    // On a black canvas, light pixels are text. The scan goes up from the bottom and returns the
    // first row with a pixel brighter than 128 between x 600 and 1290, which is the lowest row of
    // the summary.
    QImage canvas = test_support::solid_image(2000, 1500, qRgb(0, 0, 0));
    draw_info_column(canvas, info, "الف");
    for (int y = 1499; y >= 0; --y)
      for (int x = 600; x <= 1290; ++x)
        if (qRed(canvas.pixel(x, y)) > 128) return y;
    // No text was found; the check that the baseline is above 0 catches this.
    return -1;
  };
  const Json info = sample_info_dict();
  // The summary's position without any facts. The checks below compare differences from it, so the
  // font's own measurements cancel out.
  const int none = summary_bottom(Json::object());
  ASSERT_GT(none, 0);
  // Title and every fact but budget 0 and the three "-" rows.
  EXPECT_EQ(summary_bottom(info) - none, 70 + 45 * (15 - 4));
  Json fewer = info;
  // Blanks a fact in each of three ways, as 0, "-" and an empty string, and empties the title too.
  // Seven of 15 facts are now skipped and the title's 70 is gone, leaving 45 * 8 = 360.
  fewer["امتیاز IMDb"] = 0;
  fewer["زمان"] = "-";
  fewer["ژانر"] = "";
  fewer["عنوان"] = "";
  EXPECT_EQ(summary_bottom(fewer) - none, 45 * (15 - 7));
}

TEST_F(CompositeTest, FactKeysAreTheFactSheetsLabels) {
  const Json info = sample_info_dict();
  std::set<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.insert(key);
  // Looks for these exact labels; further keys in the dictionary do not matter.
  for (const char* key :
       {"امتیاز IMDb", "تعداد رأی‌ها", "کشور", "سال", "زمان", "رده سنی", "فروش هفتگی"})
    EXPECT_TRUE(keys.count(key)) << key;
}

TEST_F(CompositeTest, CreateWritesTheJpegAndFetchesThumbnailsInOrder) {
  test_support::ScopedAppData app;
  test_support::ImageServer server;
  server.put("one.jpg", test_support::jpeg_bytes(test_support::solid_image(500, 750, qRgb(0, 200, 0))));
  // Small enough to be turned down for its size, which gives the first of the two log messages
  // looked for below.
  server.put("tiny.jpg", std::string(1024, 'x'));
  // Answers with status 200 and more than 3000 bytes, so it gets past the size check and fails
  // when it is opened as an image.
  server.put("page.jpg", "<html>" + std::string(3000, ' ') + "</html>", 200, "text/html");
  test_support::TempDir dir;
  // Six addresses for five slots: the last one must not be fetched. Two bad answers sit in slots 1
  // and 2, between good ones.
  const std::vector<std::string> urls = {server.url("one.jpg"),  server.url("tiny.jpg"),
                                         server.url("page.jpg"), server.url("one.jpg"),
                                         server.url("one.jpg"),  server.url("one.jpg")};
  const QImage image = create_composite_poster(inputs_.poster1, inputs_.poster2, inputs_.info_dict, SUMMARY,
                                               dir / "composite.jpg", urls, Json());
  // The written file is checked for its size; the colours are checked on the returned image.
  const auto written = load_image(dir / "composite.jpg");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), QSize(2024, 1524));
  // Slot i has its centre at x 350 + 266 * i + 118, so the good pictures must appear in their own
  // slots, with 1 and 2 left empty.
  for (int i : {0, 3, 4}) EXPECT_EQ(at(image, 350 + 266 * i + 118, 1228), qRgb(0, 200, 0)) << i;
  for (int i : {1, 2}) EXPECT_NE(at(image, 350 + 266 * i + 118, 1228), qRgb(0, 200, 0)) << i;
  // Five fetches at most, and the log reads in slot order.
  EXPECT_EQ(server.requests().size(), 5u);
  const std::string log = test_support::read_text(app / "orvanta.log");
  const auto small = log.find("پوستر کوچک دریافتی خیلی کوچک یا خالی است.");
  const auto broken = log.find("خطا در باز کردن یا تبدیل عکس کوچک: ");
  ASSERT_NE(small, std::string::npos);
  ASSERT_NE(broken, std::string::npos);
  // The tiny file is in slot 1 and the page in slot 2, so their messages must come in that order
  // however the fetches finish.
  EXPECT_LT(small, broken);
}

TEST_F(CompositeTest, StripFetchesOverlapButNeverMoreThanFour) {
  test_support::ScopedAppData app;
  test_support::ImageServer server;
  // Holds each answer back so that requests overlap. Without the delay one could be finished
  // before the next begins, and the lower bound below would fail.
  server.set_delay(std::chrono::milliseconds(150));
  std::vector<std::string> urls;
  for (int i = 0; i < 5; ++i) {
    // Appended, not "t" + a temporary, which trips GCC 12's -Wrestrict at -O3.
    const std::string name = std::string("t").append(std::to_string(i)).append(".jpg");
    // Slot i gets a picture of its own colour, whatever order the answers come in.
    server.put(name, test_support::jpeg_bytes(test_support::solid_image(220, 330, qRgb(40 * i, 100, 100))));
    urls.push_back(server.url(name));
  }
  const auto thumbs = fetch_thumbnails(urls, common::ProxyChoice::direct());
  ASSERT_EQ(thumbs.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(thumbs[i]);
    // Slot 3, for example, expects a red of 120, so a picture returned under another slot's index
    // is off by at least 40.
    EXPECT_NEAR(qRed(thumbs[i]->pixel(100, 100)), 40 * i, 3);
  }
  EXPECT_LE(server.most_at_once(), MAX_PARALLEL_FETCHES);
  // Two at once is enough to prove overlap; reaching the full limit would depend on how the
  // threads are scheduled.
  EXPECT_GE(server.most_at_once(), 2);
}

TEST_F(CompositeTest, WritingIntoAMissingFolderThrowsAndLogs) {
  test_support::ScopedAppData app;
  test_support::TempDir dir;
  // The parent folder does not exist and must not be created; the failed save has to reach both
  // the caller and the log.
  EXPECT_THROW(create_composite_poster(inputs_.poster1, inputs_.poster2, inputs_.info_dict, SUMMARY,
                                       dir / "missing" / "c.jpg"),
               std::runtime_error);
  EXPECT_NE(test_support::read_text(app / "orvanta.log").find("خطا در ذخیره پوستر ترکیبی: "),
            std::string::npos);
}

// The demo catalogue's first title, fetched from the stand-in as the batch
// run would, against a small golden copy of its composite. After a change to
// the picture or to the demo catalogue, VIDOREL_REGENERATE_GOLDENS=1 writes a
// new golden (and VIDOREL_COMPOSITE_OUT=FILE keeps the full-size picture, as PNG
// when FILE ends in .png).
TEST(DemoCompositeTest, FirstDemoTitleMatchesItsGolden) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  test_support::ScopedAppData app;
  test_support::StandinFixtureOptions options;
  options.catalogue = std::filesystem::path(VIDOREL_SOURCE_DIR) / "resources" / "demo";
  test_support::StandinFixture standin(options);
  const auto record = metadata::get_movie_or_tv_info("tt9000001", common::ProxyChoice::direct());
  ASSERT_TRUE(record);
  const auto urls = record->poster_urls();
  // urls[0] and urls[1] are read below without further checks.
  ASSERT_GE(urls.size(), 2u);
  // A picture that cannot be decoded fails the test and becomes a null image, so the empty
  // optional is not dereferenced.
  auto fetch = [](const std::string& url) {
    const auto response = fetch_url(url, std::chrono::seconds(10), common::ProxyChoice::direct());
    auto image = decode_image(response.body);
    EXPECT_TRUE(image) << url;
    return image ? *image : QImage();
  };

  // The badge's captions pick accents too; these seeds give the golden's.
  seed_accent_colours(2);
  CompositeInputs in;
  in.poster1 =
      add_neon_border(add_logo_and_text(fetch(urls[0]), logo_file(), std::string("quorvel.example")));
  in.poster2 = fetch(urls[1]);
  in.info_dict = metadata::info_dict(*record);
  in.summary = record->overview();
  // Starts at the second address, so urls[1] serves both as the second poster and as the first
  // thumbnail.
  in.thumbnails =
      fetch_thumbnails(std::vector<std::string>(urls.begin() + 1, urls.end()), common::ProxyChoice::direct());
  in.cast = fetch_cast_photos(record->credits_data(), common::ProxyChoice::direct());
  in.site_caption = "quorvel.example";
  EXPECT_FALSE(in.cast.empty());
  // Seeded again so that the accents picked while rendering do not depend on how many the badge
  // used up.
  seed_accent_colours(7);
  const QImage picture = render_composite_poster(in);
  ASSERT_EQ(picture.size(), QSize(2024, 1524));
  // Done before the comparison, so the full-size picture is there to look at even when the golden
  // does not match.
  if (const char* out = std::getenv("VIDOREL_COMPOSITE_OUT")) {
    // A .png name keeps the exact pixels, for comparing two builds.
    const std::filesystem::path file(out);
    file.extension() == ".png" ? save_png(picture, file) : save_jpeg(picture, file);
  }

  const QImage small = resize_lanczos(picture, 337, 254);
  const auto golden = std::filesystem::path(VIDOREL_TEST_DATA_DIR) / "imaging" / "demo_composite_golden.png";
  // A new golden is read back and compared below like a stored one.
  if (std::getenv("VIDOREL_REGENERATE_GOLDENS")) {
    ASSERT_TRUE(save_png(small, golden));
  }
  const auto expected = load_image(golden);
  ASSERT_TRUE(expected) << golden;
  ASSERT_EQ(expected->size(), small.size());
  const QImage reference = to_rgb(*expected);
  // Sums the differences over 337 * 254 * 3 = 256794 channel values. The mean limit of 0.05
  // therefore allows a total of at most 12839, while worst keeps a single large error from hiding
  // in the mean.
  double total = 0;
  int worst = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const QRgb a = small.pixel(x, y), b = reference.pixel(x, y);
      for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
        total += std::abs(d);
        worst = std::max(worst, std::abs(d));
      }
    }
  // With the accents seeded the picture is the same on every run and kernel path.
  EXPECT_LT(total / (3.0 * small.width() * small.height()), 0.05);
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace vidorel::imaging
