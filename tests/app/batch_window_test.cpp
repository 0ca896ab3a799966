#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <clocale>
#include <cstdlib>

#include "app/cards/custom_poster_card.h"
#include "app/cards/direct_download_card.h"
#include "app/cards/links_card.h"
#include "app/cards/log_card.h"
#include "app/cards/progress_bar.h"
#include "app/cards/save_card.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "folders/folder_naming.h"
#include "imaging/poster_store.h"
#include "imaging_fixtures.h"
#include "sharing/social_post.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

const QString PAPER_HARBOR = QStringLiteral("https://www.imdb.com/title/tt9000004/");
const QString LANTERN = QStringLiteral("https://www.imdb.com/title/tt9000001/");

// A snapshot taken while a question is open. The control states have to be sampled then, because
// by the end of build() the same controls are enabled again.
struct Question {
  QString title, text;
  bool on_interface_thread = false;
  bool build_enabled = true, share_enabled = true, links_enabled = true;
};

// A real run of the build button against the in-process stand-in.
class BatchWindowTest : public ::testing::Test {
 protected:
  // Poster retries call this sleeper between attempts; one that returns at once keeps a failing
  // fetch from slowing the tests.
  BatchWindowTest() {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  // Makes a window that saves into library_ and routes its boxes to the fixture. A second call in
  // the same test stands for a new start of the program over the same library; questions_ and
  // messages_ are not cleared by it.
  std::unique_ptr<MainWindow> make_window() {
    auto window = std::make_unique<MainWindow>();
    window->save_card()->set_save_path(QString::fromStdString(library_.path().string()));
    answers_.reset();  // the answerer of an earlier window goes first
    // The answerer keeps a plain pointer to the window, so no box may come up between the end of
    // that window and the next make_window(). The reset above matters because assignment alone
    // would construct the new answerer before destroying the old one.
    answers_ = std::make_unique<ScopedBoxAnswers>([this, w = window.get()](const BoxRequest& box) {
      // Plain messages are stored as "title: text", which is why the expected strings in the tests
      // begin with the box title.
      if (!box.question) {
        messages_.push_back(box.title + QStringLiteral(": ") + box.text);
        return false;
      }
      questions_.push_back({box.title, box.text,
                            QThread::currentThread() == QCoreApplication::instance()->thread(),
                            w->save_movies_btn()->isEnabled(), w->show_info_btn()->isEnabled(),
                            widget<QLineEdit>(*w, "url_entry_1")->isEnabled()});
      // answer_ is read when the question comes, so a test may set it after make_window().
      return answer_ == folders::Answer::yes;
    });
    return window;
  }

  // Adds rows until there are enough and fills them from the top. Rows are never removed, so a
  // shorter list would leave the later rows as they were. An empty string leaves its row empty,
  // which one test relies on.
  void set_links(MainWindow& window, const QStringList& links) {
    auto* card = window.links_card();
    while (card->row_count() < links.size()) card->add_url_field();
    for (int i = 0; i < links.size(); ++i) card->set_link(i, links[i]);
  }

  // Presses the build button and serves the interface until the run ends.
  void build(MainWindow& window) {
    // Made before the click so that the signal is being recorded from the start of the run.
    QSignalSpy finished(&window, &MainWindow::run_finished);
    QTest::mouseClick(window.save_movies_btn(), Qt::LeftButton);
    // These checks run before the event loop turns again, so the click itself must have locked the
    // controls; a lock applied by a later event would fail here.
    EXPECT_TRUE(window.run_in_progress());
    EXPECT_FALSE(window.save_movies_btn()->isEnabled());
    EXPECT_FALSE(window.show_info_btn()->isEnabled());
    EXPECT_FALSE(widget<QLineEdit>(window, "entry_save_path")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(window, "internal_button")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(window, "reset_button")->isEnabled())
        << "no reset while a run reads the inputs";
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
    // The wait runs an event loop, which lets this thread show questions while the run is under
    // way. It only notices a signal sent during the wait, so the run must not finish inside the
    // click. On a timeout the ASSERT leaves build() alone; the calling test goes on.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(window.run_in_progress());
    EXPECT_TRUE(window.save_movies_btn()->isEnabled());
    EXPECT_TRUE(window.show_info_btn()->isEnabled());
    EXPECT_TRUE(widget<QLineEdit>(window, "entry_save_path")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>(window, "internal_button")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>(window, "reset_button")->isEnabled());
    EXPECT_NE(window.cursor().shape(), Qt::WaitCursor);
  }

  // Lists everything directly inside the library, loose files included, but nothing from within
  // the title folders. Directory order is unspecified, hence the sort.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(library_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static QString log_text(MainWindow& window) { return window.log_card()->text(); }
  template <typename Widget>
  static Widget* widget(const MainWindow& window, const char* name) {
    // Matches both object name and type, and gives null when either differs, so a renamed control
    // shows up here by its name.
    auto* found = window.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Declared first because members are built in order: the application object then exists before
  // any other member and before a test makes a window.
  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  // The served catalogue is the demo folder in the source tree, so a test can compare a downloaded
  // picture with the file it came from.
  test_support::StandinFixture standin_{{.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}};
  test_support::TempDir library_;
  // Kept apart from library_ so that poster files do not count in folder_names().
  test_support::TempDir pictures_;
  std::vector<Question> questions_;
  QStringList messages_;
  // Questions are declined unless a test says otherwise.
  folders::Answer answer_ = folders::Answer::no;
  std::unique_ptr<ScopedBoxAnswers> answers_;
};

TEST_F(BatchWindowTest, TheBuildButtonFilesTitlesOffTheInterfaceThread) {
  auto window = make_window();
  window->show();
  set_links(*window, {PAPER_HARBOR});
  test_support::write_text(pictures_ / "poster.jpg",
                           test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 2)));
  window->poster_card()->choose_custom_poster(QString::fromStdString((pictures_ / "poster.jpg").string()));
  // Without this check, the later one that the poster was let go would also pass if it had never
  // been accepted.
  ASSERT_TRUE(window->poster_card()->custom_poster_path());
  build(*window);
  // The streamed text is evaluated only on failure, so front() is not called on an empty list.
  ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
  ASSERT_EQ(folder_names().size(), 1u);
  const auto folder = library_.path() / folder_names().front();
  EXPECT_EQ(test_support::read_text(folder / ".imdb_id"), "tt9000004");
  EXPECT_EQ(test_support::read_text(folder / ".mode"), "sub");
  EXPECT_TRUE(questions_.empty());

