/*
 * Renders composite posters from known inputs and checks single pixels, the extent of the text ink
 * and, at the end, a small golden picture. Inputs reach render_composite_poster through a
 * CompositeInputs, while some tests call draw_info_column or the fetch functions directly, with a
 * local image server standing in for the network. Positions are canvas coordinates, which at()
 * shifts by the width of the final frame. The resource folder and the accent colours are shared
 * state: a test sets the folder before it draws, and seeds the colours before each render whose
 * pixels it compares with another picture.
 */
#include "imaging/composite_poster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "common/install_config.h"
#include "common/resources.h"
#include "common/text.h"
#include "imaging/decorations.h"
#include "imaging/image_fetch.h"
#include "imaging/persian_text.h"
#include "imaging/poster_store.h"
#include "imaging/raster.h"
#include "imaging_fixtures.h"
#include "metadata/info_labels.h"
#include "metadata/title_lookup.h"
#include "metadata/title_record.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::imaging {
namespace {

constexpr int F = 12;  // the final frame shifts every canvas coordinate

// Reads a canvas point from the finished picture: canvas (0, 0) is picture pixel (12, 12).
QRgb at(const QImage& image, int x, int y) { return image.pixel(x + F, y + F); }

// The fact-line test counts on these values: the budget of 0 and the three facts left unset, which
// show as "-", are the four rows that must not be drawn. Filling in another field here changes
// that count.
Json sample_info_dict() {
  metadata::TitleRecordParts parts;
  parts.title_en = "The Quiet Harbour";
  parts.title_fa = "بندر آرام";
  parts.genres = {"درام", "رازآلود"};
  parts.release_year = "2021";
  parts.rating = 7.8;
  parts.country = "ایران";
  parts.language = "فارسی";
  parts.budget = 0;
  parts.revenue = 5400000;
  parts.runtime = 118;
  parts.vote_count = 1234;
  parts.director = "سارا احمدی";
  parts.actors = "علی رضایی, Jean Dupont";
  parts.production_company = "Harbour Films";
  return metadata::info_dict(metadata::TitleRecord(metadata::make_title_record(parts)));
}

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
    common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
    // A single flat colour makes the background behind everything predictable, so the tests can
    // compare background pixels exactly.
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
  // The canvas is 2000 by 1500, and the final frame adds 12 pixels on each side.
  ASSERT_EQ(image.size(), QSize(2024, 1524));
  for (QPoint p : {QPoint(0, 0), QPoint(2023, 1523), QPoint(5, 700), QPoint(1000, 1520)})
    EXPECT_EQ(image.pixel(p), qRgb(0, 150, 255));
  // The 18 outlines of both frames, from the outside in.
  const QRgb table[18] = {qRgb(100, 200, 255), qRgb(100, 200, 255), qRgb(100, 200, 255), qRgb(100, 200, 255),
                          qRgb(100, 200, 255), qRgb(100, 200, 255), qRgb(49, 98, 125),   qRgb(40, 81, 104),
                          qRgb(32, 65, 83),    qRgb(24, 49, 62),    qRgb(16, 32, 41),    qRgb(8, 16, 20),
                          qRgb(39, 78, 100),   qRgb(32, 65, 83),    qRgb(26, 52, 66),    qRgb(19, 39, 50),
                          qRgb(13, 26, 33),    qRgb(6, 13, 16)};
  // The same table is read inwards from four edges. The poster's frame runs from x 1300 to 1950
  // and the info box's starts at x 10, and both end at y 1025, so each edge must fade in the same
  // order.
  for (int k = 0; k < 18; ++k) {
    EXPECT_EQ(at(image, 1300 + k, 600), table[k]) << "poster frame " << k;
    EXPECT_EQ(at(image, 1950 - k, 600), table[k]) << "poster frame right " << k;
    EXPECT_EQ(at(image, 10 + k, 600), table[k]) << "info frame " << k;
    EXPECT_EQ(at(image, 700, 1025 - k), table[k]) << "info frame bottom " << k;
  }
  // Background: poster 1's colour at about 75/255.
  const QRgb background = at(image, 1980, 1040);
  // Poster 1 is (200, 100, 50), and 75/255 of that is 58.8, 29.4 and 14.7, which round to the
  // values here.
  EXPECT_NEAR(qRed(background), 59, 1);
  EXPECT_NEAR(qGreen(background), 29, 1);
  EXPECT_NEAR(qBlue(background), 15, 1);
  // Inside the second poster, clear of its frame.
  const QImage poster2 = resize_lanczos(inputs_.poster2, 650, 975);
  // The second poster is scaled to 650 by 975 and placed at (1300, 50), so its own point (325,
  // 500) lies at canvas (1625, 550).
  EXPECT_EQ(at(image, 1300 + 325, 50 + 500), poster2.pixel(325, 500));
  // Outside the rounded corners of poster and frames the background shows.
  EXPECT_EQ(at(image, 1300, 50), background);
  EXPECT_EQ(at(image, 1950, 1025), background);
}

