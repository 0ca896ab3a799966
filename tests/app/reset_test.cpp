// The program's reset from the log card's "🔄" button, after real runs
// against the in-process stand-in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/cards/custom_poster_card.h"
#include "app/cards/direct_download_card.h"
#include "app/cards/links_card.h"
#include "app/cards/log_card.h"
#include "app/cards/option_cards.h"
#include "app/cards/progress_bar.h"
#include "app/cards/save_card.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "imaging/poster_store.h"
#include "imaging_fixtures.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

// The log and the batch state name this title by the id inside the link, tt9000004.
const QString PAPER_HARBOR = QStringLiteral("https://www.imdb.com/title/tt9000004/");
const QString LANTERN = QStringLiteral("https://www.imdb.com/title/tt9000001/");

// The whole question is compared with the box, so each line break and bullet counts.
const QString RESET_QUESTION = QStringLiteral(
    "آیا مطمئن هستید که می‌خواهید برنامه را ریست کنید؟\n"
    "\n"
    "این کار باعث می‌شود:\n"
    "• تمام لینک‌های وارد شده پاک شوند\n"
    "• لاگ عملیات پاک شود\n"
    "• پروگرس بار ریست شود\n"
    "• پوستر کاستوم پاک شود\n"
    "• لینک دانلود دلخواه پاک شود\n"
    "\n"
    "آیا ادامه می‌دهید؟");

class ResetTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so window_ and library_ are ready here. The empty
  // sleeper lets poster retries follow each other without a pause.
  ResetTest() {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
    window_.save_card()->set_save_path(QString::fromStdString(library_.path().string()));
  }

  template <typename Widget>
  Widget* find(const char* name) const {
    // A wrong name is recorded as a failure, but the null pointer still goes back to the caller.
    auto* widget = window_.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  void set_links(const QStringList& links) {
    // Rows are added and not taken away, and rows past the end of the list keep their text. After
    // three links, a call with one link rewrites row 0 and leaves rows 1 and 2 alone.
    auto* card = window_.links_card();
    while (card->row_count() < links.size()) card->add_url_field();
    for (int i = 0; i < links.size(); ++i) card->set_link(i, links[i]);
  }

  void build() {
    // The spy has to exist before the click, or an early finish would go unseen. The wait serves
    // the event loop for up to two minutes. A failed ASSERT leaves this helper only, and the
    // calling test goes on.
    QSignalSpy finished(&window_, &MainWindow::run_finished);
    QTest::mouseClick(window_.save_movies_btn(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(120000));
  }

  void choose_poster() {
    // The card gets a real JPEG of 60 by 90 pixels on disk, and the check below makes sure that it
    // was accepted.
    test_support::write_text(pictures_ / "poster.jpg",
                             test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 3)));
    window_.poster_card()->choose_custom_poster(QString::fromStdString((pictures_ / "poster.jpg").string()));
    ASSERT_TRUE(window_.poster_card()->custom_poster_path());
  }

  // Presses "🔄" and answers the question.
  void press_reset(bool yes) {
    // The box handler reads answer_ while the click is being handled, so it must be set first.
    answer_ = yes;
    QTest::mouseClick(find<QPushButton>("reset_button"), Qt::LeftButton);
  }

  QStringList log_lines() const { return window_.log_card()->text().split(u'\n'); }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  test_support::StandinFixture standin_{{.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}};
  test_support::TempDir library_;
  test_support::TempDir pictures_;
  std::vector<BoxRequest> boxes_;
  bool answer_ = false;
  ScopedBoxAnswers answers_{[this](const BoxRequest& box) {
    boxes_.push_back(box);
    // The duplicate question of a later run is declined; only the reset's is answered.
    return box.title == QStringLiteral("🔄 ریست برنامه") && answer_;
  }};
  MainWindow window_;
};

