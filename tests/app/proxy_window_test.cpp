#include "app/windows/proxy_window.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <vector>

#include "app/cards/links_card.h"
#include "app/cards/save_card.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "common/install_config.h"
#include "i18n/translations.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "proxy_fixtures.h"
#include "settings/proxy_settings.h"
#include "settings/settings_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

using test_support::ProxyProcess;
using test_support::read_text;

// These log in to the proxy processes started below and are also what the tests type into the
// window.
const char* USER = "vidorel";
const char* PASSWORD = "tinyPass42";

// A loopback port that nothing listens on.
int closed_port() {
  // The address is zeroed, so bind asks for port 0 and the system picks a free one, which
  // getsockname then reports. The socket never listens and is closed before the return, so a
  // connection to that port is refused. Each call asks anew and may give another number.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port is held in network byte order. Port 8080 is 0x1F90; read unconverted on a
  // little-endian machine it would come out as 0x901F, which is 36895.
  return ntohs(address.sin_port);
}

// What fill() enters into the window. The port stands first because it is the one value without a
// default of its own, so a test that cares about nothing else writes Entry{port}.
struct Entry {
  QString port;
  QString host = QStringLiteral("127.0.0.1");
  QString user = QString();
  QString password = QString();
  QString type = QStringLiteral("http");
  bool enabled = true;
};

class ProxyWindowTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so whatever the main window loaded while it
  // was made is dropped as well, and the test starts from the file in its own data folder.
  ProxyWindowTest() { settings::forget_settings_copy_for_testing(); }
  ~ProxyWindowTest() override {
    // The language is shared by the whole process and other tests compare Persian texts, so a test
    // that switched to English must not leave it so. This body runs before the members are
    // destroyed, while the data folder is still there.
    i18n::set_current_language("fa");
    settings::forget_settings_copy_for_testing();
  }

  // The window belongs to window_ and may delete itself on close. The QPointer turns null when
  // that happens, which is how the tests tell a closed window from a deleted one.
  QPointer<ProxyWindow> open() { return show_proxy_settings_window(&window_); }

  template <typename Widget>
  static Widget* part(ProxyWindow* window, const char* name) {
    // EXPECT and not ASSERT, because the function returns a value. A missing widget is reported by
    // name, and the null pointer still goes back to the caller.
    auto* widget = window->findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  static void fill(ProxyWindow* window, const Entry& entry) {
    part<QCheckBox>(window, "enable_proxy_check")->setChecked(entry.enabled);
    // For a list that is not editable, setCurrentText selects an entry that exists and changes
    // nothing otherwise, so entry.type has to be one of the types offered.
    part<QComboBox>(window, "proxy_type_combo")->setCurrentText(entry.type);
    const std::pair<const char*, QString> texts[] = {{"proxy_host_entry", entry.host},
                                                     {"proxy_port_entry", entry.port},
                                                     {"proxy_username_entry", entry.user},
                                                     {"proxy_password_entry", entry.password}};
    for (const auto& [name, text] : texts) {
      auto* input = part<QLineEdit>(window, name);
      // Typed key by key instead of set, so that limits on the input apply as they do for a user.
      // The field is cleared first because the window may open with stored values in it.
      input->clear();
      QTest::keyClicks(input, text);
    }
  }

  // The file as it stands, read past the in-memory copy.
  static std::string file_text() {
    // No file reads as an empty string, so a comparison of before and after also works where
    // nothing was ever saved.
    const auto file = settings::USER_SETTINGS_FILE();
    return std::filesystem::exists(file) ? read_text(file) : std::string();
  }
  static Json stored() {
    // Without this the load could answer from memory and a save that never reached the disk would
    // pass. The password comes back readable here; file_text() shows it as it is stored.
    settings::forget_settings_copy_for_testing();
    return settings::load_user_settings();
  }

  // Clicks the test button and waits for its answer; the boxes shown meanwhile.
  static std::vector<BoxRequest> run_check(ProxyWindow* window) {
    std::vector<BoxRequest> boxes;
    // The comma expression stores the box and then answers true. The vector is declared before the
    // answers object because the callback holds a reference to it.
    ScopedBoxAnswers answers([&boxes](const BoxRequest& box) { return boxes.push_back(box), true; });
    QSignalSpy finished(window, &ProxyWindow::check_finished);
    QTest::mouseClick(part<QPushButton>(window, "test_proxy_button"), Qt::LeftButton);
    // The request runs on a thread of its own: the window answers meanwhile.
    EXPECT_TRUE(window->check_running());
    EXPECT_FALSE(part<QPushButton>(window, "test_proxy_button")->isEnabled());
    // wait() runs the event loop, and the answer from the other thread can arrive only there. The
    // boxes are returned after this signal, so a caller that expects one box also checks that it
    // came no later than the signal.
    EXPECT_TRUE(finished.wait(60000));
    EXPECT_TRUE(part<QPushButton>(window, "test_proxy_button")->isEnabled());
    return boxes;
  }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  // Declared last, so it is built once the application and the data folder exist, and destroyed
  // before them.
  MainWindow window_;
};