TEST_F(CompositeTest, ThumbnailSlotsAreCentredAndAFailedSlotStaysEmpty) {
  const QRgb colours[5] = {qRgb(255, 140, 0), qRgb(128, 0, 255), qRgb(255, 0, 80), qRgb(255, 220, 0),
                           qRgb(0, 150, 255)};
  struct Case {
    int count;
    int failed;  // -1: none
    // The left edge of each slot. Slots are 266 apart and the row is centred on the slot at 882,
    // so the first one starts at 882 - 133 * (count - 1): 350 for five slots, 749 for two.
    std::vector<int> xs;
  };
  for (const Case& c : {Case{5, -1, {350, 616, 882, 1148, 1414}}, Case{2, -1, {749, 1015}},
                        Case{1, -1, {882}}, Case{5, 1, {350, 616, 882, 1148, 1414}}}) {
    inputs_.thumbnails.clear();
    for (int i = 0; i < c.count; ++i) {
      if (i == c.failed) {
        // An empty entry keeps its place, so the slots after it do not move up.
        inputs_.thumbnails.emplace_back(std::nullopt);
      } else {
        // The red value differs by slot, so pictures drawn in the wrong order would be noticed.
        inputs_.thumbnails.emplace_back(test_support::solid_image(500, 750, qRgb(20 * i, 200, 90)));
      }
    }
    const QImage image = render_composite_poster(inputs_);
    for (int i = 0; i < c.count; ++i) {
      const int x = c.xs[i];
      if (i == c.failed) {
        // A failed slot shows neither a picture nor its outline.
        EXPECT_NE(at(image, x + 118, 1055 + 173), qRgb(20 * i, 200, 90));
        EXPECT_NE(at(image, x + 1, 1055 + 173), colours[i]);
        continue;
      }
      // A slot's picture area is 236 wide and starts at y 1055, so x + 118 is its middle column.
      // The outline colour goes by slot number, whatever the count.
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
  // Indexed by position in the finished strip, not in the credits. Entry 0 is unused below because
  // the first photo is a patterned picture and not a flat colour.
  const QRgb faces[] = {qRgb(250, 0, 0), qRgb(0, 250, 0), qRgb(0, 0, 250)};
  server.put("t/p/w185/a.jpg", test_support::jpeg_bytes(test_support::synthetic_poster(185, 278, 1)));
  server.put("t/p/w185/c.jpg", test_support::jpeg_bytes(test_support::solid_image(185, 278, faces[1])));
  server.put("t/p/w185/d.jpg", test_support::jpeg_bytes(test_support::solid_image(185, 278, faces[2])));
  const Json credits = Json::parse(R"({"cast": [
      {"name": "علی رضایی", "profile_path": "/a.jpg"}, {"name": "مینا", "profile_path": null},
      {"name": "Jean Dupont", "profile_path": "/c.jpg"}, {"name": "نگار", "profile_path": "/d.jpg"},
      {"name": "Fifth", "profile_path": "/e.jpg"}]})");
  inputs_.cast = fetch_cast_photos(credits, common::ProxyChoice::direct());
  // The first four cast members are considered and the one without a photo drops out. The fifth is
  // not moved up to fill the gap.
  ASSERT_EQ(inputs_.cast.size(), 3u);
  EXPECT_EQ(inputs_.cast[1].name, "Jean Dupont");
  const QImage image = render_composite_poster(inputs_);
  for (int j = 1; j < 3; ++j) {
    // Photos are 80 wide and 100 apart, so the centre lies 40 in from the corner. The tolerance of
    // 3 below allows for JPEG loss.
    const QRgb centre = at(image, 860 + 100 * j + 40, 1380 + 40);
    EXPECT_NEAR(qRed(centre), qRed(faces[j]), 3);
    EXPECT_NEAR(qGreen(centre), qGreen(faces[j]), 3);
    EXPECT_NEAR(qBlue(centre), qBlue(faces[j]), 3);
  }
  // The strip of three starts at 860: where a fourth photo would start (810) is background.
  EXPECT_EQ(at(image, 810 + 40, 1380 + 40), at(image, 780, 1380 + 40));
  // The photo is round: its square's corner shows what lies under it.
  EXPECT_NE(at(image, 960 + 1, 1380 + 1), at(image, 960 + 40, 1380 + 40));
  // The server has no e.jpg either, but the point is that it is not even asked for.
  for (const auto& request : server.requests()) EXPECT_EQ(request.find("/e.jpg"), std::string::npos);
}

