#include "app/windows/update_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/cards/log_card.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app/windows/web_links.h"
#include "app_test_support.h"
#include "common/text.h"
#include "publisher_standin.h"
#include "services/update_interaction.h"
#include "services/update_notice.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

// Menu entries are found by their exact text, so these labels must match the menu character for
// character.
const QString CHECK_ENTRY = QStringLiteral("🔍 بررسی آپدیت جدید");
const QString STATUS_ENTRY = QStringLiteral("📋 وضعیت آپدیت");
// Fits one pair of versions: the running program as 7.1.0 and a published 7.2.0. Tests that expect
// this text have to publish exactly that version.
const QString NEWER_QUESTION = QStringLiteral(
    "نسخه جدید 7.2.0 در دسترس است.\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0\n\n"
    "آیا می‌خواهید آپدیت را دانلود و نصب کنید؟");
constexpr int WAIT_MS = 60000;  // a bound against hanging, not a measure

// A recorded message box, with a note of whether it was asked for on the thread that owns the
// application object. Widgets may be used on that thread only.
struct Box {
  BoxRequest request;
  bool on_interface_thread = false;
  QString summary() const { return request.title + QStringLiteral("|") + request.text; }
};

// The real window and menu bar against the publisher stand-in; questions are
// answered from a list (then "no"), every box is recorded.
class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest()
      : answers_([this](const BoxRequest& request) {
          // Recorded before the answer is chosen, so a box is listed even when no answer is left
          // for it. Plain messages return before the queue is touched; only questions use up an
          // answer.
          boxes_.push_back({request, QThread::currentThread() == application_.thread()});
          if (!request.question || answers_left_.empty()) return false;
          const bool answer = answers_left_.front();
          answers_left_.pop_front();
          return answer;
        }),
        browser_([this](const QUrl& url) { opened_.push_back(url.toString()); }) {
    // Built last, when the site, the data folder and both hooks are in place, so that nothing the
    // window does at its start can slip past them.
    window_ = std::make_unique<MainWindow>();
    // The download itself is the same on every system; only its last step differs.
    runner()->set_runs_installers(true);
  }

  void publish(const std::string& version) { site_file("version.txt", version); }
  void site_file(const std::string& path, const std::string& bytes) {
    // The server answers requests while the test runs, so its file table is changed under its
    // mutex. Writing the same path again replaces the earlier content, which lets a test publish
    // one version after another.
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().site_files[path] = bytes;
  }
  // Bytes that differ from their neighbours: 1, 14, 27 and so on, wrapping at 256. A lost or
  // shifted piece of the download then shows up when the file is compared, which a run of equal
  // bytes would hide.
  static std::string installer_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 1);
    return bytes;
  }

  // Looked up through the window on each call, so it must not be used once the window is gone.
  UpdateRunner* runner() { return update_runner_of(window_.get()); }
  // Searches the third menu of the bar. A missing label is recorded as a failure and gives a null
  // pointer, which callers use without a check, so pass only labels that exist.
  QAction* entry(const QString& label) {
    for (auto* action : window_->menuBar()->actions().at(2)->menu()->actions())
      if (action->text() == label) return action;
    ADD_FAILURE() << "no entry " << label.toStdString();
    return nullptr;
  }
  // Chooses the entry and serves the interface until the work has ended.
  void run(const QString& label) {
    // The spy is connected before the entry is triggered, so work that ends at once is still
    // counted. Waiting turns the event loop, and that is what lets the worker's questions be
    // answered meanwhile. A failed ASSERT leaves only this function; the calling test goes on.
    QSignalSpy finished(runner(), &UpdateRunner::finished);
    ASSERT_TRUE(entry(label)->isEnabled()) << label.toStdString();
    entry(label)->trigger();
    ASSERT_TRUE(runner()->running() || finished.count() == 1);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(WAIT_MS));
  }
  QStringList box_summaries() const {
    QStringList summaries;
    for (const auto& box : boxes_) summaries << box.summary();
    return summaries;
  }
  // Looks through all requests since the test began, not just those of the last run.
  bool dl_requested() {
    for (const auto& line : standin_.server().request_log())
      if (line.find("/dl/") != std::string::npos) return true;
    return false;
  }
  // Matches by the prefix "Vidorel.", so a partly written file with such a name is found as well.
  // The order of a directory listing is not fixed; the tests therefore expect an empty list or a
  // single name.
  std::vector<std::string> installers_in_app_data() const {
    std::vector<std::string> found;
    for (const auto& item : fs::directory_iterator(app_data_.path()))
      if (item.path().filename().string().rfind("Vidorel.", 0) == 0)
        found.push_back(item.path().filename().string());
    return found;
  }
  QString log_text() const { return window_->log_card()->text(); }

  // Members are created from here downwards and destroyed in reverse. The hooks come after the
  // lists they write to.
  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  test_support::PublisherStandin standin_;
  std::deque<bool> answers_left_;
  std::vector<Box> boxes_;
  ScopedBoxAnswers answers_;
  std::vector<QString> opened_;
  ScopedBrowser browser_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(UpdateWindowTest, DeclinedUpdateDownloadsNothingAndOffersTheSite) {
  publish("7.2.0");
  site_file("dl/Vidorel.7.2.0.exe", installer_bytes(4000));
  // The update is declined in both passes; the second answer decides whether the site is opened.
  // The browser must therefore be called in the second pass only.
  for (const bool visit : {false, true}) {
    boxes_.clear();
    opened_.clear();
    answers_left_ = {false, visit};
    // Counts progress windows. None may appear before the user has agreed to the download.
    QSignalSpy opened_windows(runner(), &UpdateRunner::progress_window_opened);
    run(CHECK_ENTRY);
    EXPECT_EQ(
        box_summaries(),
        (QStringList{
            QStringLiteral("آپدیت جدید 🔄|") + NEWER_QUESTION,
            QStringLiteral(
                "باز کردن سایت|آیا می‌خواهید به سایت \u2066127.0.0.1\u2069 بروید؟")}));
    for (const auto& box : boxes_) EXPECT_TRUE(box.on_interface_thread) << box.summary().toStdString();
    EXPECT_EQ(opened_, visit ? std::vector<QString>{qt(standin_.base_url()) + QStringLiteral("/vidorel")}
                             : std::vector<QString>{});
    EXPECT_EQ(opened_windows.count(), 0);
    EXPECT_FALSE(dl_requested());
    EXPECT_TRUE(installers_in_app_data().empty());
  }
}