TEST_F(ProxyWindowTest, ShowsEveryFieldInTheLanguageInForce) {
  struct Case {
    const char* language;
    QString title;
    QStringList labels;  // type, host, port, user name, password
    QString check, save, close, test;
  } cases[] = {
      {"fa",
       QStringLiteral("تنظیمات پروکسی"),
       {QStringLiteral("نوع پروکسی:"), QStringLiteral("آدرس پروکسی:"), QStringLiteral("پورت پروکسی:"),
        QStringLiteral("نام کاربری (اختیاری):"), QStringLiteral("رمز عبور (اختیاری):")},
       QStringLiteral("فعال کردن پروکسی"),
       QStringLiteral("ذخیره تنظیمات پروکسی"),
       QStringLiteral("❌ بستن"),
       QStringLiteral("🔌 آزمایش اتصال")},
      {"en",
       QStringLiteral("Proxy Settings"),
       {QStringLiteral("Proxy Type:"), QStringLiteral("Proxy Host:"), QStringLiteral("Proxy Port:"),
        QStringLiteral("Username (Optional):"), QStringLiteral("Password (Optional):")},
       QStringLiteral("Enable Proxy"),
       QStringLiteral("Save Proxy Settings"),
       QStringLiteral("❌ Close"),
       QStringLiteral("🔌 Test Connection")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Set before the window is opened, so that its texts are made in this language; each round
    // opens a window of its own.
    i18n::set_current_language(c.language);
    QPointer<ProxyWindow> window = open();
    EXPECT_EQ(window->windowTitle(), c.title);
    EXPECT_EQ(window->size(), QSize(450, 400));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->parentWidget(), &window_);
    // Persian labels stand at the right, English ones at the left.
    EXPECT_EQ(window->layoutDirection(), std::string(c.language) == "en" ? Qt::LeftToRight : Qt::RightToLeft);

    QStringList labels;
    // The labels are compared as a list, so their order counts too: type, host, port, user name,
    // password.
    for (auto* label : window->findChildren<QLabel*>()) labels << label->text();
    EXPECT_EQ(labels, c.labels);
    auto* check = part<QCheckBox>(window, "enable_proxy_check");
    EXPECT_EQ(check->text(), c.check);
    EXPECT_FALSE(check->isChecked()) << "no settings file";
    auto* type = part<QComboBox>(window, "proxy_type_combo");
    EXPECT_FALSE(type->isEditable());
    QStringList types;
    for (int i = 0; i < type->count(); ++i) types << type->itemText(i);
    EXPECT_EQ(types, (QStringList{QStringLiteral("socks5"), QStringLiteral("socks4"), QStringLiteral("http"),
                                  QStringLiteral("https")}));
    EXPECT_EQ(type->currentText(), QStringLiteral("socks5"));
    const char* inputs[] = {"proxy_host_entry", "proxy_port_entry", "proxy_username_entry",
                            "proxy_password_entry"};
    for (int i = 0; i < 4; ++i) {
      // labels[0] belongs to the type list, so input i goes with label i + 1. chopped(1) takes off
      // the colon: "Proxy Host:" has to be announced as "Proxy Host".
      auto* input = part<QLineEdit>(window, inputs[i]);
      EXPECT_TRUE(input->text().isEmpty());
      // A screen reader names each input by its label.
      EXPECT_EQ(QAccessible::queryAccessibleInterface(input)->text(QAccessible::Name),
                c.labels[i + 1].chopped(1));
    }
    EXPECT_EQ(part<QLineEdit>(window, "proxy_password_entry")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(part<QLineEdit>(window, "proxy_password_entry")->placeholderText().isEmpty())
        << "none stored";
    // On Linux a screen reader names a drop-down list by its label (the
    // buddy relation) and reads its value as the name; Windows takes the name.
    EXPECT_EQ(type->accessibleName(), c.labels[0].chopped(1));
    EXPECT_EQ(window->findChildren<QLabel*>().at(0)->buddy(), type);

    const std::tuple<const char*, QString, QString> buttons[] = {
        {"save_proxy_button", c.save, QStringLiteral("primary")},
        {"close_button", c.close, QStringLiteral("secondary")},
        {"test_proxy_button", c.test, QStringLiteral("info")}};
    for (const auto& [name, text, style] : buttons) {
      auto* button = part<QPushButton>(window, name);
      EXPECT_EQ(button->text(), text);
      EXPECT_EQ(button->property("buttonStyle").toString(), style);
      EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), text);
    }
    // The save button is the rightmost, the close button 5 pixels to its left.
    auto* save = part<QPushButton>(window, "save_proxy_button");
    auto* close = part<QPushButton>(window, "close_button");
    // Pixels count from 0, so in a window 450 wide with a margin of 18 the button's last column is
    // 431. mapTo converts from the button's own coordinates to the window's.
    EXPECT_EQ(save->mapTo(window.data(), QPoint(save->width() - 1, 0)).x(), 450 - 18 - 1);
    // QRect::right() is the last column inside the button, hence the + 1 before the gap of 5.
    EXPECT_EQ(close->geometry().right() + 1 + 5, save->geometry().left());

    // Closing saves nothing and the window goes.
    QTest::mouseClick(close, Qt::LeftButton);
    // The deletion waits as a posted event. Delivering it here makes the check below independent
    // of when the event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(file_text(), "");
  }
}

