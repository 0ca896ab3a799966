/*
 * Builds the proxy settings window, fills its fields from the stored settings, and saves or tests
 * what is typed there. Saving and testing share two helpers: entry_acceptable() turns back a bad
 * host or port with a box, and password_to_use() puts the stored password in place of an empty
 * field. Both read the settings afresh at that moment instead of keeping a copy from when the
 * window opened. A test runs on check_thread_ and reports back through its finished signal.
 * closing_ and check_running() together decide who deletes the window: the closing itself, or the
 * end of a test still under way.
 */
#include "app/windows/proxy_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "app/main_window/main_window.h"
#include "app/main_window/worker_thread.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/style/style_roles.h"
#include "app/style/theme.h"
#include "app/windows/message_box.h"
#include "i18n/translations.h"
#include "metadata/proxy_check.h"
#include "settings/proxy_settings.h"
#include "settings/settings_store.h"

namespace vidorel::app {
namespace {

// The combo box offers these in this order. The text itself is the stored value of "proxy_type",
// and test_connection() tells the socks kinds by how it begins.
constexpr std::array<const char*, 4> PROXY_TYPES = {"socks5", "socks4", "http", "https"};

QString tr_text(const char* key) { return qt(i18n::t(key)); }

// Texts of this window that the translation table does not hold, in the
// language in force when they are shown, as t() gives its own.
QString local_text(const char* persian, const char* english) {
  // Any language other than "en" gets the Persian text.
  return qt(i18n::CURRENT_LANGUAGE() == "en" ? english : persian);
}

QString test_button_text() { return local_text("🔌 آزمایش اتصال", "🔌 Test Connection"); }

// The label comes back so that the caller can make its input the buddy. The gap is added by hand
// because the column's own spacing is 0.
QLabel* add_label(QVBoxLayout* column, const QString& text, QWidget* parent) {
  auto* label = make_role_label(text, "caption", parent);
  label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  column->addWidget(label);
  column->addSpacing(2);
  return label;
}

// The status counts for a connected outcome alone, and the detail for the general failure text at
// the end.
QString check_text(metadata::ProxyCheckOutcome outcome, long status, const QString& detail) {
  using metadata::ProxyCheckOutcome;
  switch (outcome) {
    case ProxyCheckOutcome::connected: {
      QString text = local_text("✅ اتصال برقرار شد: TMDB از راه این پروکسی پاسخ داد.",
                                "✅ Connected: TMDB answered through this proxy.");
      // An answer other than 200 still proves the way through the proxy, so it stays a success
      // with the number added: 401 ends in "(answer status 401)", 200 adds nothing.
      if (status != 200)
        text += local_text(" (کد پاسخ ", " (answer status ") + QString::number(status) + QStringLiteral(")");
      return text;
    }
    case ProxyCheckOutcome::credentials_refused:
      return local_text("🔒 پروکسی نام کاربری یا رمز عبور را نپذیرفت.",
                        "🔒 The proxy refused the user name or password.");
    case ProxyCheckOutcome::proxy_unreachable:
      return local_text(
          "🚫 به پروکسی نمی‌توان وصل شد: آدرس و پورت را بررسی کنید و ببینید پروکسی روشن است.",
          "🚫 The proxy cannot be reached: check its host and port, and that it is running.");
    case ProxyCheckOutcome::tmdb_unreachable:
      return local_text("🌐 پروکسی در دسترس است، اما TMDB از راه آن در دسترس نیست.",
                        "🌐 The proxy is reachable, but TMDB cannot be reached through it.");
    case ProxyCheckOutcome::failed:
      // Falls out to the general text below, which also takes in a number that matches no
      // enumerator, since the outcome arrives here as a cast int.
      break;
  }
  return local_text("⚠️ آزمایش اتصال ناموفق بود: ",
                    "⚠️ The connection test failed: ") +
         ltr_isolated(detail);
}

}  // namespace

// The order matters: fill_from_settings() writes to the inputs and the forget button, so it comes
// last, and check_thread_ exists before the finished handler can ask check_running().
ProxyWindow::ProxyWindow(MainWindow* main_window) : QDialog(main_window), main_window_(main_window) {
  setObjectName(QStringLiteral("proxy_window"));
  setWindowTitle(tr_text("proxy_settings"));
  setModal(false);
  setFixedSize(450, 400);
  // The column reads from the side of its language: Persian labels at the right.
  setLayoutDirection(i18n::CURRENT_LANGUAGE() == "en" ? Qt::LeftToRight : Qt::RightToLeft);
  fill_with_window_background(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);

  enable_check_ = new QCheckBox(tr_text("enable_proxy"), this);
  enable_check_->setObjectName(QStringLiteral("enable_proxy_check"));
  enable_check_->setAccessibleName(enable_check_->text());
  column->addWidget(enable_check_);
  column->addSpacing(10);

  auto* type_label = add_label(column, tr_text("proxy_type") + QStringLiteral(":"), this);
  type_combo_ = new QComboBox(this);
  type_combo_->setObjectName(QStringLiteral("proxy_type_combo"));
  type_combo_->setEditable(false);
  for (const char* type : PROXY_TYPES) type_combo_->addItem(qt(type));
  // The type names are Latin, so the box reads from the left even in the Persian window.
  type_combo_->setLayoutDirection(Qt::LeftToRight);
  type_combo_->setAccessibleName(tr_text("proxy_type"));
  type_label->setBuddy(type_combo_);
  column->addWidget(type_combo_);
  column->addSpacing(10);

  host_entry_ = add_entry_row(column, "proxy_host", "proxy_host_entry", 10);
  port_entry_ = add_entry_row(column, "proxy_port", "proxy_port_entry", 10);
  username_entry_ = add_entry_row(column, "proxy_username", "proxy_username_entry", 10);
  password_entry_ = add_entry_row(column, "proxy_password", "proxy_password_entry", 20);
  password_entry_->setEchoMode(QLineEdit::Password);
  forget_button_ = make_button(
      local_text("🗑 حذف رمز ذخیره‌شده", "🗑 Remove saved password"), "secondary", this);
  forget_button_->setObjectName(QStringLiteral("forget_password_button"));
  forget_button_->setAccessibleName(forget_button_->text());
  column->addWidget(forget_button_, 0, Qt::AlignLeading);

  // The buttons keep their places in both languages: save at the right edge.
  auto* button_row = new QWidget(this);
  button_row->setLayoutDirection(Qt::LeftToRight);
  auto* buttons = new QHBoxLayout(button_row);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(5);
  // Kept so that the button gets back the very wording it opened with after a test, even if the
  // language has changed in between.
  test_label_ = test_button_text();
  test_button_ = make_button(test_label_, "info", this);
  test_button_->setObjectName(QStringLiteral("test_proxy_button"));
  close_button_ = make_button(tr_text("close"), "secondary", this);
  close_button_->setObjectName(QStringLiteral("close_button"));
  save_button_ = make_button(tr_text("save_proxy"), "primary", this);
  save_button_->setObjectName(QStringLiteral("save_proxy_button"));
  // Set once: the test button's visible text changes during a test, while its accessible name
  // stays.
  for (auto* button : {test_button_, close_button_, save_button_}) button->setAccessibleName(button->text());
  buttons->addWidget(test_button_);
  buttons->addStretch(1);
  buttons->addWidget(close_button_);
  buttons->addWidget(save_button_);
  column->addWidget(button_row);
  column->addStretch(1);

  connect(save_button_, &QPushButton::clicked, this, [this] { save_proxy_settings(); });
  connect(close_button_, &QPushButton::clicked, this, &QDialog::close);
  connect(forget_button_, &QPushButton::clicked, this, [this] { forget_password(); });
  connect(test_button_, &QPushButton::clicked, this, &ProxyWindow::test_connection);

  check_thread_ = new WorkerThread(this);
  // The close box, Escape and the close button all end here. A check under
  // way ends first; its answer then goes with the window.
  connect(this, &QDialog::finished, this, [this] {
    // Set before the thread is asked, and left set: when a test is still running, its own handler
    // finds the flag and does the deleting instead.
    closing_ = true;
    if (!check_running()) deleteLater();
  });
  fill_from_settings();
}

// key picks the translated label, name becomes the object name. The style sheet addresses the
// password input by that name, so renaming it there would lose its mask character. The label gets
// a colon, the accessible name does not, and the input reads from the left in both languages.
QLineEdit* ProxyWindow::add_entry_row(QVBoxLayout* column, const char* key, const char* name,
                                      int space_below) {
  auto* label = add_label(column, tr_text(key) + QStringLiteral(":"), this);
  auto* entry = make_entry(30, this);
  entry->setObjectName(QString::fromUtf8(name));
  entry->setAccessibleName(tr_text(key));
  entry->setLayoutDirection(Qt::LeftToRight);
  label->setBuddy(entry);
  column->addWidget(entry);
  column->addSpacing(space_below);
  return entry;
}

// Called once, from the constructor, so a later change of the stored settings does not reach an
// open window's fields.
void ProxyWindow::fill_from_settings() {
  const Json settings = settings::load_user_settings();
  enable_check_->setChecked(settings::truthy(settings.value("enable_proxy", Json(false))));
  // A type of some other program's writing is shown, and kept, as it stands.
  const QString type = qt(settings::setting_text(settings, "proxy_type", "socks5"));
  // The search is exact and minds the case: a stored "SOCKS5" is not among the four types, so it
  // joins as the fifth item and the next line selects index 4.
  if (type_combo_->findText(type) < 0) type_combo_->addItem(type);
  type_combo_->setCurrentIndex(type_combo_->findText(type));
  host_entry_->setText(qt(settings::setting_text(settings, "proxy_host")));
  port_entry_->setText(qt(settings::setting_text(settings, "proxy_port")));
  username_entry_->setText(qt(settings::setting_text(settings, "proxy_username")));
  // The stored password never comes back on screen, not even masked: an
  // empty field keeps it, a typed one replaces it.
  password_stored_ =
      !settings::setting_text(settings, "proxy_password").empty() || settings::stored_password_unreadable();
  // A password that is stored but cannot be read counts as stored too, so the button below can
  // still remove it.
  if (password_stored_)
    password_entry_->setPlaceholderText(local_text("****** (ذخیره‌شده)", "****** (saved)"));
  forget_button_->setEnabled(password_stored_);
}

// Removal needs its own way to the store, because an empty password field means "keep the stored
// one" when saving. On failure the field, the placeholder and the button stay as they were.
bool ProxyWindow::forget_password() {
  std::string error;
  if (!settings::remove_proxy_password(&error)) {
    show_error(this, tr_text("error"), save_failure_text(error));
    return false;
  }
  password_stored_ = false;
  // Also drops a new password that was typed but not yet saved.
  password_entry_->clear();
  password_entry_->setPlaceholderText(QString());
  forget_button_->setEnabled(false);
  show_information(this, tr_text("success"),
                   local_text("رمز ذخیره‌شده حذف شد.", "The saved password was removed."));
  return true;
}

// Trimmed like the other inputs, so spaces alone count as nothing typed.
QString ProxyWindow::typed_password() const { return password_entry_->text().trimmed(); }

// With "abc" stored, an empty field gives "abc" and a typed "xyz" gives "xyz". With nothing stored
// and nothing typed the result is empty.
std::string ProxyWindow::password_to_use(const std::string& stored) const {
  const QString typed = typed_password();
  return typed.isEmpty() ? stored : utf8(typed);
}

// Shows the warning itself, so callers just stop on false. Saving passes the state of the check
// box; testing passes true, so a proxy can be tried before it is switched on.
bool ProxyWindow::entry_acceptable(bool enabled) {
  const auto problem = settings::proxy_entry_problem(enabled, utf8(host_entry_->text().trimmed()),
                                                     utf8(port_entry_->text().trimmed()));
  if (problem == settings::ProxyEntryProblem::none) return true;
  show_warning(this, tr_text("warning"),
               qt(settings::proxy_entry_problem_text(problem, i18n::CURRENT_LANGUAGE())));
  return false;
}

bool ProxyWindow::save_proxy_settings() {
  // The next requests of a run would change their way halfway.
  if (main_window_ && main_window_->run_in_progress()) {
    show_warning(
        this, tr_text("warning"),
        local_text(
            "تا ساخت پوشه‌ها تمام نشده، تنظیمات پروکسی را نمی‌توان تغییر داد. پس از پایان کار "
            "دوباره ذخیره کنید.",
            "Proxy settings cannot be changed while folders are being built. Save again once "
            "the run has finished."));
    return false;
  }
  const bool enabled = enable_check_->isChecked();
  if (!entry_acceptable(enabled)) return false;

  // Starts from the settings as stored now, so keys other than the six set here go back with the
  // values just loaded.
  Json settings = settings::load_user_settings();
  settings["enable_proxy"] = enabled;
  settings["proxy_type"] = utf8(type_combo_->currentText());
  settings["proxy_host"] = utf8(host_entry_->text().trimmed());
  settings["proxy_port"] = utf8(port_entry_->text().trimmed());
  settings["proxy_username"] = utf8(username_entry_->text().trimmed());
  // "" for a password that cannot be read here: the store keeps it as stored.
  settings["proxy_password"] = password_to_use(settings::setting_text(settings, "proxy_password"));
  std::string error;
  if (!settings::save_user_settings(settings, &error)) {
    // The window stays open with everything typed still in place, ready for another try.
    show_error(this, tr_text("error"),
               local_text("تنظیمات پروکسی ذخیره نشد: ", "The proxy settings were not saved: ") +
                   ltr_isolated(qt(error)));
    return false;
  }
  show_information(this, tr_text("success"), tr_text("proxy_saved"));
  // Closing ends in the finished handler, which at most calls deleteLater(); the object outlives
  // this call and the return is sound.
  close();
  return true;
}

bool ProxyWindow::check_running() const { return check_thread_->running(); }

void ProxyWindow::test_connection() {
  // A second call during a test does nothing: one thread and one button serve one test at a time.
  // The button is disabled meanwhile, but this method is public and can be called without it.
  if (check_running() || !entry_acceptable(true)) return;
  // Taken from the inputs as they stand, saved or not; a test writes nothing to the settings.
  ProxyConfig proxy{utf8(type_combo_->currentText()), utf8(host_entry_->text().trimmed()),
                    utf8(port_entry_->text().trimmed()), utf8(username_entry_->text().trimmed()), ""};
  proxy.password = password_to_use(settings::setting_text(settings::load_user_settings(), "proxy_password"));
  // rfind with position 0 matches at the very start alone: "socks5" and "socks4" need the support
  // check, "http" and "https" pass by it.
  if (proxy.type.rfind("socks", 0) == 0 && !settings::check_socks_support()) {
    show_warning(this, tr_text("warning"), tr_text("socks_required"));
    return;
  }
  test_button_->setEnabled(false);
  test_button_->setText(local_text("⏳ در حال آزمایش…", "⏳ Testing…"));
  // Shared by the thread's work and the handler below, so it lives until both have let go. The
  // work holds copies of the proxy and this pointer and never touches the window's inputs.
  auto result = std::make_shared<metadata::ProxyCheck>();
  check_thread_->start([proxy, result] { *result = metadata::check_tmdb_through_proxy(proxy); });
  // Each test makes its own connection with its own result, and it must go after one use. A
  // lasting one would run again at the end of the next test and show the old answer beside the
  // new.
  connect(
      check_thread_, &WorkerThread::finished, this,
      [this, result] {
        test_button_->setEnabled(true);
        test_button_->setText(test_label_);
        if (closing_) {
          deleteLater();
        } else {
          // The box holds this line until it is dismissed, so check_finished() comes after the
          // user has seen the answer. The outcome travels as an int because the header's signature
          // names no metadata type.
          show_check_result(static_cast<int>(result->outcome), result->status, qt(result->detail));
        }
        emit check_finished();
      },
      Qt::SingleShotConnection);
}

void ProxyWindow::show_check_result(int outcome, long status, const QString& detail) {
  const auto kind = static_cast<metadata::ProxyCheckOutcome>(outcome);
  const QString text = check_text(kind, status, detail);
  // The answer's status plays no part here: a connected outcome with 401 is still shown as
  // information.
  if (kind == metadata::ProxyCheckOutcome::connected)
    show_information(this, tr_text("success"), text);
  else
    show_warning(this, tr_text("warning"), text);
}

void ProxyWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The input reads its mask ("*", from the sheet's rule for its name) on a
  // style change; the rule holds only once the window is polished.
  QEvent change(QEvent::StyleChange);
  // sendEvent() delivers before it returns, so an event on the stack will do; a posted one would
  // have to live on the heap.
  QCoreApplication::sendEvent(password_entry_, &change);
}

// The main window is the parent, yet the window deletes itself after closing, so the returned
// pointer must not be used past that.
ProxyWindow* show_proxy_settings_window(MainWindow* main_window) {
  auto* window = new ProxyWindow(main_window);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

// Without a menu on the window this does nothing.
void install_proxy_window(MainWindow* window) {
  if (auto* menu = main_menu_of(window))
    menu->set_command(MenuCommand::proxy_settings, [window] { show_proxy_settings_window(window); });
}

}  // namespace vidorel::app
