#include "app/startup/startup.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>

#include "app/cards/log_card.h"
#include "app/main_window/main_window.h"
#include "app/startup/background_work.h"
#include "app/startup/splash.h"
#include "app/windows/web_links.h"
#include "app_test_support.h"
#include "folders/history_store.h"
#include "publisher_standin.h"
#include "services/messages.h"
#include "services/usage_log.h"
#include "settings/settings_store.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

using namespace std::chrono_literals;
using test_support::PublisherStandin;
using test_support::ScopedAppData;

// An hour is far beyond WAIT_MS, the 15 s a single wait may take, so a timer left at this value
// does not fire during a test.
constexpr auto NEVER = std::chrono::hours(1);
constexpr int WAIT_MS = 15000;

// Every delay far away: a test brings forward only what it looks at.
BackgroundIntervals far_intervals() {
  return {.first_send = NEVER,
          .app_start = NEVER,
          .later_send_half = NEVER,
          .first_message_check = NEVER,
          .message_check = NEVER,
          .update_check = NEVER};
}

TEST(BackgroundIntervalsTest, DefaultsAreTheProgramsOwnDelays) {
  const BackgroundIntervals intervals;
  EXPECT_EQ(intervals.first_send, 1000ms);
  EXPECT_EQ(intervals.app_start, 5000ms);
  // The field holds half of the delay, so the later send comes after ten minutes.
  EXPECT_EQ(intervals.later_send_half * 2, 600000ms);
  EXPECT_EQ(intervals.first_message_check, 2000ms);
  EXPECT_EQ(intervals.message_check, 45000ms);
  EXPECT_EQ(intervals.update_check, 30000ms);
  EXPECT_EQ(StartupOptions().reveal, 100ms);
}

class PublisherTest : public ::testing::Test {
 protected:
  // The inbox outlives a single test, and a message already in it is not logged again. Emptying it
  // on both sides keeps the tests independent of their order.
  PublisherTest() { services::clear_inbox(); }
  ~PublisherTest() override { services::clear_inbox(); }

  // The usage entries the stand-in has received, as "action_type" texts.
  std::vector<std::string> received_actions() {
    // The texts are copied while the lock is held, so callers can compare the list after it is
    // released. An entry without an action_type shows up as an empty text.
    std::lock_guard lock(standin_.state().mutex);
    std::vector<std::string> actions;
    for (const Json& entry : standin_.state().usage_logs) actions.push_back(entry.value("action_type", ""));
    return actions;
  }
  bool received(const std::string& action) {
    const auto actions = received_actions();
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  }
  // Gives the details of the first entry with this action, or a JSON null if none has arrived, so
  // a missing entry fails the comparison.
  Json received_details(const std::string& action) {
    std::lock_guard lock(standin_.state().mutex);
    for (const Json& entry : standin_.state().usage_logs)
      if (entry.value("action_type", "") == action) return entry["action_details"];
    return nullptr;
  }

  QApplication& application_ = test_support::test_application();
  ScopedAppData app_data_;
  PublisherStandin standin_;
};

TEST_F(PublisherTest, UsageTimersRecordAppStartAndSendIt) {
  BackgroundIntervals intervals = far_intervals();
  intervals.first_send = 1ms;
  intervals.app_start = 5ms;
  intervals.later_send_half = 1ms;
  BackgroundWork work(intervals);
  QSignalSpy sent(&work, &BackgroundWork::usage_sent);
  work.arm();
  // The first send, "app_start" (which sends too) and the one later send.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.count() == 3; }, WAIT_MS));
  // Three sends ended but one entry arrived: a send with nothing waiting still emits usage_sent,
  // and an entry already delivered is not sent twice.
  EXPECT_EQ(received_actions(), std::vector<std::string>{"app_start"});
  EXPECT_EQ(received_details("app_start"), (Json{{"version", "7.1.0"}}));
  EXPECT_EQ(services::count_waiting_usage_events(), 0);
}

