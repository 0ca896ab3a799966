#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app_test_support.h"
#include "cards/custom_poster_card.h"
#include "cards/links_card.h"
#include "cards/save_card.h"
#include "folder_naming.h"
#include "imaging_fixtures.h"
#include "main_window/main_window.h"
#include "poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"
#include "windows/message_box.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

// The preview button against the in-process stand-in: the plan in its window,
// nothing made, and the build after it as if there had been no preview.
class PreviewWindowTest : public ::testing::Test {
 protected:
  PreviewWindowTest() {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  // The spy is connected before the click, so a run that ends quickly is not missed. The ASSERT
  // leaves just this helper, not the test that called it.
  void press_and_wait(MainWindow& window, QPushButton* button) {
    QSignalSpy finished(&window, &MainWindow::run_finished);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window.preview_btn()->isEnabled()) << "one run at a time";
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(window.preview_btn()->isEnabled());
  }

  // Counts the top level without descending, so one film folder counts as 1 whatever it holds.
  int entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library_.path())) ++count;
    return count;
  }

  // The application comes first because Qt widgets need one to exist.
  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  test_support::StandinFixture standin_{{.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}};
  test_support::TempDir library_;
  test_support::TempDir pictures_;
  QStringList messages_;
  // Declared after messages_, which it writes to, so it is destroyed before that list. Returning
  // false declines a question.
  ScopedBoxAnswers answers_{[this](const BoxRequest& box) {
    messages_.push_back(box.title + QStringLiteral(": ") + box.text);
    return false;
  }};
};

TEST_F(PreviewWindowTest, ThePreviewShowsThePlanAndLeavesTheRunStateAlone) {
  MainWindow window;
  window.show();
  window.save_card()->set_save_path(QString::fromStdString(library_.path().string()));
  window.links_card()->set_link(0, QStringLiteral("https://www.imdb.com/title/tt9000004/"));
  test_support::write_text(pictures_ / "poster.jpg",
                           test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 2)));
  window.poster_card()->choose_custom_poster(QString::fromStdString((pictures_ / "poster.jpg").string()));
  const auto poster = window.poster_card()->custom_poster_path();
  ASSERT_TRUE(poster);

  press_and_wait(window, window.preview_btn());
  ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
  EXPECT_EQ(entries(), 0) << "a preview makes nothing";
  EXPECT_TRUE(window.batch_state().processed_imdb_ids.empty());
  EXPECT_FALSE(window.batch_state().last_movie_folder);
  EXPECT_EQ(window.poster_card()->custom_poster_path(), poster) << "the custom poster waits for the build";

  QDialog* preview = window.preview_window();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  auto* text = preview->findChild<QPlainTextEdit*>(QStringLiteral("preview_text"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  // toPlainText() returns a copy, so the plan outlives the window that is closed below.
  const QString plan = text->toPlainText();
  EXPECT_TRUE(plan.contains(QString::fromStdString(library_.path().string()))) << plan.toStdString();
  EXPECT_TRUE(plan.contains(QStringLiteral(".imdb_id")));
  preview->close();

  // The build afterwards files the link the preview saw.
  press_and_wait(window, window.save_movies_btn());
  // Had the preview recorded tt9000004 as processed, this build could have skipped it as a
  // duplicate and left the library empty.
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(window.batch_state().processed_imdb_ids, std::vector<std::string>{"tt9000004"});
  EXPECT_TRUE(plan.contains(QString::fromStdString(window.batch_state().last_movie_folder->string())))
      << "the folder the preview named";
}

}  // namespace
}  // namespace vidorel::app