TEST_F(CompositeTest, ZeroAndDashFactsAreNotDrawn) {
  // The summary's one line follows the facts, so its lowest ink row moves by
  // 45 per fact line drawn (70 for the title).
  auto summary_bottom = [](const Json& info) {
    // With a one-line summary on a black canvas, scanning upwards from the bottom meets the
    // summary's ink first. The row found tells how far the lines above have pushed it down.
    QImage canvas = test_support::solid_image(2000, 1500, qRgb(0, 0, 0));
    draw_info_column(canvas, info, "الف");
    for (int y = 1499; y >= 0; --y)
      for (int x = 600; x <= 1290; ++x)
        if (qRed(canvas.pixel(x, y)) > 128) return y;
    return -1;
  };
  const Json info = sample_info_dict();
  // The baseline: no title and no facts, so later results are pure offsets from it.
  const int none = summary_bottom(Json::object());
  ASSERT_GT(none, 0);
  // Title and every fact but budget 0 and the three "-" rows.
  EXPECT_EQ(summary_bottom(info) - none, 70 + 45 * (15 - 4));
  Json fewer = info;
  // Three more facts are blanked, each with a different kind of empty value: the number 0, a dash
  // and an empty text.
  fewer["امتیاز IMDb"] = 0;
  fewer["زمان"] = "-";
  fewer["ژانر"] = "";
  fewer["عنوان"] = "";
  // Seven of the 15 facts are now left out, so 8 lines remain and the offset is 360. The empty
  // title no longer adds its 70.
  EXPECT_EQ(summary_bottom(fewer) - none, 45 * (15 - 7));
}

// Other tests here write these labels as literals. If a label changed, assigning to the old text
// would add a new key to the JSON object and leave the real row as it was.
TEST_F(CompositeTest, FactKeysAreTheFactSheetsLabels) {
  const Json info = sample_info_dict();
  std::set<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.insert(key);
  for (const char* key :
       {"امتیاز IMDb", "تعداد رأی‌ها", "کشور", "سال", "زمان", "رده سنی", "فروش هفتگی"})
    EXPECT_TRUE(keys.count(key)) << key;
}

TEST_F(CompositeTest, CreateWritesTheJpegAndFetchesThumbnailsInOrder) {
  test_support::ScopedAppData app;
  test_support::ImageServer server;
  server.put("one.jpg", test_support::jpeg_bytes(test_support::solid_image(500, 750, qRgb(0, 200, 0))));
  // Fails on size, while the page below, at 3013 bytes, gets past that check and fails when it is
  // decoded. The two failures log different messages.
  server.put("tiny.jpg", std::string(1024, 'x'));
  server.put("page.jpg", "<html>" + std::string(3000, ' ') + "</html>", 200, "text/html");
  test_support::TempDir dir;
  // Six addresses for five slots: the last one must not be fetched, which the request count below
  // confirms.
  const std::vector<std::string> urls = {server.url("one.jpg"),  server.url("tiny.jpg"),
                                         server.url("page.jpg"), server.url("one.jpg"),
                                         server.url("one.jpg"),  server.url("one.jpg")};
  std::vector<std::chrono::milliseconds> pauses;
  // Records the pauses and returns at once, so the retries cost no time.
  set_poster_retry_sleeper_for_testing([&](std::chrono::milliseconds pause) { pauses.push_back(pause); });
  std::vector<std::string> missing;
  const QImage image = create_composite_poster(inputs_.poster1, inputs_.poster2, inputs_.info_dict, SUMMARY,
                                               dir / "composite.jpg", urls, Json(), nullptr, &missing);
  // The sleeper refers to the local pauses vector, so it has to be removed before the test ends.
  set_poster_retry_sleeper_for_testing({});
  const auto written = load_image(dir / "composite.jpg");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), QSize(2024, 1524));
  // The middle of each slot in a row of five, which starts at 350 with steps of 266.
  for (int i : {0, 3, 4}) EXPECT_EQ(at(image, 350 + 266 * i + 118, 1228), qRgb(0, 200, 0)) << i;
  for (int i : {1, 2}) EXPECT_NE(at(image, 350 + 266 * i + 118, 1228), qRgb(0, 200, 0)) << i;
  // Five slots; the two that never give a picture get the posters' three
  // attempts each and are named as missing; the log reads in slot order.
  EXPECT_EQ(server.requests().size(), 9u);
  // Three good fetches plus three attempts for each of the two bad ones make nine requests. Pauses
  // fall only between attempts, so there are two for each bad picture.
  EXPECT_EQ(pauses.size(), 4u);
  // The names count slots from 1, so indexes 1 and 2 are reported as 2 and 3.
  EXPECT_EQ(missing, (std::vector<std::string>{"پوستر کوچک 2 پوستر ترکیبی", "پوستر کوچک 3 پوستر ترکیبی"}));
  const std::string log = test_support::read_text(app / "orvanta.log");
  const auto small = log.find("پوستر کوچک دریافتی خیلی کوچک یا خالی است.");
  const auto broken = log.find("خطا در باز کردن یا تبدیل عکس کوچک: ");
  ASSERT_NE(small, std::string::npos);
  ASSERT_NE(broken, std::string::npos);
  // Slot 1 is the small file and slot 2 the page, so the log must name them in that order even
  // though the fetches overlap.
  EXPECT_LT(small, broken);
}