// Fills the links, the poster, the direct link and the bar, so that a reset carried out in spite
// of the "no" would show in at least one of them.
TEST_F(ResetTest, AnsweringNoChangesNothing) {
  set_links({PAPER_HARBOR, LANTERN, QStringLiteral("tt9000002")});
  choose_poster();
  window_.download_card()->set_direct_link(QStringLiteral("https://example.test/file.mkv"));
  window_.progress_bar()->configure(10, 4);
  // Taken after the inputs are filled, so anything the setup itself logged counts as unchanged.
  const QString log = window_.log_card()->text();

  press_reset(false);

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].question);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("🔄 ریست برنامه"));
  EXPECT_EQ(boxes_[0].text, RESET_QUESTION);
  EXPECT_EQ(window_.links_card()->links(),
            (std::vector<std::string>{utf8(PAPER_HARBOR), utf8(LANTERN), "tt9000002"}));
  EXPECT_EQ(window_.log_card()->text(), log);
  EXPECT_TRUE(window_.poster_card()->custom_poster_path());
  EXPECT_EQ(window_.poster_card()->status_icon_text(), QStringLiteral("✅"));
  EXPECT_EQ(window_.download_card()->direct_link(), QStringLiteral("https://example.test/file.mkv"));
  EXPECT_EQ(window_.progress_bar()->get(), 4.0);
}

// A real run comes first because it fills the batch state. The inputs are then filled again, so
// the reset has both run state and typed input to clear, next to options that it must leave alone.
TEST_F(ResetTest, YesEmptiesTheInputsTheLogAndTheRunStateAndKeepsTheRest) {
  set_links({PAPER_HARBOR});
  build();
  ASSERT_FALSE(window_.batch_state().processed_imdb_ids.empty());
  ASSERT_TRUE(window_.batch_state().last_movie_info);
  ASSERT_TRUE(window_.batch_state().last_movie_folder);
  // A copy of the path, so the comparison after the reset does not depend on what the batch state
  // holds by then.
  const fs::path folder = *window_.batch_state().last_movie_folder;
  // The run's last animation fills the bar.
  for (int wait = 0; wait < 500 && !window_.progress_bar()->complete(); ++wait) QTest::qWait(20);
  // The loop above polls for at most 500 times 20 ms, or 10 s, and qWait serves the events the
  // animation needs. A bar that never fills fails here instead of hanging.
  ASSERT_TRUE(window_.progress_bar()->complete());

  // The options a user set stay as they are.
  window_.trailer_card()->set_trailer(false);
  window_.trailer_card()->set_collection(true);
  window_.icon_card()->set_make_icon(false);
  window_.mode_card()->set_dub(true);
  window_.poster_card()->set_use_custom_name(true);
  window_.poster_card()->set_custom_title(QStringLiteral("My Films"));
  set_links({PAPER_HARBOR, LANTERN, QStringLiteral("tt9000002")});
  choose_poster();
  window_.download_card()->set_direct_link(QStringLiteral("https://example.test/file.mkv"));
  const QString save_path = window_.save_card()->save_path();
  // Drops the boxes of the run, so that index 0 is the reset's question and index 1 its closing
  // message.
  boxes_.clear();

  press_reset(true);

  EXPECT_EQ(window_.links_card()->row_count(), 3) << "the rows stay";
  EXPECT_EQ(window_.links_card()->links(), (std::vector<std::string>{"", "", ""}));
  const QStringList lines = log_lines();
  // Exactly two lines mean that the run's log is gone. The ASSERT also guards the two index reads
  // below.
  ASSERT_EQ(lines.size(), 2) << window_.log_card()->text().toStdString();
  // The comparison begins at the bracket that closes the line's prefix, so what the prefix holds
  // does not matter.
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] 🔄 برنامه با موفقیت ریست شد!")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] 🎬 Vidorel آماده استفاده است!")));
  EXPECT_EQ(window_.progress_bar()->get(), 0.0);
  EXPECT_FALSE(window_.progress_bar()->complete());
  EXPECT_FALSE(window_.poster_card()->custom_poster_path());
  EXPECT_EQ(window_.poster_card()->poster_label_text(), QStringLiteral("هیچ پوستری انتخاب نشده"));
  EXPECT_EQ(window_.poster_card()->status_icon_text(), QStringLiteral("📄"));
  EXPECT_EQ(find<QLabel>("custom_poster_label")->property("role").toString(), QStringLiteral("muted"));
  EXPECT_EQ(find<QLabel>("status_icon")->property("role").toString(), QStringLiteral("status_icon"));
  EXPECT_TRUE(window_.download_card()->direct_link().isEmpty());
  EXPECT_TRUE(window_.batch_state().processed_imdb_ids.empty());
  EXPECT_FALSE(window_.batch_state().last_movie_info);

  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(boxes_[1].question);
  EXPECT_EQ(boxes_[1].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[1].title, QStringLiteral("✅ موفق"));
  EXPECT_EQ(boxes_[1].text, QStringLiteral("برنامه با موفقیت ریست شد!\n\nهمه چیز به حالت اولیه برگشت."));

  // The folder outlives the reset although last_movie_info is emptied; the two fields are cleared
  // independently.
  EXPECT_EQ(window_.batch_state().last_movie_folder, folder) << "direct downloads still go there";
  EXPECT_EQ(window_.save_card()->save_path(), save_path);
  EXPECT_FALSE(window_.trailer_card()->trailer());
  EXPECT_TRUE(window_.trailer_card()->collection());
  EXPECT_FALSE(window_.icon_card()->make_icon());
  EXPECT_TRUE(window_.mode_card()->dub());
  EXPECT_TRUE(window_.poster_card()->use_custom_name());
  EXPECT_EQ(window_.poster_card()->custom_title(), QStringLiteral("My Films"));

  // The share view has no title to show any more.
  boxes_.clear();
  QTest::mouseClick(window_.show_info_btn(), Qt::LeftButton);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("لطفاً ابتدا یک فیلم را پردازش کنید."));
}