TEST_F(PublisherTest, MessageCheckIsArmedAgainAfterEachEnd) {
  {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().messages = {{{"id", 1}, {"message", "سلام"}, {"message_type", "info"}},
                                 {{"id", 2}, {"message", "هشدار تازه"}, {"message_type", "warning"}}};
  }
  // With a 1 ms interval and a 50 ms answer, a timer that simply repeated would begin the next
  // check long before the first had ended.
  standin::Fault slow;
  slow.delay = 50ms;
  standin_.server().set_fault("/api/get_messages.php", slow);
  BackgroundIntervals intervals = far_intervals();
  intervals.first_message_check = 1ms;
  intervals.message_check = 1ms;
  BackgroundWork work(intervals);
  // Starts and ends go into one list so that their order can be checked: even places must be
  // starts and odd ones ends. The list may close with a start whose check was still under way.
  QStringList events;
  QStringList lines;
  QObject::connect(&work, &BackgroundWork::message_check_started, [&] { events << QStringLiteral("start"); });
  QObject::connect(&work, &BackgroundWork::message_check_finished, [&] { events << QStringLiteral("end"); });
  QObject::connect(&work, &BackgroundWork::message_logged, [&](const QString& line) { lines << line; });
  work.arm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.count(QStringLiteral("end")) >= 3; }, WAIT_MS));
  work.stop();
  // One check at a time, each begun only after the one before had ended.
  for (qsizetype i = 0; i < events.size(); ++i)
    EXPECT_EQ(events[i], i % 2 == 0 ? QStringLiteral("start") : QStringLiteral("end")) << i;
  EXPECT_GE(standin_.server().requests("/api/get_messages.php"), 3u);
  // Messages already in the inbox are not logged again.
  EXPECT_EQ(lines, (QStringList{QStringLiteral("ℹ️ پیام: سلام"),
                                QStringLiteral("⚠️ هشدار: هشدار تازه")}));
}

TEST_F(PublisherTest, ASlowPublisherLeavesTheInterfaceThreadFree) {
  standin::Fault slow;
  slow.delay = 1500ms;
  standin_.server().set_fault("/api/get_messages.php", slow);
  BackgroundIntervals intervals = far_intervals();
  intervals.first_message_check = 1ms;
  BackgroundWork work(intervals);
  int ticks = 0;
  // Ticks count only from the start of the check, so the time spent before it cannot help the
  // result.
  bool checking = false;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += checking ? 1 : 0; });
  QObject::connect(&work, &BackgroundWork::message_check_started, [&] { checking = true; });
  QSignalSpy finished(&work, &BackgroundWork::message_check_finished);
  ticker.start();
  work.arm();
  // The wait serves this thread's event loop, and the ticker can fire only while that loop keeps
  // turning.
  ASSERT_TRUE(finished.wait(WAIT_MS));
  ASSERT_TRUE(checking);
  // About 150 ticks fall in the 1.5 s wait; a blocked thread would see none.
  EXPECT_GE(ticks, 20);
}

TEST_F(PublisherTest, UpdateCheckRunsOffTheInterfaceThreadAndReports) {
  {
    std::lock_guard lock(standin_.state().mutex);
    // Higher than the 7.1.0 that the usage reports give as the program's version. The line break
    // at the end must not spoil the comparison.
    standin_.state().site_files["version.txt"] = "7.2.0\n";
  }
  BackgroundIntervals intervals = far_intervals();
  intervals.update_check = 1ms;
  BackgroundWork work(intervals);
  QSignalSpy checked(&work, &BackgroundWork::update_checked);
  work.arm();
  ASSERT_TRUE(checked.wait(WAIT_MS));
  // The signal's first argument tells whether a newer version was found.
  EXPECT_TRUE(checked.front().front().toBool());
}

class StartupTest : public PublisherTest {
 protected:
  // The start-up's own pauses shrink to 1 ms while the background timers stay an hour away. Each
  // test then shortens the intervals it is about.
  StartupOptions quick_options() {
    StartupOptions options;
    options.intervals = far_intervals();
    options.reveal = 1ms;
    options.final_pause = 1ms;
    return options;
  }
  // Start-up to the revealed window.
  void start(Startup& startup) {
    QSignalSpy revealed(&startup, &Startup::revealed);
    startup.start();
    // The signal may come during start() or later. wait() sees only signals emitted after it is
    // called, so the count is looked at first.
    ASSERT_TRUE(revealed.count() == 1 || revealed.wait(WAIT_MS));
  }
};

