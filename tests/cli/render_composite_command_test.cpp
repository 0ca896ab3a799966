/*
 * Drives the command that draws a composite image from a record and local picture files. Before
 * each test the fixture writes two posters, a green thumbnail, a red face and a JSON record into a
 * temporary folder; a test passes their paths as options and reads the result back. Plain colours
 * let a single pixel tell which input was drawn where.
 */
#include "cli/render_composite_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/resources.h"
#include "imaging/raster.h"
#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

struct CommandRun {
  int code;
  std::string out, err;
};

CommandRun run(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err, false};
  RenderCompositeCommand command;
  const int code = command.execute(args, io);
  return {code, out.str(), err.str()};
}

class RenderCompositeCommandTest : public ::testing::Test {
 protected:
  // ASSERT macros need a void function and do not compile in a constructor, so the files are made
  // in SetUp.
  void SetUp() override {
    common::set_resource_dir_for_testing(VIDOREL_SOURCE_DIR "/resources");
    ASSERT_TRUE(imaging::save_jpeg(test_support::synthetic_poster(500, 750, 1), dir_ / "a.jpg"));
    ASSERT_TRUE(imaging::save_jpeg(test_support::synthetic_poster(500, 750, 2), dir_ / "b.jpg"));
    ASSERT_TRUE(imaging::save_jpeg(test_support::solid_image(500, 750, qRgb(0, 200, 0)), dir_ / "t.jpg"));
    ASSERT_TRUE(imaging::save_jpeg(test_support::solid_image(185, 278, qRgb(200, 0, 0)), dir_ / "face.jpg"));
    test_support::write_text(dir_ / "record.json", R"({"title_en": "Harbour", "title_fa": "بندر آرام",
        "genres": ["درام"], "release_year": "2021", "rating": 7.8, "overview": "خلاصهٔ داستان.",
        "media_type": "movie", "credits_data": {}})");
  }
  test_support::ScopedAppData app_;
  test_support::TempDir dir_;
};

TEST_F(RenderCompositeCommandTest, WritesTheCompositeFromFiles) {
  const auto out = dir_ / "out.jpg";
  const auto result = run({"--record", (dir_ / "record.json").string(), "--poster", (dir_ / "a.jpg").string(),
                           "--poster2", (dir_ / "b.jpg").string(), "--out", out.string(), "--thumbnail",
                           (dir_ / "t.jpg").string(), "--cast", "علی=" + (dir_ / "face.jpg").string()});
  ASSERT_EQ(result.code, 0) << result.err;
  const auto image = imaging::load_image(out);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(2024, 1524));
  // One thumbnail, centred at 882; one photo, centred at 960.
  const QRgb thumb = image->pixel(12 + 882 + 118, 12 + 1228);
  // The colour passes through JPEG twice, in the input and in the composite, so it is compared
  // with a tolerance.
  EXPECT_NEAR(qGreen(thumb), 200, 6);
  EXPECT_LT(qRed(thumb), 20);
  const QRgb face = image->pixel(12 + 960 + 40, 12 + 1420);
  EXPECT_NEAR(qRed(face), 200, 6);
}

TEST_F(RenderCompositeCommandTest, RefusesMissingArgumentsAndUnreadableFiles) {
  EXPECT_EQ(run({"--record", (dir_ / "record.json").string()}).code, 2);
  EXPECT_EQ(run({"--poster"}).code, 2);
  EXPECT_EQ(run({"--bogus", "x"}).code, 2);
  // The options are complete here, so the failure is the file itself: code 1 instead of 2, with
  // the file's name in the error.
  const auto missing =
      run({"--record", (dir_ / "record.json").string(), "--poster", (dir_ / "none.jpg").string(), "--poster2",
           (dir_ / "b.jpg").string(), "--out", (dir_ / "o.jpg").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.jpg"), std::string::npos);
  test_support::write_text(dir_ / "bad.json", "[1, 2");
  EXPECT_EQ(run({"--record", (dir_ / "bad.json").string(), "--poster", (dir_ / "a.jpg").string(), "--poster2",
                 (dir_ / "b.jpg").string(), "--out", (dir_ / "o.jpg").string()})
                .code,
            1);
  // Neither failed run may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "o.jpg"));
}

}  // namespace
}  // namespace vidorel::cli
