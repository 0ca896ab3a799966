// The icon card's NFO check box reaches the run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/cards/links_card.h"
#include "app/cards/option_cards.h"
#include "app/cards/save_card.h"
#include "app/main_window/main_window.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "imaging/poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

class NfoOptionTest : public ::testing::Test {
 protected:
  NfoOptionTest() {
    // An empty sleeper takes the place of the pause between poster retries, so a retry adds no
    // waiting time.
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
    window_.save_card()->set_save_path(QString::fromStdString(library_.path().string()));
  }

  // Builds one link and gives the folder the run made.
  fs::path build(const QString& link) {
    window_.links_card()->set_link(0, link);
    // The spy has to be connected before the click starts the run; wait() then spins the event
    // loop for up to 120 seconds.
    QSignalSpy finished(&window_, &MainWindow::run_finished);
    QTest::mouseClick(window_.save_movies_btn(), Qt::LeftButton);
    EXPECT_TRUE(finished.wait(120000));
    const auto folder = window_.batch_state().last_movie_folder;
    EXPECT_TRUE(folder);
    // EXPECT_TRUE records a failure but carries on, so an unset folder must become an empty path
    // here instead of being dereferenced.
    return folder ? *folder : fs::path();
  }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  test_support::StandinFixture standin_{{.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}};
  test_support::TempDir library_;
  ScopedBoxAnswers answers_{[](const BoxRequest&) { return false; }};
  MainWindow window_;
};

TEST_F(NfoOptionTest, TheCheckBoxDecidesWhetherTheFolderGetsAMovieNfo) {
  auto* box = window_.icon_card()->findChild<QCheckBox*>(QStringLiteral("var_nfo"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked()) << "on by default";
  EXPECT_EQ(box->accessibleName(), QStringLiteral("ساخت فایل NFO برای مدیاسرور (Kodi/Jellyfin)"));

  // The box starts checked, so one click clears it.
  box->click();
  ASSERT_FALSE(window_.icon_card()->nfo());
  const auto without = build(QStringLiteral("https://www.imdb.com/title/tt9000004/"));
  // Finding .imdb_id shows the run did fill this folder, so the absent movie.nfo is not just a
  // failed build.
  EXPECT_TRUE(fs::is_regular_file(without / ".imdb_id"));
  EXPECT_FALSE(fs::exists(without / "movie.nfo"));

  window_.icon_card()->set_nfo(true);
  const auto with = build(QStringLiteral("https://www.imdb.com/title/tt9000001/"));
  EXPECT_TRUE(fs::is_regular_file(with / "movie.nfo"));
}

}  // namespace
}  // namespace vidorel::app