TEST_F(StartupTest, PassesTheMilestonesInOrderAndRevealsTheWindowOnScreen) {
  {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().ad_html = "<p><b>Hallo</b> <a href=\"https://ads.example/x\">mehr</a></p>";
    standin_.state().site_files["version.txt"] = "7.2.0";
  }
  StartupOptions options = quick_options();
  options.intervals.update_check = 1ms;
  Startup startup(options);
  QList<int> percents;
  QStringList texts;
  // Connected before start(), or the first milestone at 10 percent could be missed.
  QObject::connect(&startup, &Startup::milestone_reached, [&](int percent, const QString& text) {
    percents << percent;
    texts << text;
  });
  start(startup);

  EXPECT_EQ(percents, (QList<int>{10, 60, 80, 90}));
  EXPECT_EQ(texts, (QStringList{QStringLiteral("شروع برنامه..."), QStringLiteral("ایجاد رابط کاربری..."),
                                QStringLiteral("آماده‌سازی رابط کاربری..."),
                                QStringLiteral("آماده‌سازی نهایی...")}));
  EXPECT_FALSE(startup.splash()->exists());
  MainWindow* window = startup.window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  const QRect area = window->screen()->availableGeometry();
  // frameGeometry() includes the title bar and borders, so the window's decoration has to fit the
  // screen too.
  EXPECT_TRUE(area.contains(window->frameGeometry())) << area.width() << "x" << area.height();

  auto* ad = window->findChild<QLabel*>(QStringLiteral("ad_label"));
  ASSERT_TRUE(ad);
  EXPECT_TRUE(ad->isVisible());
  {
    // Its links reach the browser only when they are web addresses.
    QList<QUrl> opened;
    // Takes the place of the real browser until the end of this block, so emitting the label's
    // signal opens nothing on the machine.
    ScopedBrowser browser([&opened](const QUrl& url) { opened << url; });
    emit ad->linkActivated(QStringLiteral("file:///etc/passwd"));
    emit ad->linkActivated(QStringLiteral("https://ads.example/x"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://ads.example/x"))});
  }
  EXPECT_EQ(ad->text(), QStringLiteral("<p><b>Hallo</b> <a href=\"https://ads.example/x\">mehr</a></p>"));

  // The background update check marks the title.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("Vidorel 🎬 🔄"); }, WAIT_MS))
      << window->windowTitle().toStdString();
}

TEST_F(StartupTest, WithoutAnAnswerTheBuiltInAdvertisementIsShown) {
  standin::Fault slow;
  slow.delay = 1000ms;
  standin_.server().set_fault("/api/get_ad.php", slow);
  StartupOptions options = quick_options();
  // The answer takes 1000 ms and the start-up waits 50 ms for it, so the window is revealed before
  // the publisher's text can arrive.
  options.advertisement_wait = 50ms;
  Startup startup(options);
  start(startup);
  auto* ad = startup.window()->findChild<QLabel*>(QStringLiteral("ad_label"));
  ASSERT_TRUE(ad);
  EXPECT_TRUE(ad->text().contains(QStringLiteral("<b>Vidorel</b>"))) << ad->text().toStdString();
}

TEST_F(StartupTest, NewMessagesAreWrittenToTheLogPanel) {
  {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().messages = {{{"id", 7}, {"message", "پیام آزمایشی"}, {"message_type", "success"}}};
  }
  StartupOptions options = quick_options();
  options.intervals.first_message_check = 1ms;
  Startup startup(options);
  start(startup);
  const auto* log = startup.window()->log_card();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return log->text().endsWith(QStringLiteral("✅ پیام موفقیت: پیام آزمایشی")); }, WAIT_MS));
}

TEST_F(StartupTest, DamagedStoresAreToldOnceInTheLogPanel) {
  {
    // Both texts break off in the middle of their JSON. Each stream is a temporary that closes at
    // the end of its statement, so the files are complete on disk before anything reads them.
    std::ofstream(settings::USER_SETTINGS_FILE(), std::ios::binary) << "{ not json";
    std::ofstream(folders::HISTORY_FILE(), std::ios::binary) << "[{\"a\": ";
  }
  // Reading the damaged settings leaves a notice behind, which the start-up later picks up and
  // writes to the panel.
  settings::load_user_settings();
  Startup startup(quick_options());
  start(startup);
  const QString text = startup.window()->log_card()->text();
  EXPECT_EQ(text.count(QStringLiteral("فایل تنظیمات خراب بود")), 1) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("فایل تاریخچه خراب بود")), 1) << text.toStdString();
  // Taking a notice also clears it. Both calls giving false shows that the start-up has used them
  // up, so they cannot be told a second time.
  EXPECT_FALSE(settings::take_reset_notice());
  EXPECT_FALSE(folders::take_history_reset_notice());
}