TEST_F(CompositeTest, StripFetchesOverlapButNeverMoreThanFour) {
  test_support::ScopedAppData app;
  test_support::ImageServer server;
  // Holds every answer long enough for requests to be under way together; without the delay, the
  // lower bound at the end could fail on a fast machine.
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
    // Reds of 0, 40, 80, 120 and 160 are far enough apart that JPEG loss cannot confuse two slots.
    EXPECT_NEAR(qRed(thumbs[i]->pixel(100, 100)), 40 * i, 3);
  }
  EXPECT_LE(server.most_at_once(), MAX_PARALLEL_FETCHES);
  EXPECT_GE(server.most_at_once(), 2);
}

// The subfolder "missing" is not created, so rendering succeeds and the save is the step that
// fails. The failure has to reach both the caller and the log.
TEST_F(CompositeTest, WritingIntoAMissingFolderThrowsAndLogs) {
  test_support::ScopedAppData app;
  test_support::TempDir dir;
  EXPECT_THROW(create_composite_poster(inputs_.poster1, inputs_.poster2, inputs_.info_dict, SUMMARY,
                                       dir / "missing" / "c.jpg"),
               std::runtime_error);
  EXPECT_NE(test_support::read_text(app / "orvanta.log").find("خطا در ذخیره پوستر ترکیبی: "),
            std::string::npos);
}

// Texts far wider and longer than the info box holds, over black posters and
// dark photos, so that text is the only bright thing the box holds.
const char* LONG_TITLE =
    "نگهبان پیر فانوس دریایی و راز کشتی‌های گمشده در شب‌های طوفانی دریای شمال و بازگشت ناخدای "
    "فراموش‌شده";
// Five names: the info column lists them all, while the photo strip takes only the first MAX_CAST.
const char* LONG_ACTORS[] = {"Marguerite Bonham-Delacroix", "Alexander Whitmore-Kingsley",
                             "Seraphina Castellanos-Reed", "Maximilian Okonkwo-Hartley",
                             "Genevieve Larkspur-Montague"};
const char* LONG_COMPANIES =
    "Northwind Lantern Pictures, Regency Harbour Entertainment, The Linwood Company, Twentieth Meridian "
    "Studios, Taurus Bay Film";

// Persian sentences repeated to at least the given number of characters.
std::string long_summary(size_t characters) {
  const char* sentences[] = {
      "ناخدای پیری که سال‌ها از دریا دور بوده، برای یافتن برادر گمشده‌اش به بندری کوچک در جنوب بازمی‌گردد.",
      "او در میان مه و باران با رازهایی روبه‌رو می‌شود که مردم شهر سال‌ها پنهان کرده‌اند.",
      "نگهبان فانوس هر شب چراغ را روشن می‌کند و در دفترش از کشتی‌هایی می‌نویسد که هرگز به ساحل نرسیدند.",
      "دختر جوانی که در کافه‌ی کنار اسکله کار می‌کند، نقشه‌ای قدیمی پیدا می‌کند که همه چیز را تغییر "
      "می‌دهد.",
  };
  std::string text;
  size_t count = 0;
  for (size_t k = 0; count < characters; ++k) {
    if (!text.empty()) text += ' ';
    const std::string sentence = sentences[k % 4];
    text += sentence;
    // Counts characters and not bytes, since Persian letters take two bytes each in UTF-8. The 1
    // stands for the space between sentences. Whole sentences are added, so the text can run past
    // the requested length.
    count += common::utf8_to_u32(sentence).size() + 1;
  }
  return text;
}