// Before a reset the same link is skipped in the same program run; after it
// the link is handled anew (and the index's duplicate question comes up).
TEST_F(ResetTest, ALinkProcessedBeforeIsProcessedAgain) {
  set_links({PAPER_HARBOR});
  build();
  // The second run in the same program finds tt9000004 among the processed ids and logs the skip
  // line.
  build();
  const QString skipped = QStringLiteral("⛔ مورد تکراری رد شد (همان اجرا): tt9000004");
  ASSERT_TRUE(window_.log_card()->text().contains(skipped));

  press_reset(true);
  set_links({PAPER_HARBOR});
  // The reset itself added its question and its message. Without clearing them, boxes_[0] would
  // not be the duplicate question.
  boxes_.clear();
  build();
  // The reset emptied the log, so a skip line found here could come only from the third run.
  EXPECT_FALSE(window_.log_card()->text().contains(skipped));
  EXPECT_TRUE(window_.log_card()->text().contains(QStringLiteral("] در حال پردازش لینک: ") +
                                                  ltr_isolated(PAPER_HARBOR)));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0].title, QStringLiteral("فیلم تکراری"));
  // The handler declined the duplicate question, yet the id counts as processed again.
  EXPECT_TRUE(window_.batch_state().processed(std::string("tt9000004")));
}

// The run reads the inputs while it runs: no reset then, from the button or
// from anywhere else.
TEST_F(ResetTest, NoResetWhileARunIsUnderWay) {
  set_links({LANTERN});
  QSignalSpy finished(&window_, &MainWindow::run_finished);
  QTest::mouseClick(window_.save_movies_btn(), Qt::LeftButton);
  ASSERT_TRUE(window_.run_in_progress());
  EXPECT_FALSE(find<QPushButton>("reset_button")->isEnabled());
  answer_ = true;
  // A direct call passes by the disabled button, so reset_program has to refuse on its own. With
  // answer_ set to true, a question asked here would be answered yes and the link lost, which the
  // checks after the run would show.
  window_.reset_program();
  EXPECT_TRUE(boxes_.empty()) << "not even the question";
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_TRUE(find<QPushButton>("reset_button")->isEnabled());
  EXPECT_EQ(window_.links_card()->links(), (std::vector<std::string>{utf8(LANTERN)}));
  EXPECT_TRUE(window_.batch_state().last_movie_info);
}

}  // namespace
}  // namespace vidorel::app