TEST_F(StartupTest, ClosingHidesAtOnceAndSendsAppCloseBehindIt) {
  StartupOptions options = quick_options();
  options.intervals.app_start = 1ms;
  Startup startup(options);
  start(startup);
  // The first report must be through before the delay is set below, so that the slow answer meets
  // only the closing report.
  ASSERT_TRUE(QTest::qWaitFor([&] { return received("app_start"); }, WAIT_MS));

  standin::Fault slow;
  slow.delay = 300ms;
  standin_.server().set_fault("/api/usage_report.php", slow);
  QSignalSpy ended(&startup, &Startup::ended);
  MainWindow* window = startup.window();
  window->close();
  // Off the screen while the report is still under way; a second click changes nothing.
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(received_actions() == std::vector<std::string>{"app_start"});
  window->close();
  ASSERT_TRUE(ended.wait(WAIT_MS));
  // One "app_close" in spite of two calls to close(): the second does not begin another report.
  EXPECT_EQ(received_actions(), (std::vector<std::string>{"app_start", "app_close"}));
  EXPECT_EQ(received_details("app_close"), (Json{{"version", "7.1.0"}}));
  EXPECT_EQ(services::count_waiting_usage_events(), 0);
}

TEST_F(StartupTest, ClosingWithASilentPublisherEndsTheLoopByTheReportsDeadline) {
  Startup startup(quick_options());
  start(startup);
  // Accepts the report and never answers while the test lasts.
  standin::Fault silent;
  silent.delay = std::chrono::minutes(5);
  standin_.server().set_fault("/api/usage_report.php", silent);
  MainWindow* window = startup.window();
  bool hidden_at_once = false;
  bool deadline_passed = false;
  // A zero timer fires once exec() is running, so the window is closed from inside the loop that
  // the closing has to end.
  QTimer::singleShot(0, window, [&] {
    window->close();
    hidden_at_once = !window->isVisible();
  });
  // Well past the report's 10 s: reaching it means closing did not end on its own.
  QTimer::singleShot(12s, [&] {
    deadline_passed = true;
    // Leaves the loop with 1, so a closing that hangs fails the comparison with 0 instead of
    // blocking the whole test run.
    QCoreApplication::exit(1);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(hidden_at_once);
  EXPECT_FALSE(deadline_passed);
}

TEST_F(StartupTest, AnAppStartWhoseTimerFiredIsSentWithTheClosingReport) {
  // A message check holds the service thread, so the fired "app_start" waits behind it.
  standin::Fault slow;
  slow.delay = std::chrono::minutes(5);
  standin_.server().set_fault("/api/get_messages.php", slow);
  StartupOptions options = quick_options();
  // After the start-up's advertisement, which the same thread fetches.
  options.intervals.first_message_check = 300ms;
  options.intervals.app_start = 600ms;
  Startup startup(options);
  QElapsedTimer since_start;
  since_start.start();
  start(startup);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return standin_.server().requests("/api/get_messages.php") == 1; }, WAIT_MS));
  // Gives the 600 ms timer another 300 ms to fire while the message check, held for five minutes,
  // still occupies the thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return since_start.elapsed() > 900; }, WAIT_MS));
  ASSERT_TRUE(received_actions().empty());
  QSignalSpy ended(&startup, &Startup::ended);
  startup.window()->close();
  // The wait ends after 15 s at the latest, far short of the five minutes of the blocked check, so
  // closing must not wait for that check. Both entries have to arrive, with "app_start" first.
  ASSERT_TRUE(ended.wait(WAIT_MS));
  EXPECT_EQ(received_actions(), (std::vector<std::string>{"app_start", "app_close"}));
}

TEST_F(StartupTest, ClosingWithTheServiceUnreachableStillClosesSilently) {
  Startup startup(quick_options());
  start(startup);
  // Switched only after the start-up has finished, so the closing report is what meets the
  // unreachable address.
  test_support::configure_unreachable_publisher();
  QSignalSpy ended(&startup, &Startup::ended);
  MainWindow* window = startup.window();
  window->close();
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(ended.wait(WAIT_MS));
  // The event waits in the database for the next start.
  EXPECT_EQ(services::count_waiting_usage_events(), 1);
  EXPECT_TRUE(received_actions().empty());
}

TEST_F(StartupTest, ExitWithoutReportEndsTheLoopAndRecordsNothing) {
  Startup startup(quick_options());
  start(startup);
  MainWindow* window = startup.window();
  // Called from inside the running loop through a zero timer, since it is this loop that the call
  // has to end with code 0.
  QTimer::singleShot(0, window, &MainWindow::exit_without_report);
  EXPECT_EQ(QApplication::exec(), 0);
  // A close event afterwards goes at once, without the report.
  window->show();
  window->close();
  EXPECT_FALSE(window->isVisible());
  QCoreApplication::processEvents();
  EXPECT_TRUE(received_actions().empty());
  EXPECT_EQ(services::count_waiting_usage_events(), 0);
}

}  // namespace
}  // namespace vidorel::app
