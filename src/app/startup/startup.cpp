#include "app/startup/startup.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "app/main_window/main_window.h"
#include "app/main_window/window_placement.h"
#include "app/qt_text.h"
#include "app/startup/reveal_placement.h"
#include "app/startup/splash.h"
#include "app/style/app_style.h"
#include "app/style/theme.h"
#include "app/windows/inbox_window.h"
#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/install_config.h"
#include "common/paths.h"
#include "common/resources.h"
#include "folders/history_store.h"
#include "services/advertisement.h"
#include "settings/settings_store.h"
#include "sharing/community_links.h"

namespace vidorel::app {
namespace {

constexpr int FADE_IN_STEPS = 11;

}  // namespace

Startup::Startup(StartupOptions options, QObject* parent) : QObject(parent), options_(options) {}

Startup::~Startup() = default;

void Startup::start() {
  // Leftovers of writers killed in a past run; the stores below are read after.
  common::clean_stale_temporaries(common::get_app_data_dir());
  install_screen_fitting();
  // The light look is in force at every start; the splash takes its colours from it.
  splash_ = std::make_unique<Splash>(splash_colours(window_background()),
                                     qt(common::install_config().publisher_site_host()));
  splash_->show();
  milestone(10, QStringLiteral("شروع برنامه..."));

  background_ = std::make_unique<BackgroundWork>(options_.intervals);
  // Reports may come while the window is still being built: Startup holds them.
  connect(background_.get(), &BackgroundWork::message_logged, this, &Startup::on_message_logged);
  connect(background_.get(), &BackgroundWork::update_checked, this, &Startup::on_update_checked);
  connect(background_.get(), &BackgroundWork::messages_added, this, [this] {
    if (window_) announce_new_messages(window_.get());
  });
  background_->arm();

  // A missing or unreadable icon leaves the toolkit's default.
  QApplication::setWindowIcon(QIcon(qt(common::path_utf8(common::resource_path("icon.ico")))));
  QApplication::setFont(app_font(10));
  apply_theme(Theme::light);

  milestone(60, QStringLiteral("ایجاد رابط کاربری..."));
  window_ = std::make_unique<MainWindow>();
  // Messages that came before the window: their count and blinking start now.
  if (!early_lines_.isEmpty()) announce_new_messages(window_.get());
  for (const QString& line : std::exchange(early_lines_, {})) window_->log_message(line);
  log_reset_notices();
  window_->set_close_report([this](std::function<void()> done) { close_with_report(std::move(done)); });
  window_->set_advertisement_html(wait_for_advertisement());

  milestone(80, QStringLiteral("آماده‌سازی رابط کاربری..."));
  QTimer::singleShot(options_.reveal, this, &Startup::reveal);
}

void Startup::log_reset_notices() {
  // The history is read now so that a damaged one is told at start, not at
  // the first save.
  folders::load_history();
  for (auto notice : {settings::take_reset_notice(), folders::take_history_reset_notice(),
                      sharing::take_community_links_notice()})
    if (notice) window_->log_message(qt(*notice));
}

void Startup::on_message_logged(const QString& line) {
  if (window_)
    window_->log_message(line);
  else
    early_lines_ << line;
}

void Startup::on_update_checked() {
  // Before the window exists its constructor reads the notice itself.
  if (window_) window_->update_title();
}

void Startup::milestone(int percent, const QString& status) {
  splash_->update_progress(percent, status);
  emit milestone_reached(percent, status);
}

QString Startup::wait_for_advertisement() {
  // The splash keeps painting and due timers run while the call waits.
  QString html;
  bool answered = false;
  QEventLoop loop;
  connect(background_.get(), &BackgroundWork::advertisement_ready, &loop, [&](const QString& fragment) {
    html = fragment;
    answered = true;
    loop.quit();
  });
  QTimer::singleShot(options_.advertisement_wait, &loop, &QEventLoop::quit);
  background_->fetch_advertisement();
  loop.exec();
  return answered ? html : qt(services::builtin_advertisement_fragment());
}

void Startup::reveal() {
  if (!splash_->exists()) {
    show_window();
    return;
  }
  milestone(90, QStringLiteral("آماده‌سازی نهایی..."));
  connect(splash_.get(), &Splash::closed, this, &Startup::show_window, Qt::SingleShotConnection);
  QTimer::singleShot(options_.final_pause, splash_.get(), &Splash::close);
}

void Startup::show_window() {
  const bool fade = window_opacity_supported();
  if (fade) window_->setWindowOpacity(0.0);
  place_window();
  window_->show();
  // The frame is known once the window is on screen; the whole of it must fit.
  place_window();
  window_->raise();
  window_->activateWindow();
  if (!fade) {
    emit revealed();
    return;
  }
  fade_step_ = 0;
  fade_timer_ = new QTimer(this);
  fade_timer_->setInterval(options_.fade_in_step);
  connect(fade_timer_, &QTimer::timeout, this, &Startup::fade_in_step);
  fade_in_step();
  fade_timer_->start();
}

void Startup::place_window() {
  const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QMargins frame;
  if (window_->windowHandle()) frame = window_->windowHandle()->frameMargins();
  // Placed as content inside the area less the frame, so the framed window fits.
  const RevealPlacement placement = reveal_placement(screen->availableGeometry().marginsRemoved(frame));
  window_->setMinimumSize(placement.minimum);
  window_->setGeometry(placement.geometry);
}

void Startup::fade_in_step() {
  // 0.0, 0.1 ... 1.0
  window_->setWindowOpacity(fade_step_ / 10.0);
  if (++fade_step_ < FADE_IN_STEPS) return;
  fade_timer_->stop();
  fade_timer_->deleteLater();
  fade_timer_ = nullptr;
  place_window();
  window_->activateWindow();
  emit revealed();
}

void Startup::close_with_report(std::function<void()> done) {
  // The program ends with its main window, other windows open or not; the
  // report's answer or the deadline, whichever comes first.
  auto finished = std::make_shared<bool>(false);
  auto end = [this, finished, done = std::move(done)] {
    if (std::exchange(*finished, true)) return;
    done();
    QCoreApplication::quit();
    emit ended();
  };
  connect(background_.get(), &BackgroundWork::close_report_done, window_.get(), end,
          Qt::SingleShotConnection);
  QTimer::singleShot(options_.close_deadline, window_.get(), end);
  background_->close_report();
}

}  // namespace vidorel::app