CompositeInputs long_text_inputs() {
  CompositeInputs in;
  in.poster1 = test_support::solid_image(532, 782, qRgb(0, 0, 0));
  in.poster2 = test_support::solid_image(500, 750, qRgb(0, 0, 0));
  in.info_dict = sample_info_dict();
  in.info_dict[std::string(metadata::INFO_TITLE)] = LONG_TITLE;
  std::string actors;
  for (const char* name : LONG_ACTORS) actors += (actors.empty() ? "" : ", ") + std::string(name);
  in.info_dict[std::string(metadata::INFO_ACTORS)] = actors;
  in.info_dict[std::string(metadata::INFO_PRODUCTION_COMPANY)] = LONG_COMPANIES;
  in.summary = long_summary(2500);
  // Nearly black photos, so that only the names below them come out bright.
  for (int j = 0; j < MAX_CAST; ++j)
    in.cast.push_back({test_support::solid_image(185, 278, qRgb(30, 30, 30)), LONG_ACTORS[j]});
  in.site_caption = "quorvel.example";
  return in;
}

QImage rendered(const CompositeInputs& in) {
  // Seeding before each render makes two renders pick the same accent colours, so a difference
  // between them comes from the inputs alone.
  seed_accent_colours(7);
  return render_composite_poster(in);
}

// Canvas points that the texts make brighter than the same picture without them.
std::vector<QPoint> brightened(const QImage& with, const QImage& without) {
  std::vector<QPoint> points;
  for (int y = 0; y < COMPOSITE_HEIGHT; ++y)
    for (int x = 0; x < COMPOSITE_WIDTH; ++x) {
      const QRgb a = at(with, x, y), b = at(without, x, y);
      // One brighter channel is enough. Points that the texts only darken, as their shadows do,
      // are left out.
      if (qRed(a) > qRed(b) || qGreen(a) > qGreen(b) || qBlue(a) > qBlue(b)) points.emplace_back(x, y);
    }
  return points;
}

// Works on its own copy and removes only the facts and the summary. The logo, captions and cast
// names stay, so they cancel out in the comparison.
QImage without_texts(CompositeInputs in) {
  in.info_dict = Json::object();
  in.summary.clear();
  return rendered(in);
}

// When VIDOREL_COMPOSITE_SAMPLES is a folder, the picture goes there for a look, scaled by half.
void keep_sample(const QImage& picture, const char* name) {
  if (const char* dir = std::getenv("VIDOREL_COMPOSITE_SAMPLES"))
    save_png(resize_lanczos(picture, 1012, 762), std::filesystem::path(dir) / name);
}

std::string point_text(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

TEST(CompositeTextTest, LongTextsStayInsideTheInfoBoxAndOffTheLogoAndCaptions) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const CompositeInputs in = long_text_inputs();
  const QImage picture = rendered(in);
  keep_sample(picture, "long_facts_composite.png");
  const auto points = brightened(picture, without_texts(in));
  // Makes sure a good amount of text was drawn; with no points the checks below would pass without
  // testing anything.
  ASSERT_GT(points.size(), 100000u);

  // Inside the inner edge of the info box's frame.
  const QRect inner(QPoint(28, 68), QPoint(1281, 1007));
  // Clear of the logo and of each caption's ink (its outline included).
  const Font caption_font = Font::load(32);
  // The areas the text has to keep out of, starting with the logo's 100 by 100 square at (60, 60).
  // The loop adds the ink box of each caption, widened by 3 on every side.
  std::vector<QRect> kept_off = {QRect(60, 60, 100, 100)};
  for (const auto& [text, y] : {std::pair<std::string, int>{"quorvel.example", 70}, {"Quorvel سیستم", 120}})
    kept_off.push_back(caption_font.render(display_form(text)).box.translated(180, y).adjusted(-3, -3, 3, 3));
  size_t outside = 0, on_captions = 0;
  std::string first_outside, first_on_captions;
  int lowest = 0;
  for (QPoint p : points) {
    lowest = std::max(lowest, p.y());
    // The info frame has 18 outlines starting at x 10, so its inside begins at 28; from the bottom
    // edge at 1025 it ends at 1007. The counter goes up only for points outside, and the first of
    // them is kept for the message.
    if (!inner.contains(p) && outside++ == 0) first_outside = point_text(p);
    for (const QRect& r : kept_off)
      if (r.contains(p) && on_captions++ == 0) first_on_captions = point_text(p);
  }
  EXPECT_EQ(outside, 0u) << "first at " << first_outside;
  EXPECT_EQ(on_captions, 0u) << "first at " << first_on_captions;
  // The summary fills the box down to its bottom.
  EXPECT_GT(lowest, 960);
}