  const QString log = log_text(*window);
  // The match starts at the closing bracket, so whatever the log puts before it stays out of the
  // comparison.
  EXPECT_TRUE(log.contains(QStringLiteral("] در حال پردازش لینک: ") + ltr_isolated(PAPER_HARBOR)));
  EXPECT_TRUE(
      log.contains(QStringLiteral("] ✅ عملیات موفق: پوشه فیلم‌ها ساخته شد!")));
  EXPECT_EQ(window->save_card()->folder_path_label_text(),
            QStringLiteral("مسیر ذخیره: ") + ltr_isolated(QString::fromStdString(library_.path().string())));
  // The final animation ends on the full bar.
  QTRY_VERIFY_WITH_TIMEOUT(window->progress_bar()->complete(), 10000);
  // The custom poster served this run only.
  EXPECT_FALSE(window->poster_card()->custom_poster_path());
  EXPECT_EQ(window->poster_card()->poster_label_text(), QStringLiteral("هیچ پوستری انتخاب نشده"));
  EXPECT_EQ(window->poster_card()->status_icon_text(), QStringLiteral("📄"));
  EXPECT_EQ(widget<QLabel>(*window, "status_icon")->property("role").toString(),
            QStringLiteral("status_icon"));
  EXPECT_EQ(widget<QLabel>(*window, "custom_poster_label")->property("role").toString(),
            QStringLiteral("muted"));

  // VIDOREL_SCREENSHOT_DIR keeps a picture of the window after a run, to look at.
  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR"))
    window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/after_run.png"));