TEST_F(UpdateWindowTest, AcceptedUpdateShowsTheMovingProgressWindowAndSaysWhereTheFileIs) {
  publish("7.2.0");
  // At two bytes a piece, 1600 bytes make 800 pieces, so the download is long enough for several
  // progress steps and still short for a test.
  const std::string installer = installer_bytes(1600);
  site_file("dl/Vidorel.7.2.0.exe", installer);
  standin::Fault slow;
  slow.trickle = std::chrono::milliseconds(1);  // two bytes a piece: many progress steps
  standin_.server().set_fault("/dl/Vidorel.7.2.0.exe", slow);
  answers_left_ = {true};

  // Values copied at the moment the window opens. The window is closed when the download ends, so
  // it cannot be asked afterwards.
  struct Opened {
    QString title, percent, speed;
    QSize size, minimum, maximum;
    bool modal = false;
  };
  std::vector<Opened> opened_windows;
  struct Step {
    double percent;
    QString percent_text, speed_text;
    bool visible_and_modal;
  };
  std::vector<Step> steps;
  const char* screenshot = std::getenv("VIDOREL_UPDATE_SCREENSHOT");
  bool shot = false;
  QObject::connect(runner(), &UpdateRunner::progress_window_opened, window_.get(),
                   [&](UpdateProgressWindow* w) {
                     opened_windows.push_back({w->windowTitle(), w->percent_text(), w->speed_text(),
                                               w->size(), w->minimumSize(), w->maximumSize(), w->isModal()});
                     // The pointer is captured by value because it is a parameter of the outer
                     // handler and ends with it; the lists are captured by reference and outlive
                     // run(). With the progress window as the context, the connection goes away
                     // together with it.
                     QObject::connect(w, &UpdateProgressWindow::progressed, w, [&, w](double percent) {
                       steps.push_back({percent, w->percent_text(), w->speed_text(),
                                        w->isVisible() && QApplication::activeModalWidget() == w});
                       // Takes one picture, at the first step that reaches 40 percent, and only
                       // when the variable names a file.
                       if (screenshot && !shot && percent >= 40) {
                         shot = w->grab().save(QString::fromUtf8(screenshot));
                         EXPECT_TRUE(shot) << screenshot;
                       }
                     });
                   });

  run(CHECK_ENTRY);

  ASSERT_EQ(opened_windows.size(), 1u);
  const auto& opened = opened_windows[0];
  EXPECT_EQ(opened.title, QStringLiteral("دانلود آپدیت"));
  EXPECT_EQ(opened.size, QSize(400, 150));
  // Equal minimum and maximum sizes are how Qt fixes the size of a window.
  EXPECT_EQ(opened.minimum, opened.maximum) << "not resizable";
  EXPECT_TRUE(opened.modal);
  // The window opens with a bare "0%" and no speed. Once data flows, the text has one decimal, as
  // in "100.0%".
  EXPECT_EQ(opened.percent, QStringLiteral("0%"));
  EXPECT_EQ(opened.speed, QString());

  ASSERT_GE(steps.size(), 3u) << "the window moves during the download";
  // Progress may stand still between two steps but must not run backwards.
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].percent, steps[i - 1].percent);
  EXPECT_LT(steps.front().percent, 100.0);
  EXPECT_DOUBLE_EQ(steps.back().percent, 100.0);
  EXPECT_EQ(steps.back().percent_text, QStringLiteral("100.0%"));
  for (const auto& step : steps) {
    EXPECT_TRUE(step.visible_and_modal);
    EXPECT_TRUE(step.percent_text.contains(QRegularExpression(QStringLiteral("^\\d{1,3}\\.\\d%$"))))
        << step.percent_text.toStdString();
    // The marks U+2066 and U+2069 isolate the number and its unit, so that they keep their
    // left-to-right order inside right-to-left text.
    EXPECT_TRUE(
        step.speed_text.contains(QRegularExpression(QStringLiteral("^سرعت: \u2066\\d+\\.\\d KB/s\u2069$"))))
        << step.speed_text.toStdString();
  }
  EXPECT_EQ(runner()->progress_window(), nullptr) << "closed after the download";
  // The closed window may still exist as an object; what counts is that none is visible.
  for (auto* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<UpdateProgressWindow*>(widget) && widget->isVisible());

  const fs::path file = app_data_ / "Vidorel.7.2.0.exe";
  EXPECT_EQ(test_support::read_text(file), installer);
  EXPECT_EQ(installers_in_app_data(), std::vector<std::string>{"Vidorel.7.2.0.exe"}) << "no partial file";
  // Must hold before boxes_[1] is read below, hence ASSERT and not EXPECT.
  ASSERT_EQ(boxes_.size(), 2u) << box_summaries().join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(boxes_[0].summary(), QStringLiteral("آپدیت جدید 🔄|") + NEWER_QUESTION);
  // This system keeps the installer: the box says where, and where to get the right one.
  EXPECT_FALSE(boxes_[1].request.question);
  EXPECT_EQ(boxes_[1].request.icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[1].request.title, QStringLiteral("آپدیت"));
  EXPECT_TRUE(boxes_[1].request.text.contains(qt(common::ltr_isolated(file.string()))));
  EXPECT_TRUE(boxes_[1].request.text.contains(qt(common::ltr_isolated(standin_.base_url() + "/vidorel"))));
  for (const auto& line : {QStringLiteral("شروع دانلود آپدیت..."), QStringLiteral("دانلود آپدیت کامل شد"),
                           QStringLiteral("فایل آپدیت ذخیره شد: ") + qt(common::ltr_isolated(file.string()))})
    EXPECT_TRUE(log_text().contains(line)) << line.toStdString();
}