TEST(CompositeTextTest, LongActorNamesStayInTheirSlotsAndNeverTouch) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const QImage picture = rendered(long_text_inputs());
  // Columns with white name ink in the name row, below the photos (the
  // final frame's glow tints the canvas's last rows blue).
  std::vector<bool> inked(COMPOSITE_WIDTH, false);
  // The photos cover rows 1380 to 1459, so from 1462 on only the names are left.
  for (int y = 1462; y < COMPOSITE_HEIGHT; ++y)
    for (int x = 0; x < COMPOSITE_WIDTH; ++x) {
      const QRgb p = at(picture, x, y);
      // The darkest of the three channels has to be bright, which accepts white ink and rejects
      // the frame's blue glow.
      if (std::min({qRed(p), qGreen(p), qBlue(p)}) > 100) inked[x] = true;
    }
  int previous_right = -1;
  for (int j = 0; j < MAX_CAST; ++j) {
    const int photo_x = 810 + 100 * j;
    int left = -1, right = -1;
    // Each window is 100 columns wide, the same as the distance between photos, so neighbouring
    // windows meet without sharing a column.
    for (int x = photo_x - 10; x < photo_x + 90; ++x)
      if (inked[x]) {
        if (left < 0) left = x;
        right = x;
      }
    ASSERT_GE(left, 0) << "name " << j << " has no ink";
    // Ink may reach from 8 left of the photo to 87 columns right of its edge. The next name can
    // start at 92 on the same scale, which leaves a gap between neighbours.
    EXPECT_GE(left, photo_x - 8) << j;
    EXPECT_LE(right, photo_x + 87) << j;
    // Shrunk and cut, the name still fills most of its slot.
    EXPECT_GE(right - left, 80) << j;
    if (previous_right >= 0) {
      EXPECT_GE(left - previous_right, 3) << "names " << j - 1 << " and " << j;
    }
    previous_right = right;
  }
}

TEST(CompositeTextTest, ThirtyMegabytesOfSummaryDrawAsTheirStart) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  CompositeInputs in = long_text_inputs();
  // Already far more text than the box can hold, so this picture shows a full box. The huge text
  // below begins with the same sentences and must give an identical picture.
  in.summary = long_summary(20000);
  const QImage start = rendered(in);
  std::string huge;
  // Reserves the space up front so that building 30 MB does not copy the string again and again.
  huge.reserve(30u << 20);
  while (huge.size() < (30u << 20)) huge += in.summary + " ";
  in.summary = std::move(huge);
  // Only what the box holds is laid out: the rest changes nothing.
  EXPECT_TRUE(rendered(in) == start);
}