  // The share button shows the post of the title just filed.
  ASSERT_TRUE(window->batch_state().last_movie_info);
  QTest::mouseClick(window->show_info_btn(), Qt::LeftButton);
  // The click has returned with the dialog still open, so the window must show it without a
  // blocking exec(). The dialog must also be a child of the window to be found.
  auto* dialog = window->findChild<QDialog*>(QStringLiteral("share_window"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isModal());
  auto* post = dialog->findChild<QPlainTextEdit*>(QStringLiteral("share_text"));
  EXPECT_FALSE(post->isReadOnly()) << "the post may be edited before copying";
  EXPECT_EQ(post->toPlainText(),
            qt(sharing::format_post_for_last_movie(*window->batch_state().last_movie_info)));
  dialog->close();
  // Carries out any deletion postponed with deleteLater() now, so that the closed dialog does not
  // linger into the next run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The same link again in this program run is skipped without a question.
  build(*window);
  // The window is the same as before, so it still remembers the title; a new window would ask
  // instead, as the duplicate question test shows.
  EXPECT_TRUE(log_text(*window).contains(QStringLiteral("⛔ مورد تکراری رد شد (همان اجرا): tt9000004")));
  EXPECT_EQ(folder_names().size(), 1u);
}

// A poster that stopped decoding since it was picked stops the run with a
// message box before anything is made.
TEST_F(BatchWindowTest, ABrokenCustomPosterStopsTheRunBeforeAnythingIsMade) {
  auto window = make_window();
  set_links(*window, {PAPER_HARBOR});
  const fs::path poster = pictures_ / "poster.jpg";
  const std::string jpeg = test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 4));
  test_support::write_text(poster, jpeg);
  window->poster_card()->choose_custom_poster(QString::fromStdString(poster.string()));
  ASSERT_TRUE(window->poster_card()->custom_poster_path());
  // Same path, half the bytes: the start of the file is intact but the picture data breaks off, so
  // having checked the poster when it was picked is not enough.
  test_support::write_text(poster, jpeg.substr(0, jpeg.size() / 2));
  // Clicked directly because the run is over when the click returns, while build() expects to find
  // it in progress.
  QTest::mouseClick(window->save_movies_btn(), Qt::LeftButton);
  EXPECT_FALSE(window->run_in_progress());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_.front().startsWith(QStringLiteral("خطا: این پوستر قابل استفاده نیست: ") +
                                           ltr_isolated(QStringLiteral("poster.jpg"))))
      << messages_.front().toStdString();
  EXPECT_TRUE(folder_names().empty());
  EXPECT_TRUE(window->save_movies_btn()->isEnabled());
  EXPECT_FALSE(window->poster_card()->custom_poster_path()) << "let go as after any run";
  EXPECT_EQ(window->poster_card()->status_icon_text(), QStringLiteral("📄"));
}

// A relative save path is resolved against the working folder once, at the start.
TEST_F(BatchWindowTest, ARelativeSavePathIsMadeAbsolute) {
  auto window = make_window();
  set_links(*window, {PAPER_HARBOR});
  fs::create_directory(library_ / "films");
  const fs::path previous = fs::current_path();
  fs::current_path(library_.path());
  // Replaces the absolute path set by make_window(). The "./" and the trailing slash must both be
  // gone from the path shown and used.
  window->save_card()->set_save_path(QStringLiteral("films/./"));
  build(*window);
  // The working folder belongs to the whole process, so it is put back before the first ASSERT
  // that could leave the test early.
  fs::current_path(previous);
  ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
  // For a library at /tmp/x this gives /tmp/x/films, with symbolic links in the temporary path
  // resolved too.
  const std::string absolute = common::path_utf8(fs::weakly_canonical(library_ / "films"));
  EXPECT_EQ(window->save_card()->folder_path_label_text(),
            QStringLiteral("مسیر ذخیره: ") + ltr_isolated(QString::fromStdString(absolute)));
  const auto& made = window->batch_state().last_movie_folder;
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->is_absolute()) << *made;
  EXPECT_EQ(common::path_utf8(made->parent_path()), absolute);
}

// QApplication switches the process to the user's locale. A ctest entry of its
// own runs this under LC_ALL=de_DE.UTF-8, where printf would write "7,0".
TEST_F(BatchWindowTest, NumbersKeepTheirPointUnderTheUsersLocale) {
  auto window = make_window();
  // Under a locale with a decimal point the checks below would pass without proving anything, so
  // the comma is confirmed first. The fixture has already created the application by now, and with
  // it set the locale.
  if (std::getenv("VIDOREL_EXPECT_COMMA_LOCALE")) {
    ASSERT_STREQ(std::localeconv()->decimal_point, ",")
        << "de_DE.UTF-8 is missing; scripts/setup generates it";
  }
  set_links(*window, {PAPER_HARBOR});
  build(*window);
  ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
  ASSERT_EQ(folder_names().size(), 1u);
  EXPECT_NE(folder_names().front().find("⭐7.0 - "), std::string::npos) << folder_names().front();
  ASSERT_TRUE(window->batch_state().last_movie_info);
  const std::string post = sharing::format_post_for_last_movie(*window->batch_state().last_movie_info);
  EXPECT_NE(post.find("IMDb: 7.0/10"), std::string::npos) << post;
}

TEST_F(BatchWindowTest, TheDuplicateQuestionIsAnsweredOnTheInterfaceThread) {
  {
    // Destroying this window at the end of the block drops what it remembers of the run, while the
    // title's folder stays on disk. The next window can therefore know the title only from the
    // library, and has to ask.
    auto first_program_run = make_window();
    set_links(*first_program_run, {PAPER_HARBOR});
    build(*first_program_run);
  }
  ASSERT_EQ(folder_names().size(), 1u);

  auto window = make_window();
  set_links(*window, {PAPER_HARBOR, LANTERN});
  answer_ = folders::Answer::no;
  build(*window);
  ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
  ASSERT_EQ(questions_.size(), 1u);
  const auto& question = questions_.front();
  EXPECT_EQ(question.title, QStringLiteral("فیلم تکراری"));
  EXPECT_TRUE(question.text.contains(QStringLiteral("tt9000004")));
  EXPECT_TRUE(question.on_interface_thread);
  EXPECT_FALSE(question.build_enabled);
  EXPECT_FALSE(question.share_enabled);
  EXPECT_FALSE(question.links_enabled);
  // Declined: only the other title is made.
  EXPECT_EQ(folder_names().size(), 2u);
  std::vector<std::string> ids;
  for (const auto& name : folder_names())
    ids.push_back(test_support::read_text(library_.path() / name / ".imdb_id"));
  // Folder names are sorted by their own text, which need not follow the order of the ids.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"tt9000001", "tt9000004"}));
}