TEST_F(ProxyWindowTest, RefusesAnEntryThatCannotWorkAndSavesNothing) {
  // The file starts with content of its own, so a refused save that still wrote something would
  // show as a difference from before.
  ASSERT_TRUE(settings::save_user_settings(Json{{"language", "fa"}, {"proxy_host", "10.0.0.2"}}));
  const std::string before = file_text();
  const struct {
    const char* name;
    const char* host;
    const char* port;
  } cases[] = {
      {"port above 65535", "127.0.0.1", "70000"},
      {"port in letters", "127.0.0.1", "abc"},
      {"empty host", "", "8080"},
      {"host of blanks", "   ", "8080"},
      {"port 0", "127.0.0.1", "0"},
      {"empty port", "127.0.0.1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<ProxyWindow> window = open();
    // Ports are tried on both sides of the valid range, 0 and 70000, and a host of blanks must be
    // refused just like an empty one.
    fill(window, Entry{qt(c.port), qt(c.host)});
    std::vector<BoxRequest> boxes;
    {
      // The inner scope takes the answers away again before the results are checked and before the
      // next round installs its own.
      ScopedBoxAnswers answers([&boxes](const BoxRequest& box) { return boxes.push_back(box), true; });
      QTest::mouseClick(part<QPushButton>(window, "save_proxy_button"), Qt::LeftButton);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].title, QStringLiteral("هشدار"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("پروکسی"))) << utf8(boxes[0].text);
    EXPECT_EQ(file_text(), before);
    EXPECT_FALSE(window.isNull()) << "the window stays for a correction";
    EXPECT_TRUE(window->isVisible());
    window->close();
  }
  // Switched off, a half-typed proxy is kept for later, as the user left it.
  QPointer<ProxyWindow> window = open();
  // Port "abc" with an empty host would be refused with the proxy switched on, as the cases above
  // show. Here the last value, false, is the one that lets the save through.
  fill(window, Entry{QStringLiteral("abc"), QString(), QString(), QString(), QStringLiteral("http"), false});
  {
    ScopedBoxAnswers answers([](const BoxRequest&) { return true; });
    EXPECT_TRUE(window->save_proxy_settings());
  }
  EXPECT_EQ(stored()["proxy_port"], "abc");
  EXPECT_EQ(stored()["enable_proxy"], false);
}