TEST_F(UpdateWindowTest, ClosingTheProgressWindowStopsTheDownload) {
  publish("7.2.0");
  // 20000 bytes at two bytes a piece, 2 milliseconds apart, would take about 20 seconds. Closing
  // at the first progress step thus falls well inside the download.
  site_file("dl/Vidorel.7.2.0.exe", installer_bytes(20000));
  standin::Fault slow;
  slow.trickle = std::chrono::milliseconds(2);
  standin_.server().set_fault("/dl/Vidorel.7.2.0.exe", slow);
  // Accepts the update, then declines the manual download. The error box between them is no
  // question and takes no answer from the queue.
  answers_left_ = {true, false};
  QObject::connect(
      runner(), &UpdateRunner::progress_window_opened, window_.get(), [](UpdateProgressWindow* w) {
        QObject::connect(
            w, &UpdateProgressWindow::progressed, w, [w] { w->close(); }, Qt::SingleShotConnection);
      });
  run(CHECK_ENTRY);
  EXPECT_EQ(box_summaries(),
            (QStringList{
                QStringLiteral("آپدیت جدید 🔄|") + NEWER_QUESTION, QStringLiteral("خطا|خطا در دانلود آپدیت"),
                QStringLiteral("دانلود دستی|آیا می‌خواهید به سایت بروید و "
                               "دستی دانلود کنید؟")}));
  EXPECT_EQ(boxes_[1].request.icon, QMessageBox::Critical);
  // The part already received must be gone from the data folder too.
  EXPECT_TRUE(installers_in_app_data().empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(UpdateWindowTest, ClosingTheMainWindowMidDownloadEndsTheWorkQuietly) {
  publish("7.2.0");
  site_file("dl/Vidorel.7.2.0.exe", installer_bytes(20000));
  standin::Fault slow;
  slow.trickle = std::chrono::milliseconds(2);
  standin_.server().set_fault("/dl/Vidorel.7.2.0.exe", slow);
  // The second answer is bait: if a further question came up after the window closed, it would be
  // answered with yes, and the site would show up in opened_.
  answers_left_ = {true, true};
  bool gone = false;
  QObject::connect(runner(), &UpdateRunner::progress_window_opened, window_.get(),
                   [&](UpdateProgressWindow* w) {
                     QObject::connect(
                         w, &UpdateProgressWindow::progressed, &application_,
                         [&] {
                           // Destroying the window inside the handler would delete the progress
                           // window in the middle of its own signal. The zero timer puts the
                           // deletion off until the event loop is back in control. The application
                           // is the context here, as the window cannot be the one to outlive this
                           // step.
                           QTimer::singleShot(0, &application_, [&] {
                             window_.reset();
                             gone = true;
                           });
                         },
                         Qt::SingleShotConnection);
                   });
  // Not started through run(), which looks at the runner again after the trigger; here the runner
  // disappears along with the window.
  entry(CHECK_ENTRY)->trigger();
  while (!gone) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(box_summaries(), QStringList{QStringLiteral("آپدیت جدید 🔄|") + NEWER_QUESTION})
      << "nothing more shown";
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(installers_in_app_data().empty());
}

// Asked for, a check that finds nothing newer says the program is up to
// date; an answer that names no version says nothing.
TEST_F(UpdateWindowTest, NoNewerVersionSaysTheProgramIsUpToDate) {
  // An equal version, an older one, and a page that is no version at all. The first two get the
  // message, the last must stay silent.
  const struct {
    const char* published;
    bool up_to_date;
  } cases[] = {{"7.1.0", true}, {"7.0.9", true}, {"<html><body>Not found</body></html>", false}};
  for (const auto& c : cases) {
    publish(c.published);
    // Yes to everything, so a question raised by mistake would lead on to a download and be caught
    // by the checks after the loop.
    answers_left_ = {true, true};
    boxes_.clear();
    // The log grows from case to case, so it is compared with its state just before the run.
    const QString log_before = log_text();
    run(CHECK_ENTRY);
    const QString boxes = box_summaries().join(QStringLiteral("\n"));
    if (c.up_to_date) {
      EXPECT_EQ(boxes_.size(), 1u) << c.published << ": " << boxes.toStdString();
      EXPECT_TRUE(boxes.contains(QStringLiteral("برنامه به‌روز است! 🎉")))
          << boxes.toStdString();
    } else {
      EXPECT_TRUE(boxes_.empty()) << c.published << ": " << boxes.toStdString();
    }
    EXPECT_EQ(log_text(), log_before) << c.published;
  }
  EXPECT_FALSE(dl_requested());
  EXPECT_TRUE(installers_in_app_data().empty());
}

TEST_F(UpdateWindowTest, UnreachableSiteWritesItsLineToTheLogPanel) {
  test_support::configure_unreachable_publisher();
  answers_left_ = {true};
  run(CHECK_ENTRY);
  EXPECT_TRUE(boxes_.empty()) << box_summaries().join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(log_text().contains(QStringLiteral("] خطا در بررسی آپدیت: "))) << log_text().toStdString();
  bool recorded = false;
  // The same error must also reach the log in the data folder, as a record that begins with its
  // level.
  for (const auto& record : test_support::log_records(app_data_))
    recorded = recorded || record.rfind("ERROR - خطا در بررسی آپدیت: ", 0) == 0;
  EXPECT_TRUE(recorded);
}

TEST_F(UpdateWindowTest, StatusShowsTheNoticeOrUpToDateAndTheTitleFollows) {
  publish("7.2.0");
  // Close to NEWER_QUESTION but not the same: the status entry ends its first sentence with an
  // exclamation mark and asks about downloading alone.
  const QString offer = QStringLiteral(
      "آپدیت جدید 🔄|نسخه جدید 7.2.0 در دسترس است!\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0\n\n"
      "آیا می‌خواهید آپدیت را دانلود کنید؟");
  // The last field is the number of times the site is asked for its version. Status answers from
  // the saved notice, so with no notice it says "up to date" without a request, although 7.2.0 is
  // published. Accepting the offer starts the full check: one request, then the check's own
  // question, then the offer to open the site.
  struct Case {
    const char* name;
    bool notice;
    std::deque<bool> answers;
    QStringList boxes;
    std::uint64_t version_requests;
  } cases[] = {
      {"no notice",
       false,
       {true},
       {QStringLiteral("وضعیت آپدیت|برنامه به‌روز است! 🎉")},
       0},
      {"notice, declined", true, {false}, {offer}, 0},
      {"notice, accepted",
       true,
       {true, false, false},
       {offer, QStringLiteral("آپدیت جدید 🔄|") + NEWER_QUESTION,
        QStringLiteral(
            "باز کردن سایت|آیا می‌خواهید به سایت \u2066127.0.0.1\u2069 بروید؟")},
       1},
  };
  for (const auto& c : cases) {
    services::delete_update_notice();
    // Brings the title back to the plain one. The notice is saved after this, so the mark in the
    // title can only come from the status run that follows.
    window_->update_title();
    if (c.notice) services::save_update_notice("7.1.0", "7.2.0");
    boxes_.clear();
    answers_left_ = c.answers;
    // The server counts over the whole test, so each case looks at the difference.
    const auto requests_before = standin_.server().requests("/version.txt");
    run(STATUS_ENTRY);
    EXPECT_EQ(box_summaries(), c.boxes) << c.name;
    EXPECT_EQ(standin_.server().requests("/version.txt") - requests_before, c.version_requests) << c.name;
    EXPECT_EQ(window_->windowTitle(), c.notice ? QStringLiteral("Vidorel 🎬 🔄") : QStringLiteral("Vidorel 🎬"))
        << c.name;
  }
}

// A system that cannot run the installer gets the download page offered, by
// the check and by the status alike, and nothing is downloaded.
TEST_F(UpdateWindowTest, WhereTheInstallerCannotRunTheQuestionOffersTheDownloadPage) {
#ifndef _WIN32
  // Asks a fresh window for the default, because the fixture has already overridden the setting on
  // its own window.
  EXPECT_FALSE(std::make_unique<MainWindow>()->findChild<UpdateRunner*>()->runs_installers());
#endif
  runner()->set_runs_installers(false);
  publish("7.2.0");
  site_file("dl/Vidorel.7.2.0.exe", installer_bytes(4000));
  // The ending that the check and the status share on such a system; their first sentences differ
  // in the closing mark.
  const QString offer = QStringLiteral(
      "\n\nفایل نصب آپدیت برای ویندوز است. آیا می‌خواهید صفحه دانلود را باز کنید؟");
  const QString page = qt(standin_.base_url()) + QStringLiteral("/vidorel");
  struct Case {
    const char* name;
    QString entry;
    bool notice;
    bool answer;
    QString box;
  } cases[] = {
      {"check, declined", CHECK_ENTRY, false, false,
       QStringLiteral("آپدیت جدید 🔄|نسخه جدید 7.2.0 در دسترس است.\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0") +
           offer},
      {"check, accepted", CHECK_ENTRY, false, true,
       QStringLiteral("آپدیت جدید 🔄|نسخه جدید 7.2.0 در دسترس است.\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0") +
           offer},
      {"status, accepted", STATUS_ENTRY, true, true,
       QStringLiteral("آپدیت جدید 🔄|نسخه جدید 7.2.0 در دسترس است!\n\nنسخه فعلی: 7.1.0\nنسخه جدید: 7.2.0") +
           offer},
      {"status, no notice", STATUS_ENTRY, false, true,
       QStringLiteral("وضعیت آپدیت|برنامه به‌روز است! 🎉")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services::delete_update_notice();
    if (c.notice) services::save_update_notice("7.1.0", "7.2.0");
    boxes_.clear();
    opened_.clear();
    // A single answer is enough, since one box does both jobs here: it reports the version and
    // offers the page.
    answers_left_ = {c.answer};
    QSignalSpy opened_windows(runner(), &UpdateRunner::progress_window_opened);
    run(c.entry);
    EXPECT_EQ(box_summaries(), QStringList{c.box});
    // The last case shows a plain message without this ending. Its queued yes must not open
    // anything.
    const bool offered = c.box.endsWith(offer);
    EXPECT_EQ(opened_, offered && c.answer ? std::vector<QString>{page} : std::vector<QString>{});
    EXPECT_EQ(opened_windows.count(), 0);
  }
  EXPECT_FALSE(dl_requested());
  EXPECT_TRUE(installers_in_app_data().empty());

  // Nothing newer, or no site to ask: the same answers as the full check.
  publish("7.1.0");
  boxes_.clear();
  run(CHECK_ENTRY);
  EXPECT_EQ(box_summaries(),
            QStringList{QStringLiteral("بررسی آپدیت|برنامه به‌روز است! 🎉")});
  test_support::configure_unreachable_publisher();
  boxes_.clear();
  run(CHECK_ENTRY);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(log_text().contains(QStringLiteral("] خطا در بررسی آپدیت: "))) << log_text().toStdString();
}

TEST_F(UpdateWindowTest, NoticeChangeFromTheWorkRetitlesTheWindow) {
  // The plain title is the starting point; without this check the first switch below might prove
  // nothing.
  ASSERT_EQ(window_->windowTitle(), QStringLiteral("Vidorel 🎬"));
  for (const bool available : {true, false}) {
    if (available)
      services::save_update_notice("7.1.0", "7.2.0");
    else
      services::delete_update_notice();
    // Reports the change from another thread, as the update work does. The join makes sure the
    // call is over before events are processed, so a title change handed to the interface thread
    // is delivered by the time the title is read.
    std::thread worker([this] { runner()->interaction().notice_changed(); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->windowTitle(),
              available ? QStringLiteral("Vidorel 🎬 🔄") : QStringLiteral("Vidorel 🎬"));
  }
}

TEST_F(UpdateWindowTest, CheckRunsOffTheInterfaceThreadOneAtATime) {
  publish("7.2.0");
  standin::Fault slow;
  // Holds the version answer back for 300 milliseconds, which keeps the check running while the
  // test tries to start others.
  slow.delay = std::chrono::milliseconds(300);
  standin_.server().set_fault("/version.txt", slow);
  answers_left_ = {false, false};

  int ticks_while_running = 0;
  QTimer timer;
  // Counts only ticks that fall within the check. If the check blocked the interface thread, this
  // timer could not fire during it and the count would stay at 0.
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks_while_running += runner()->running() ? 1 : 0; });
  timer.start(5);
  QSignalSpy finished(runner(), &UpdateRunner::finished);
  entry(CHECK_ENTRY)->trigger();
  ASSERT_TRUE(runner()->running()) << "the menu entry returns at once";
  EXPECT_FALSE(entry(CHECK_ENTRY)->isEnabled());
  EXPECT_FALSE(entry(STATUS_ENTRY)->isEnabled());
  // Both ways in are tried while the check runs: the runner's own start calls, which must refuse,
  // and the menu entry, triggered again below. One finished signal and one version request at the
  // end show that none got through.
  EXPECT_FALSE(runner()->start_check());
  EXPECT_FALSE(runner()->start_status());
  entry(CHECK_ENTRY)->trigger();
  ASSERT_TRUE(finished.wait(WAIT_MS));
  timer.stop();

  EXPECT_GT(ticks_while_running, 0) << "the interface kept serving its timers";
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(standin_.server().requests("/version.txt"), 1u) << "one check at a time";
  // The declined update and the offer of the site, both asked by the worker but shown on the
  // interface thread.
  ASSERT_EQ(boxes_.size(), 2u);
  for (const auto& box : boxes_) EXPECT_TRUE(box.on_interface_thread);
  EXPECT_TRUE(entry(CHECK_ENTRY)->isEnabled());
  EXPECT_TRUE(entry(STATUS_ENTRY)->isEnabled());
}

}  // namespace
}  // namespace vidorel::app