// The run stops before its next link; the window closes once it has.
TEST_F(BatchWindowTest, ClosingDuringARunStopsItAfterTheLinkUnderWay) {
  auto window = make_window();
  window->show();
  set_links(*window, {LANTERN, PAPER_HARBOR});
  QSignalSpy finished(window.get(), &MainWindow::run_finished);
  QTest::mouseClick(window->save_movies_btn(), Qt::LeftButton);
  ASSERT_TRUE(window->run_in_progress());
  // The close is refused but remembered: the window stays up now and has to be gone when the wait
  // below returns.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_FALSE(window->isVisible()) << "closed once the run ended";
  // One folder or none, depending on how far the first link had come when the close was asked for.
  EXPECT_LE(folder_names().size(), 1u) << "the second link was never begun";
}

TEST_F(BatchWindowTest, AnEmptyRowStopsTheRunWithAnErrorBox) {
  auto window = make_window();
  set_links(*window, {LANTERN, QString(), PAPER_HARBOR});
  build(*window);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(),
            QStringLiteral("خطا: لطفاً لینک‌های فیلم را وارد کنید."));
  // The first row holds a valid link, yet nothing is filed: the empty second row must be noticed
  // before any title is made.
  EXPECT_TRUE(folder_names().empty());
}

// With no address entered the download still ends through download_finished, after the click has
// returned, and the button comes back.
TEST_F(BatchWindowTest, DirectDownloadReportsThroughTheWindow) {
  auto window = make_window();
  QSignalSpy finished(window.get(), &MainWindow::download_finished);
  QTest::mouseClick(widget<QPushButton>(*window, "internal_button"), Qt::LeftButton);
  EXPECT_FALSE(widget<QPushButton>(*window, "internal_button")->isEnabled());
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_TRUE(widget<QPushButton>(*window, "internal_button")->isEnabled());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), QStringLiteral("خطا: لطفاً آدرس دانلود را وارد کنید."));
}

TEST_F(BatchWindowTest, DirectDownloadGoesToTheSavePathThenToTheLastTitleFolder) {
  auto window = make_window();
  const auto picture = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo" / "images" / "lantern_cast1.jpg";
  // The spaces around the address are deliberate; the download must work in spite of them.
  window->download_card()->set_direct_link(QStringLiteral(" ") + QString::fromStdString(standin_.base_url()) +
                                           QStringLiteral("/t/p/original/lantern_cast1.jpg "));
  auto download = [&] {
    QSignalSpy finished(window.get(), &MainWindow::download_finished);
    QTest::mouseClick(widget<QPushButton>(*window, "internal_button"), Qt::LeftButton);
    EXPECT_FALSE(widget<QPushButton>(*window, "internal_button")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(*window, "idm_button")->isEnabled());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(widget<QPushButton>(*window, "internal_button")->isEnabled());
  };

  // No title has been filed yet, so the picture lands in the save path itself.
  download();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_.front().startsWith(QStringLiteral("موفق: "))) << messages_.front().toStdString();
  EXPECT_EQ(test_support::read_text(library_.path() / "lantern_cast1.jpg"), test_support::read_text(picture));

  set_links(*window, {PAPER_HARBOR});
  window->download_card()->set_direct_link(QString());
  build(*window);
  // The folder is dereferenced below, so the test has to stop here if the run left none.
  ASSERT_TRUE(window->batch_state().last_movie_folder);
  window->download_card()->set_direct_link(
      QString::fromStdString(standin_.base_url() + "/t/p/original/lantern_cast1.jpg"));
  download();
  // The first copy is still in the library folder, so only a look inside the title's folder shows
  // that the second download went there.
  EXPECT_EQ(test_support::read_text(*window->batch_state().last_movie_folder / "lantern_cast1.jpg"),
            test_support::read_text(picture));
  EXPECT_TRUE(log_text(*window).contains(QStringLiteral("دانلود داخلی کامل شد ✅")));
}

}  // namespace
}  // namespace vidorel::app