TEST_F(ProxyWindowTest, ASavedProxyCarriesTheNextLookupWithoutARestart) {
  std::string skip;
  // Needs a tinyproxy that can be started. Where there is none the pointer is null and skip says
  // why, and the test counts as skipped, not failed.
  auto proxy = ProxyProcess::tinyproxy(USER, PASSWORD, skip);
  if (!proxy) GTEST_SKIP() << skip;
  test_support::StandinFixture standin;
  metadata::setup_cache();
  // The copy's clock stands still: without the save replacing the copy, the
  // old one (no proxy) would be handed out however long the test takes.
  const auto frozen = std::chrono::system_clock::now();
  settings::set_settings_clock_for_testing([frozen] { return frozen; });
  // A destructor puts the real clock back, so this also happens when an ASSERT leaves the test
  // early.
  struct ClockBack {
    ~ClockBack() { settings::set_settings_clock_for_testing({}); }
  } clock_back;
  ASSERT_TRUE(settings::save_user_settings(Json{{"telegram_channel_link", "https://t.me/x"}}));
  // Makes sure that no proxy is in force before the save; otherwise the checks after it would
  // prove nothing.
  ASSERT_FALSE(settings::user_proxy().config());

  QPointer<ProxyWindow> window = open();
  fill(window, Entry{QString::number(proxy->port()), QStringLiteral("  127.0.0.1 "), qt(USER), qt(PASSWORD)});
  std::vector<BoxRequest> boxes;
  {
    ScopedBoxAnswers answers([&boxes](const BoxRequest& box) { return boxes.push_back(box), true; });
    QTest::mouseClick(part<QPushButton>(window, "save_proxy_button"), Qt::LeftButton);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, QStringLiteral("موفق"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("تنظیمات پروکسی با موفقیت ذخیره شد!"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "a save closes the window";

  // Parsed straight from the file and not through stored(), which would drop the in-memory copy.
  // That copy has to stay as the save left it, because the next step tests whether it was
  // refreshed.
  const Json file = Json::parse(file_text());
  EXPECT_EQ(file["enable_proxy"], true);
  EXPECT_EQ(file["proxy_type"], "http");
  EXPECT_EQ(file["proxy_host"], "127.0.0.1");
  EXPECT_EQ(file["proxy_port"], std::to_string(proxy->port()));
  // A save changes the proxy entries and keeps settings the window does not show.
  EXPECT_EQ(file["telegram_channel_link"], "https://t.me/x");
  EXPECT_EQ(file_text().find(PASSWORD), std::string::npos) << "the password is stored protected";

  // The save itself refreshed the copy: no restart, no waiting for CACHE_TTL.
  const auto way = settings::user_proxy();
  ASSERT_TRUE(way.config());
  EXPECT_EQ(way.config()->password, PASSWORD);
  // Takes what follows the last colon of the address. The first colon belongs to the scheme, so
  // the search runs from the end.
  const std::string standin_port = standin.base_url().substr(standin.base_url().rfind(':') + 1);
  EXPECT_EQ(proxy->log_text().find(":" + standin_port), std::string::npos) << proxy->log_text();
  const auto record = metadata::get_movie_or_tv_info("tt1000001", way);
  ASSERT_TRUE(record) << read_text(app_data_ / "orvanta.log");
  EXPECT_EQ(record->title_fa(), "فیلم آزمایشی");
  EXPECT_NE(proxy->log_text().find("CONNECT 127.0.0.1:" + standin_port), std::string::npos)
      << proxy->log_text();
}

TEST_F(ProxyWindowTest, TheStoredPasswordNeverComesBackOnScreen) {
  const std::string secret = "s3cret-Pw";
  ASSERT_TRUE(settings::save_user_settings(Json{{"enable_proxy", true},
                                                {"proxy_type", "socks5"},
                                                {"proxy_host", "10.0.0.2"},
                                                {"proxy_port", "1080"},
                                                {"proxy_username", "me"},
                                                {"proxy_password", secret}}));
  // Goes through the inputs and labels of the window, not just the password field, so a secret
  // that turned up in another field or in a placeholder would be caught too.
  const auto nothing_shows_it = [&](ProxyWindow* window) {
    auto* password = part<QLineEdit>(window, "proxy_password_entry");
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(password->placeholderText().isEmpty()) << "a stored password is shown as set";
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    for (auto* input : window->findChildren<QLineEdit*>()) {
      EXPECT_FALSE(input->text().contains(qt(secret)));
      EXPECT_FALSE(input->placeholderText().contains(qt(secret)));
    }
    for (auto* label : window->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(qt(secret)));
  };
  // Calls the save directly and hands back its result. A successful save closes the window, so the
  // tests below open a new one before they go on.
  const auto save = [](ProxyWindow* window) {
    ScopedBoxAnswers answers([](const BoxRequest&) { return true; });
    return window->save_proxy_settings();
  };

  QPointer<ProxyWindow> window = open();
  nothing_shows_it(window);
  EXPECT_EQ(part<QLineEdit>(window, "proxy_host_entry")->text(), QStringLiteral("10.0.0.2"));
  ASSERT_TRUE(save(window)) << "saved untouched";
  EXPECT_EQ(stored()["proxy_password"], secret) << "an empty field keeps the stored password";

  // Typed, and the window opened again: masked while typed, gone after.
  window = open();
  fill(window, Entry{QStringLiteral("1080"), QStringLiteral("10.0.0.2"), QStringLiteral("me"),
                     QStringLiteral("n3w-Pw"), QStringLiteral("socks5")});
  // displayText() is what the field paints, while text() would return the characters typed. The
  // six characters of "n3w-Pw" show as six asterisks.
  const QString shown = part<QLineEdit>(window, "proxy_password_entry")->displayText();
  EXPECT_EQ(shown, QStringLiteral("******"));
  EXPECT_FALSE(shown.contains(QStringLiteral("n3w")));
  ASSERT_TRUE(save(window));
  EXPECT_EQ(stored()["proxy_password"], "n3w-Pw");
  window = open();
  EXPECT_TRUE(part<QLineEdit>(window, "proxy_password_entry")->text().isEmpty());
  window->close();

  // Copied to a machine that cannot unprotect it: shown as set and kept.
  std::filesystem::remove(app_data_ / ".secret_key");
  // The copy in memory still holds the readable password. It has to go, so that the next load
  // meets the protected text without its key.
  settings::forget_settings_copy_for_testing();
  // Kept in its stored form: the save below must write back this very text, since an empty value
  // or one protected a second time would lose the password for the machine that has the key.
  const std::string protected_text = Json::parse(file_text())["proxy_password"];
  window = open();
  nothing_shows_it(window);
  // One other field changes, so the comparison below shows that the file was really rewritten
  // while the password text stayed the same.
  part<QLineEdit>(window, "proxy_port_entry")->setText(QStringLiteral("1081"));
  ASSERT_TRUE(save(window));
  const Json file = Json::parse(file_text());
  EXPECT_EQ(file["proxy_port"], "1081");
  EXPECT_EQ(file["proxy_password"], protected_text);
}

// One row of the check test: which proxy to start, the password to type and the answer to expect.
// A wrong password goes into the window only; the proxy itself is started with PASSWORD.
struct CheckCase {
  const char* name;
  const char* server;  // "tinyproxy", "microsocks" or "none" (a closed port)
  const char* password;
  // Points the TMDB address at a closed port while the proxy works, which tells "the proxy fails"
  // apart from "the proxy works but cannot reach TMDB".
  bool tmdb_down;
  QString expected;  // a phrase of the answer
  bool success;
};

// GoogleTest finds this by its argument type and prints the row's name in reports instead of the
// raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class ProxyCheckTest : public ProxyWindowTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ProxyCheckTest, TheTestButtonSaysWhatHappened) {
  const auto& c = GetParam();
  std::string skip;
  std::unique_ptr<ProxyProcess> proxy;
  const std::string server = c.server;
  if (server == "tinyproxy") proxy = ProxyProcess::tinyproxy(USER, PASSWORD, skip);
  if (server == "microsocks") proxy = ProxyProcess::microsocks(USER, PASSWORD, skip);
  // The "none" row wants no proxy, so a null pointer is a reason to skip only for the other rows.
  if (server != "none" && !proxy) GTEST_SKIP() << skip;
  test_support::StandinFixture standin;
  if (c.tmdb_down) {
    // Changes a copy of the configuration in force, so that nothing but the API base differs from
    // the other rows.
    auto config = common::install_config();
    config.tmdb_api_base = "http://127.0.0.1:" + std::to_string(closed_port());
    common::set_install_config(config);
  }
  const std::string before = file_text();
  QPointer<ProxyWindow> window = open();
  // Without a proxy process the window gets a port that refuses connections. The type follows the
  // server: socks5 for microsocks, http for tinyproxy and for the row without a server.
  fill(window, Entry{QString::number(proxy ? proxy->port() : closed_port()), QStringLiteral("127.0.0.1"),
                     qt(USER), qt(c.password), qt(server == "microsocks" ? "socks5" : "http")});
  const auto boxes = run_check(window);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains(c.expected)) << utf8(boxes[0].text);
  EXPECT_EQ(boxes[0].title, c.success ? QStringLiteral("موفق") : QStringLiteral("هشدار"));
  EXPECT_EQ(standin.server().requests_total(), c.success ? 1u : 0u);
  EXPECT_EQ(file_text(), before) << "a check saves nothing";
  // The check uses the API key, and an error text that quotes the requested address could carry it
  // to the screen.
  EXPECT_FALSE(boxes[0].text.contains(qt(test_support::TEST_TMDB_API_KEY)));
}

// The last argument names each test after its row, as in
// RealProxies/ProxyCheckTest.TheTestButtonSaysWhatHappened/http_connected. Row names must
// therefore be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    RealProxies, ProxyCheckTest,
    ::testing::Values(
        CheckCase{"http_connected", "tinyproxy", PASSWORD, false, QStringLiteral("اتصال برقرار شد"), true},
        CheckCase{"http_password_refused", "tinyproxy", "wrong", false, QStringLiteral("رمز عبور را نپذیرفت"),
                  false},
        CheckCase{"socks5_connected", "microsocks", PASSWORD, false, QStringLiteral("اتصال برقرار شد"), true},
        CheckCase{"socks5_password_refused", "microsocks", "wrong", false,
                  QStringLiteral("رمز عبور را نپذیرفت"), false},
        CheckCase{"proxy_unreachable", "none", PASSWORD, false,
                  QStringLiteral("به پروکسی نمی‌توان وصل شد"), false},
        CheckCase{"tmdb_unreachable_through_it", "tinyproxy", PASSWORD, true,
                  QStringLiteral("TMDB از راه آن در دسترس نیست"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Also a password this machine cannot unprotect (the settings copied without
// their key), which a plain save keeps as it was stored.
TEST_F(ProxyWindowTest, TheRemoveControlDropsTheStoredPasswordAndKeepsTheRest) {
  // Both rounds share one data folder; the readable one comes first because the other removes the
  // key file.
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "readable" : "cannot be unprotected here");
    ASSERT_TRUE(settings::save_user_settings(Json{{"enable_proxy", true},
                                                  {"proxy_host", "10.0.0.2"},
                                                  {"proxy_port", "1080"},
                                                  {"proxy_username", "me"},
                                                  {"proxy_password", "s3cret-Pw"}}));
    if (!readable) {
      std::filesystem::remove(app_data_ / ".secret_key");
      // The default "x" tells a missing entry from an empty one: the entry must be there and read
      // as empty. stored() loads the file anew, and that load is what meets the password without
      // its key.
      EXPECT_EQ(stored().value("proxy_password", "x"), "");
      ASSERT_TRUE(settings::stored_password_unreadable());
    }
    QPointer<ProxyWindow> window = open();
    auto* forget = part<QPushButton>(window, "forget_password_button");
    ASSERT_TRUE(forget->isEnabled());
    std::vector<BoxRequest> boxes;
    {
      ScopedBoxAnswers answers([&boxes](const BoxRequest& box) { return boxes.push_back(box), true; });
      QTest::mouseClick(forget, Qt::LeftButton);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    // Read from the file itself, because stored() also gives an empty password when the text is
    // there but cannot be unprotected.
    EXPECT_EQ(Json::parse(file_text()).value("proxy_password", "x"), "") << "gone from the file itself";
    const Json now = stored();
    EXPECT_FALSE(settings::stored_password_unreadable());
    EXPECT_EQ(now.value("proxy_password", "x"), "");
    EXPECT_EQ(now.value("proxy_username", ""), "me");
    EXPECT_EQ(now.value("proxy_host", ""), "10.0.0.2");
    // The window stays open after the removal, so the same button can be asked again; it must
    // switch itself off without the window being reopened.
    EXPECT_FALSE(forget->isEnabled());
    EXPECT_TRUE(part<QLineEdit>(window, "proxy_password_entry")->placeholderText().isEmpty());
    window->close();
    // With nothing stored the control has nothing to do.
    window = open();
    EXPECT_FALSE(part<QPushButton>(window, "forget_password_button")->isEnabled());
    window->close();
  }
}

TEST_F(ProxyWindowTest, ATypeOfSomeOtherWritingIsShownAndKept) {
  // "socks5h" is not among the four types offered, and the port is a number where the window
  // itself writes text. Both have to survive being opened and saved: the type unchanged, the port
  // as "1080".
  ASSERT_TRUE(settings::save_user_settings(Json{
      {"enable_proxy", true}, {"proxy_type", "socks5h"}, {"proxy_host", "10.0.0.2"}, {"proxy_port", 1080}}));
  QPointer<ProxyWindow> window = open();
  auto* type = part<QComboBox>(window, "proxy_type_combo");
  EXPECT_EQ(type->currentText(), QStringLiteral("socks5h"));
  EXPECT_EQ(part<QLineEdit>(window, "proxy_port_entry")->text(), QStringLiteral("1080"));
  ScopedBoxAnswers answers([](const BoxRequest&) { return true; });
  ASSERT_TRUE(window->save_proxy_settings());
  EXPECT_EQ(stored()["proxy_type"], "socks5h");
  EXPECT_EQ(stored()["proxy_port"], "1080");
}

TEST_F(ProxyWindowTest, AWindowClosedDuringACheckGoesOnceTheCheckEnds) {
  QPointer<ProxyWindow> window = open();
  // Nothing listens on this port, so the check ends in a failure, which would normally bring up a
  // warning box. That makes the count of 0 at the end meaningful.
  fill(window, Entry{QString::number(closed_port())});
  int boxes = 0;
  ScopedBoxAnswers answers([&boxes](const BoxRequest&) { return ++boxes, true; });
  QSignalSpy finished(window.data(), &ProxyWindow::check_finished);
  window->test_connection();
  ASSERT_TRUE(window->check_running());
  window->close();
  // Delivers a deletion that the close may have queued. The window must outlive this step because
  // its check has yet to report back to it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(window.isNull()) << "kept while its check runs";
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(finished.wait(60000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(boxes, 0) << "no answer for a window that is gone";
}

TEST_F(ProxyWindowTest, RefusesSavingWhileARunIsUnderWay) {
  test_support::TempDir library;
  window_.save_card()->set_save_path(QString::fromStdString(library.path().string()));
  // With a folder chosen but no link, the run soon has something to tell the user, and that box is
  // the moment the test uses.
  window_.links_card()->set_link(0, QString());
  QPointer<ProxyWindow> window = open();
  fill(window, Entry{QStringLiteral("8080")});
  std::vector<BoxRequest> boxes;
  // Starts as true, so the test also fails if the callback never gets as far as trying to save.
  bool saved = true;
  // The run's own box waits on the interface thread while the run is under way.
  ScopedBoxAnswers answers([&](const BoxRequest& box) {
    boxes.push_back(box);
    // Only the first box, the run's own, tries to save. The refusal opens a second box through
    // this same callback, and without the condition that one would try to save again, and so on
    // without end.
    if (boxes.size() == 1) {
      EXPECT_TRUE(window_.run_in_progress());
      saved = window->save_proxy_settings();
    }
    return false;
  });
  QSignalSpy finished(&window_, &MainWindow::run_finished);
  window_.save_movies();
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_FALSE(saved);
  // The refusal is recorded while the first callback is still at work, so it stands second, at
  // index 1.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].title, QStringLiteral("هشدار"));
  EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("ساخت پوشه‌ها"))) << utf8(boxes[1].text);
  EXPECT_EQ(file_text().find("proxy_port"), std::string::npos);
  EXPECT_FALSE(window.isNull());
}

TEST_F(ProxyWindowTest, TheBarsCommandOpensANewWindowEachTime) {
  // Picked by its place in the menu bar; the text is checked next, so a moved command fails there
  // instead of triggering another one.
  auto* command = window_.menuBar()->actions().at(6);
  ASSERT_EQ(command->text(), QStringLiteral("تنظیمات پروکسی"));
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  command->trigger();
  // The windows are found as children of the main window. Two triggers must give two separate
  // objects, not one window raised twice.
  const auto windows = window_.findChildren<ProxyWindow*>();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_TRUE(windows[0]->isVisible());
  EXPECT_NE(windows[0], windows[1]);
}

}  // namespace
}  // namespace vidorel::app
