#include "app/windows/download_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/cards/direct_download_card.h"
#include "app/cards/log_card.h"
#include "app/cards/save_card.h"
#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "common/paths.h"
#include "downloads/idm.h"
#include "standin_server.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  // Throws when the folder does not exist, so it has to be given one that is there.
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(common::path_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DownloadWindowTest, ShowsShareBytesAndSpeedOrABusyBar) {
  test_support::test_application();
  DownloadWindow window;
  window.set_file_name(QStringLiteral("movie one.mkv"));
  auto* bar = window.findChild<QProgressBar*>(QStringLiteral("download_bar"));
  auto* bytes = window.findChild<QLabel*>(QStringLiteral("download_bytes"));
  auto* speed = window.findChild<QLabel*>(QStringLiteral("download_speed"));
  ASSERT_TRUE(bar && bytes && speed);
  EXPECT_TRUE(
      window.findChild<QLabel*>(QStringLiteral("download_file_name"))->text().contains(u"movie one.mkv"));

  // 1.5 MB of 6 MB is a quarter. The bar counts in thousandths, so its value is 250 of 1000 and
  // its text 25.0%; 2048 bytes per second are 2.0 KB/s.
  window.report({.received = 3 * 1024 * 1024 / 2, .total = 6 * 1024 * 1024, .bytes_per_second = 2048});
  // Lets an update that report() puts in the event queue reach the labels before they are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->maximum(), 1000);
  EXPECT_EQ(bar->value(), 250);
  EXPECT_EQ(bar->text(), QStringLiteral("25.0%"));
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("download_percent"))->text(), QStringLiteral("25.0%"));
  EXPECT_EQ(bytes->text(), QStringLiteral("دریافت‌شده: ") +
                               ltr_isolated(QStringLiteral("1.5 MB")) + QStringLiteral(" از ") +
                               ltr_isolated(QStringLiteral("6.0 MB")));
  EXPECT_EQ(speed->text(), QStringLiteral("سرعت: ") + ltr_isolated(QStringLiteral("2.0 KB/s")));

  // No size from the server: the bar moves to and fro, the bytes count up.
  window.report({.received = 700, .total = 0, .bytes_per_second = 0});
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->minimum(), 0);
  // Qt draws a busy bar when minimum and maximum are both 0. No share can be worked out then, so
  // the percent label is empty and the " از " part is left out.
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("download_percent"))->text().isEmpty());
  EXPECT_EQ(bytes->text(), QStringLiteral("دریافت‌شده: ") + ltr_isolated(QStringLiteral("700 B")));

  auto* cancel = window.findChild<QPushButton*>(QStringLiteral("download_cancel_button"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->accessibleName(), QStringLiteral("لغو"));
  EXPECT_FALSE(window.stop_token().stop_requested());
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The click only requests the stop through the token; whoever holds the token has to act on it.
  // The button is then disabled, so the request is made once.
  EXPECT_TRUE(window.stop_token().stop_requested());
  EXPECT_FALSE(cancel->isEnabled());
}

// Counts the progress windows shown while it lives.
class ShowWatcher : public QObject {
 public:
  // A filter on the application object sees the events of the widgets, so a window is counted even
  // if it is made and gone again before the test could look for it.
  ShowWatcher() { QCoreApplication::instance()->installEventFilter(this); }
  ~ShowWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<DownloadWindow*>(watched)) ++count;
    // False lets the event go on to its widget, so watching changes nothing.
    return false;
  }
  int count = 0;
};

