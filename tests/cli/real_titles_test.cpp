// Titles shaped like TMDB's real answers: untagged images, no Persian
// translation, creators instead of a director, long facts and names.
#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <sstream>

#include "cli/build_command.h"
#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "imaging/poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

class RealTitlesTest : public ::testing::Test {
 protected:
  RealTitlesTest() {
    // Takes the wait out of poster retries, so a failing download does not slow the tests.
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  int build(std::vector<std::string> args) {
    std::istringstream in;
    // Both streams are emptied first, so after a call they hold the text of that build alone.
    out_.str("");
    err_.str("");
    CommandIo io{in, out_, err_, false};
    return BuildCommand().execute(args, io);
  }

  // Folder names under the library, by IMDb id from their marker.
  std::map<std::string, fs::path> folders_by_id() const {
    std::map<std::string, fs::path> found;
    for (const auto& entry : fs::directory_iterator(library_.path())) {
      std::string id;
      // An entry without a readable marker is skipped. Two folders with the same id would share
      // one key, so the map's size counts distinct ids.
      if (common::read_file(entry.path() / ".imdb_id", id)) found[id] = entry.path();
    }
    return found;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
  std::ostringstream out_, err_;
};

bool has_file_ending(const fs::path& folder, const std::string& ending) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = common::path_utf8(entry.path().filename());
    // The length test must come first: for a name shorter than the ending the unsigned subtraction
    // would wrap, and compare throws when the position is past the end.
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      return true;
  }
  return false;
}

TEST_F(RealTitlesTest, EveryTitleGetsACompleteFolderWithItsTitlesOnce) {
  const std::vector<std::string> ids = {"tt2100001", "tt2100002", "tt2100003",
                                        "tt2100006", "tt2100007", "tt2100008"};
  std::vector<std::string> args = {"--save-path", library_.path().string()};
  for (const auto& id : ids) args.push_back("https://www.imdb.com/title/" + id + "/");
  ASSERT_EQ(build(args), 0) << err_.str() << out_.str();

  const auto folders = folders_by_id();
  ASSERT_EQ(folders.size(), ids.size());
  // Quiet Harbour runs straight into the year because it gets no second title; Paper Lantern is
  // checked just as far as the separator after its first title.
  const struct {
    const char* id;
    const char* name_start;  // the titles, then the year
  } names[] = {
      {"tt2100001", "Salt Road - جاده نمک ("},
      {"tt2100002", "Iron Crown - تاج آهنین ("},
      {"tt2100003", "Quiet Harbour ("},
      {"tt2100008", "Paper Lantern - "},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.id);
    const auto name = common::path_utf8(folders.at(n.id).filename());
    EXPECT_EQ(name.rfind(n.name_start, 0), 0u) << name;
  }
  for (const auto& [id, folder] : folders) {
    SCOPED_TRACE(id);
    const auto name = common::path_utf8(folder.filename());
    // size() counts bytes, and 255 is a common file system limit for one name. A Persian letter
    // takes two bytes in UTF-8, so the limit is reached well before 255 letters; the next check
    // catches a name cut in the middle of a character.
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(common::is_valid_utf8(name));
    EXPECT_NE(name.find(" - زیرنویس"), std::string::npos) << name;
    EXPECT_TRUE(has_file_ending(folder, "_1.jpg")) << "poster";
    EXPECT_TRUE(fs::exists(folder / "foldericon.ico")) << "icon";
    bool composite = false;
    for (const auto& entry : fs::directory_iterator(folder))
      if (common::path_utf8(entry.path().filename()).rfind("composite_", 0) == 0) {
        composite = true;
        const QImage image(QString::fromStdString(common::path_utf8(entry.path())));
        // An unreadable file gives a null QImage of size 0 by 0, so this also proves that the
        // composite decodes.
        EXPECT_EQ(image.size(), QSize(2024, 1524));
      }
    EXPECT_TRUE(composite) << "composite";
  }
}

// The terminal names the cause; only a failure to connect blames the proxy.
TEST_F(RealTitlesTest, FailedLinksSayWhatIsWrong) {
  const std::string save = library_.path().string();
  EXPECT_EQ(build({"--save-path", save, "https://www.imdb.com/title/tt2100004/",
                   "https://www.imdb.com/name/nm0000093/", "tt2199999"}),
            1);
  const std::string err = err_.str();
  // Each cause has its own text: an episode is named with its series and the series' link, a
  // person page is recognised, and an id without a title is reported as unknown.
  for (const std::string part : {"یک قسمت از سریال «Iron Crown»", "https://www.imdb.com/title/tt2100002/",
                                 "صفحهٔ یک شخص است", "tt2199999 نمی‌شناسد"})
    EXPECT_NE(err.find(part), std::string::npos) << part << "\n---\n" << err;
  EXPECT_EQ(err.find("پراکسی"), std::string::npos) << err;
  EXPECT_TRUE(folders_by_id().empty());
}

}  // namespace
}  // namespace vidorel::cli