// Lines too wide shrink and then wrap, right-aligned, inside the column.
TEST(CompositeTextTest, WideFactLineShrinksThenWraps) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font fact_font = Font::load(36);
  const std::string label = std::string(metadata::INFO_PRODUCTION_COMPANY) + ": ";
  // Measures label and value together in their display form, as one line at the full size of 36.
  auto width_of = [&](const std::string& value) { return fact_font.width(display_form(label + value)); };
  // Words added until the line is a little wider than the column at full size.
  std::string slightly_wide;
  // Stops at the first word that takes the line past the column's 1240 pixels, so the result is as
  // little too wide as whole words allow.
  for (size_t pos = 0; width_of(slightly_wide) <= 1240;) {
    const size_t end = std::string_view(LONG_COMPANIES).find(' ', pos + 1);
    slightly_wide = std::string(LONG_COMPANIES, end == std::string::npos ? std::strlen(LONG_COMPANIES) : end);
    pos = end;
  }
  // A line of 1240 / 0.82, about 1512 pixels, would need shrinking to 82 percent. Staying below
  // that keeps this case one that shrinking alone can solve.
  ASSERT_LT(width_of(slightly_wide), 1240 / 0.82);

  struct Case {
    const char* name;
    std::string value;
    bool wrapped;
  };
  for (const Case& c :
       {Case{"slightly wide", slightly_wide, false}, Case{"far too wide", LONG_COMPANIES, true}}) {
    QImage canvas = test_support::solid_image(2000, 1500, qRgb(0, 0, 0));
    // The director's line, then the companies', then the running time's.
    Json info = Json::object();
    info[std::string(metadata::INFO_DIRECTOR)] = "سارا احمدی";
    info[std::string(metadata::INFO_PRODUCTION_COMPANY)] = c.value;
    info[std::string(metadata::INFO_RUNTIME)] = 118;
    draw_info_column(canvas, info, "");
    QRect ink;
    std::vector<int> left_by_row(1500, -1), right_by_row(1500, -1);
    for (int y = 0; y < 1500; ++y)
      for (int x = 0; x < 2000; ++x)
        if (qRed(canvas.pixel(x, y)) > 128) {
          // Uniting with an empty rectangle gives the other one, so ink grows from nothing into
          // the bounding box of all the text.
          ink = ink.united(QRect(x, y, 1, 1));
          // x rises along the row, so the first hit is the left end and the last hit is the right
          // end.
          if (left_by_row[y] < 0) left_by_row[y] = x;
          right_by_row[y] = x;
        }
    ASSERT_FALSE(ink.isEmpty()) << c.name;
    EXPECT_GE(ink.left(), 38) << c.name;
    EXPECT_LE(ink.right(), 1281) << c.name;
    // Covers the rows from from up to, but not including, to. Without any ink it returns 2000 and
    // -1, which fails the right-edge checks.
    auto extent = [&](int from, int to) {
      int left = 2000, right = -1;
      for (int y = from; y < to; ++y)
        if (right_by_row[y] >= 0) {
          left = std::min(left, left_by_row[y]);
          right = std::max(right, right_by_row[y]);
        }
      return std::pair(left, right);
    };
    // Every line ends at the right edge; a wrapped one (its second line 36
    // rows down, at 29 px) pushes the next fact down.
    const int companies = 72 + 45, runtime = companies + 45 + (c.wrapped ? 36 : 0);
    // With no title the first fact starts at row 72, the companies at 117 and the running time at
    // 162, or at 198 when the companies wrap.
    EXPECT_GE(extent(companies, companies + 36).second, 1270) << c.name;
    EXPECT_GE(extent(runtime + 8, runtime + 40).second, 1270) << c.name;
    const int full_width = fact_font.render(display_form(label + c.value)).box.width();
    ASSERT_GT(full_width, 1240);
    if (c.wrapped) {
      const auto [left, right] = extent(companies + 36 + 10, runtime);
      EXPECT_GE(right, 1270) << c.name;
      // The second line has to hold a good part of the text, not just a single leftover word at
      // the right edge.
      EXPECT_LT(left, 1000) << c.name;
    } else {
      // One line, shrunk: narrower than at full size (wider than the
      // column), by no more than a fifth.
      const auto [left, right] = extent(companies, companies + 40);
      EXPECT_LT(right - left + 1, full_width) << c.name;
      EXPECT_GE(right - left + 1, full_width * 0.8) << c.name;
    }
  }
}

TEST(CompositeTextTest, FactLineThatFitsIsDrawnAsBefore) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  const Font fact_font = Font::load(36), title_font = Font::load(48);
  // The background is not black, so the black shadows change pixels and take part in the
  // comparison.
  QImage expected = test_support::solid_image(2000, 1500, qRgb(10, 20, 30));
  QImage canvas = expected;
  const auto title = display_form("بندر آرام");
  const auto fact = display_form(std::string(metadata::INFO_PRODUCTION_COMPANY) + ": Harbour Films");
  // Draws by hand what draw_info_column should produce: both lines end at x 1278, and the title at
  // row 72 pushes the fact down by 70 to row 142.
  draw_text_with_soft_shadow(expected, title,
                             {static_cast<int>(std::lround(1278 - title_font.width(title))), 72}, title_font,
                             {255, 255, 255}, {0, 0, 0, 80}, {2, 2}, 3);
  draw_text_with_soft_shadow(expected, fact,
                             {static_cast<int>(std::lround(1278 - fact_font.width(fact))), 142}, fact_font,
                             {255, 255, 255}, {0, 0, 0, 70}, {2, 2}, 2);
  Json info = Json::object();
  info[std::string(metadata::INFO_TITLE)] = "بندر آرام";
  info[std::string(metadata::INFO_PRODUCTION_COMPANY)] = "Harbour Films";
  TextArea area;
  // The logo and caption areas lie on the left, out of reach of these short right-aligned lines,
  // so they must not change anything.
  area.keep_off = {QRect(60, 60, 100, 100), QRect(180, 70, 250, 100)};
  draw_info_column(canvas, info, "", area);
  EXPECT_TRUE(canvas == expected);
}