// The main window's two buttons against a real server on loopback.
class DownloadButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The route is set before the server starts. Paths under /files/ get the same body, except
    // missing.bin, which gives the 404 that the failure case needs.
    server_->get("/files/.*", [this](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/files/missing.bin") {
        response.status = 404;
        response.set_content("not here", "text/plain");
        return;
      }
      response.set_content(body_, "application/octet-stream");
    });
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    window_ = std::make_unique<MainWindow>();
    // Replaces the save path the window starts with, so downloads land in the temporary folder.
    window_->save_card()->set_save_path(qt(common::path_utf8(folder_.path())));
    window_->show();
  }
  void TearDown() override {
    // The window goes first, while the server and the folders it uses still exist.
    window_.reset();
#ifndef _WIN32
    // An empty string means that the search path was not touched and needs no restoring.
    if (!saved_path_.empty()) ::setenv("PATH", saved_path_.c_str(), 1);
#endif
  }

  QString url(const std::string& path) const { return qt(server_->base_url() + path); }
  DownloadWindow* download_window() const { return window_->findChild<DownloadWindow*>(); }
  QPushButton* button(const char* name) const {
    return window_->findChild<QPushButton*>(QString::fromUtf8(name));
  }

  // Only the given folder on the search path (with a stand-in IDMan.exe when asked).
  void use_search_path(bool with_idm) {
#ifndef _WIN32
    if (saved_path_.empty()) saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin_.path().string() + ":/usr/bin:/bin").c_str(), 1);
    std::error_code ec;
    fs::remove(bin_ / "IDMan.exe", ec);
    if (with_idm) {
      test_support::write_text(bin_ / "IDMan.exe", "#!/bin/sh\nexit 0\n");
      ::chmod((bin_ / "IDMan.exe").c_str(), 0755);
    }
#else
    (void)with_idm;
#endif
    // As when the user comes back to the window.
    window_->download_card()->refresh_idm_button();
  }

  // Clicks and serves the interface until the download has ended.
  void click_and_wait(const char* name) {
    QSignalSpy finished(window_.get(), &MainWindow::download_finished);
    QTest::mouseClick(button(name), Qt::LeftButton);
    EXPECT_FALSE(button("internal_button")->isEnabled());
    EXPECT_FALSE(button("idm_button")->isEnabled());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(button("internal_button")->isEnabled());
    EXPECT_EQ(button("idm_button")->isEnabled(), downloads::find_idm().has_value());
  }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  test_support::TempDir catalogue_, folder_, bin_;
  // Built in place from catalogue_, which therefore has to be declared before it. That folder is
  // empty, as these tests only use the /files/ route.
  std::unique_ptr<standin::StandinServer> server_ = [this] {
    standin::StandinOptions options;
    options.catalogue = catalogue_.path();
    return std::make_unique<standin::StandinServer>(options);
  }();
  std::string body_ = std::string(4000, 'v');
  std::unique_ptr<MainWindow> window_;
  std::string saved_path_;
};

TEST_F(DownloadButtonsTest, EveryOutcomeEndsInThePartsBox) {
  const QString folder = ltr_isolated(qt(common::path_utf8(folder_.path())));
  struct Case {
    const char* what;
    const char* button;
    QString link;
    QString save_path;  // empty: the temporary folder
    bool idm_installed;
    QString box;  // "title: text"
    bool window_shown;
  } cases[] = {
      {"internal, no link",
       "internal_button",
       QStringLiteral("  "),
       {},
       false,
       QStringLiteral("خطا: لطفاً آدرس دانلود را وارد کنید."),
       false},
      {"IDM, no link",
       "idm_button",
       QString(),
       {},
       true,
       QStringLiteral("خطا: لطفاً آدرس دانلود را وارد کنید."),
       false},
      {"internal, no folder", "internal_button", url("/files/a.bin"), QStringLiteral("/no/such/folder"),
       false, QStringLiteral("خطا: مسیر ذخیره معتبر نیست."), false},
      {"IDM, no folder", "idm_button", url("/files/a.bin"), QStringLiteral("/no/such/folder"), true,
       QStringLiteral("خطا: مسیر ذخیره معتبر نیست."), false},
#ifndef _WIN32
      {"IDM hand-off",
       "idm_button",
       url("/files/a.bin"),
       {},
       true,
       QStringLiteral("ارسال شد: لینک به IDM ارسال شد.\n\nپوشه ذخیره:\n") + folder,
       false},
#endif
      {"internal, finished",
       "internal_button",
       url("/files/done.bin"),
       {},
       false,
       QStringLiteral("موفق: دانلود کامل شد:\n") +
           ltr_isolated(qt(common::path_utf8(folder_.path() / "done.bin"))),
       true},
      {"internal, failed",
       "internal_button",
       url("/files/missing.bin"),
       {},
       false,
       QStringLiteral("خطا: دانلود ناموفق بود:\n404 Client Error for url: ") + url("/files/missing.bin"),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_search_path(c.idm_installed);
#ifdef _WIN32
    // No stand-in there: the IDM cases need the real program.
    if (std::string_view(c.button) == "idm_button" && !downloads::find_idm()) continue;
#endif
    window_->download_card()->set_direct_link(c.link);
    window_->save_card()->set_save_path(c.save_path.isEmpty() ? qt(common::path_utf8(folder_.path()))
                                                              : c.save_path);
    QStringList boxes;
    bool window_visible_at_box = false;
    ScopedBoxAnswers answers([&](const BoxRequest& box) {
      boxes << box.title + QStringLiteral(": ") + box.text;
      window_visible_at_box = download_window() && download_window()->isVisible();
      return false;
    });
    ShowWatcher shown;
    click_and_wait(c.button);
    EXPECT_EQ(boxes, QStringList{c.box});
    EXPECT_FALSE(window_visible_at_box) << "the box comes after the progress window has gone";
    EXPECT_EQ(shown.count, c.window_shown ? 1 : 0) << "input errors open no progress window";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(download_window(), nullptr) << "the window goes with its download";
  }
  EXPECT_EQ(folder_names(folder_.path()), std::vector<std::string>{"done.bin"});
}

#ifndef _WIN32
// Where IDM cannot be found the button is disabled and its tooltip says why,
// in the language in force; it comes back once the program is there.
TEST_F(DownloadButtonsTest, TheIdmButtonFollowsWhetherIdmCanBeFound) {
  window_->download_card()->set_direct_link(url("/files/a.bin"));
  struct Case {
    const char* what;
    bool idm_installed;
    const char* language;
    QString tooltip;
  } cases[] = {
      {"missing", false, "fa",
       QStringLiteral(
           "IDM (Internet Download Manager) فقط روی ویندوز اجرا می‌شود و روی این سیستم پیدا نشد.")},
      {"missing, English", false, "en",
       QStringLiteral(
           "IDM (Internet Download Manager) runs on Windows only and was not found on this system.")},
      {"on the search path", true, "fa", QString()},
      {"removed again", false, "fa",
       QStringLiteral(
           "IDM (Internet Download Manager) فقط روی ویندوز اجرا می‌شود و روی این سیستم پیدا نشد.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_language(c.language);
    use_search_path(c.idm_installed);
    auto* idm = button("idm_button");
    EXPECT_EQ(idm->isEnabled(), c.idm_installed);
    EXPECT_EQ(idm->toolTip(), c.tooltip);
    EXPECT_EQ(idm->accessibleDescription(), c.tooltip);
    EXPECT_TRUE(button("internal_button")->isEnabled()) << "the internal download needs no program";
    if (c.idm_installed) continue;
    QStringList boxes;
    ScopedBoxAnswers answers([&](const BoxRequest& box) {
      boxes << box.title;
      return false;
    });
    QSignalSpy finished(window_.get(), &MainWindow::download_finished);
    QTest::mouseClick(idm, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.isEmpty()) << "a disabled button starts nothing";
    EXPECT_EQ(finished.count(), 0);
  }
  set_language("fa");

  // A download ends with IDM gone: the button is not handed back.
  use_search_path(false);
  window_->download_card()->set_direct_link(url("/files/b.bin"));
  ScopedBoxAnswers answers([](const BoxRequest&) { return false; });
  click_and_wait("internal_button");
  EXPECT_FALSE(button("idm_button")->isEnabled());
}
#endif

// The bar moves while the body trickles in, and "لغو" stops the download
// with no file left, no box, and the log saying so.
TEST_F(DownloadButtonsTest, TheBarMovesAndCancelLeavesNoFile) {
  // The fault applies to this path alone and slows the 4000-byte body, so there is time to watch
  // the bar and cancel.
  server_->set_fault("/files/slow.mkv", *standin::parse_fault("trickle=2"));
  window_->download_card()->set_direct_link(url("/files/slow.mkv"));
  QStringList boxes;
  ScopedBoxAnswers answers([&](const BoxRequest& box) {
    boxes << box.title + QStringLiteral(": ") + box.text;
    return false;
  });
  QSignalSpy finished(window_.get(), &MainWindow::download_finished);
  // Clicks without click_and_wait(), which would return only after the download had ended.
  QTest::mouseClick(button("internal_button"), Qt::LeftButton);

  // The window appears some time after the click; qWaitFor() serves events until then, for at most
  // 20 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return download_window() && download_window()->isVisible(); }, 20000));
  auto* bar = download_window()->findChild<QProgressBar*>(QStringLiteral("download_bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(download_window()
                  ->findChild<QLabel*>(QStringLiteral("download_file_name"))
                  ->text()
                  .contains(u"slow.mkv"));
  // A maximum above 0 rules out the busy bar, and a value above 0 means that bytes have arrived.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() > 0; }, 20000));
  const int first = bar->value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > first; }, 20000)) << "the bar moves";
  // The bar is not full, so the cancel below meets a download that is still running.
  EXPECT_LT(bar->value(), bar->maximum());

  // A picture of the window part-way, for a look by eye.
  if (const char* shots = std::getenv("VIDOREL_SCREENSHOT_DIR")) {
    // 400 of 1000 is 40 percent, which is 1600 of the 4000 bytes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 400; }, 20000));
    download_window()->grab().save(QString::fromUtf8(shots) + QStringLiteral("/download_window.png"));
  }

  QTest::mouseClick(download_window()->findChild<QPushButton*>(QStringLiteral("download_cancel_button")),
                    Qt::LeftButton);
  // The signal has to come after a cancel too, since it is what marks the end and unlocks the
  // buttons.
  ASSERT_TRUE(finished.wait(20000));
  // A cancel is the user's own choice, so it is noted in the log and not reported in a box.
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
  EXPECT_TRUE(folder_names(folder_.path()).empty()) << "neither the file nor its temporary";
  EXPECT_TRUE(window_->log_card()->text().contains(QStringLiteral("⛔ دانلود لغو شد")));
  EXPECT_TRUE(button("internal_button")->isEnabled());
}

// Closing the window while the body trickles in (its close box, or Escape)
// is the cancel button: no box, no file, the log saying so.
TEST_F(DownloadButtonsTest, ClosingTheWindowCancelsTheDownload) {
  struct Case {
    const char* what;
    const char* fault;
    bool under_way;  // closed once bytes came, or while the server has not answered yet
    bool escape;
  } cases[] = {
      {"closed part-way", "trickle=2", true, false},
      {"Escape part-way", "trickle=2", true, true},
      {"closed before the answer", "delay=1500;trickle=2", false, false},
  };
  for (const auto& [what, fault, under_way, escape] : cases) {
    SCOPED_TRACE(what);
    server_->set_fault("/files/slow.mkv", *standin::parse_fault(fault));
    window_->download_card()->set_direct_link(url("/files/slow.mkv"));
    window_->log_card()->clear_log();
    QStringList boxes;
    ScopedBoxAnswers answers([&](const BoxRequest& box) {
      boxes << box.title + QStringLiteral(": ") + box.text;
      return false;
    });
    QSignalSpy finished(window_.get(), &MainWindow::download_finished);
    QTest::mouseClick(button("internal_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return download_window() && download_window()->isVisible(); }, 20000));
    auto* bar = download_window()->findChild<QProgressBar*>(QStringLiteral("download_bar"));
    if (under_way) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 20000));
    } else {
      EXPECT_EQ(bar->maximum(), 0) << "no size yet: nothing came";
    }

    if (escape)
      QTest::keyClick(download_window(), Qt::Key_Escape);
    else
      download_window()->close();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(folder_names(folder_.path()).empty()) << "neither the file nor its temporary";
    EXPECT_TRUE(window_->log_card()->text().contains(QStringLiteral("⛔ دانلود لغو شد")))
        << window_->log_card()->text().toStdString();
    EXPECT_TRUE(button("internal_button")->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(download_window(), nullptr);
  }
}

}  // namespace
}  // namespace vidorel::app