TEST(CompositeTextTest, JapaneseTitleAndNamesAreDrawnWithTheirOwnGlyphs) {
  common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
  CompositeInputs in = long_text_inputs();
  // Puts the normal facts back so that the long texts do not take part; only the title and the
  // cast names are Japanese.
  in.info_dict = sample_info_dict();
  in.summary = SUMMARY;
  in.info_dict[std::string(metadata::INFO_TITLE)] = "千と千尋の神隠し";
  const char* names[] = {"宮崎駿", "久石譲", "柊瑠美", "菅原文太"};
  for (int j = 0; j < MAX_CAST; ++j) in.cast[j].name = names[j];
  const QImage picture = rendered(in);
  keep_sample(picture, "cjk_composite.png");

  // Each name's ink, relative to its photo. The first two have three
  // characters each: drawn as boxes they would look alike.
  auto name_ink = [&](const QImage& image, int j) {
    std::vector<QPoint> ink;
    const int photo_x = 810 + 100 * j;
    for (int y = 1462; y < COMPOSITE_HEIGHT; ++y)
      for (int x = photo_x - 10; x < photo_x + 90; ++x)
        if (qRed(at(image, x, y)) > 100) ink.emplace_back(x - photo_x, y);
    return ink;
  };
  for (int j = 0; j < MAX_CAST; ++j) EXPECT_GT(name_ink(picture, j).size(), 40u) << names[j];
  EXPECT_NE(name_ink(picture, 0), name_ink(picture, 1));

  // Two titles of eight characters each, likewise.
  auto title_ink = [](const QImage& image) {
    std::vector<QPoint> ink;
    // The title starts at row 72 and the first fact at 142, so these rows hold the title alone.
    for (int y = 68; y < 140; ++y)
      for (int x = 600; x < 1282; ++x)
        if (qRed(at(image, x, y)) > 128) ink.emplace_back(x, y);
    return ink;
  };
  const auto spirited = title_ink(picture);
  // Only the title changes and the colours are seeded again, so different ink means different
  // glyphs were drawn.
  in.info_dict[std::string(metadata::INFO_TITLE)] = "風の谷のナウシカ";
  const auto valley = title_ink(rendered(in));
  EXPECT_GT(spirited.size(), 2000u);
  EXPECT_GT(valley.size(), 2000u);
  EXPECT_NE(spirited, valley);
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
  // The second poster and the thumbnails both start at index 1, so two addresses are the least
  // this test can work with.
  ASSERT_GE(urls.size(), 2u);
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A picture that
  // fails to decode becomes an empty QImage.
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
  in.thumbnails =
      fetch_thumbnails(std::vector<std::string>(urls.begin() + 1, urls.end()), common::ProxyChoice::direct());
  in.cast = fetch_cast_photos(record->credits_data(), common::ProxyChoice::direct());
  in.site_caption = "quorvel.example";
  EXPECT_FALSE(in.cast.empty());
  // Seeds again after the badge, so the composite's colours do not depend on how many picks the
  // badge made.
  seed_accent_colours(7);
  const QImage picture = render_composite_poster(in);
  ASSERT_EQ(picture.size(), QSize(2024, 1524));
  if (const char* out = std::getenv("VIDOREL_COMPOSITE_OUT")) {
    // A .png name keeps the exact pixels, for comparing two builds.
    const std::filesystem::path file(out);
    file.extension() == ".png" ? save_png(picture, file) : save_jpeg(picture, file);
  }

  // About a sixth of the full size, since 2024 / 6 is 337.3 and 1524 / 6 is 254. This keeps the
  // golden file small.
  const QImage small = resize_lanczos(picture, 337, 254);
  const auto golden = std::filesystem::path(VIDOREL_TEST_DATA_DIR) / "imaging" / "demo_composite_golden.png";
  // The new golden is read back just below, so a regenerating run compares the picture with
  // itself.
  if (std::getenv("VIDOREL_REGENERATE_GOLDENS")) {
    ASSERT_TRUE(save_png(small, golden));
  }
  const auto expected = load_image(golden);
  ASSERT_TRUE(expected) << golden;
  ASSERT_EQ(expected->size(), small.size());
  const QImage reference = to_rgb(*expected);
  double total = 0;
  int worst = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const QRgb a = small.pixel(x, y), b = reference.pixel(x, y);
      // Each colour channel counts on its own, which gives 3 * 337 * 254 = 256794 differences.
      // With none above 1, the average limit of 0.05 allows about 12800 of them to be off.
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
