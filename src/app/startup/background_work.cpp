#include "app/startup/background_work.h"

#include <QTimer>
#include <exception>

#include "app/qt_text.h"
#include "common/log.h"
#include "services/advertisement.h"
#include "services/update_check.h"
#include "services/usage_log.h"
#include "version.h"

namespace vidorel::app {

BackgroundWork::BackgroundWork(BackgroundIntervals intervals, QObject* parent)
    : QObject(parent), intervals_(intervals) {
  // Emitted on the service thread, so this is queued onto the interface thread.
  connect(this, &BackgroundWork::message_check_finished, this, &BackgroundWork::rearm_message_check);
}

BackgroundWork::~BackgroundWork() {
  stop();
  queue_.stop();
  if (closing_) closing_->stop();
}

void BackgroundWork::arm() {
  arm_once(intervals_.first_send, [this] { send_waiting(); });
  arm_once(intervals_.app_start, [this] { record_app_start(); });
  arm_once(intervals_.later_send_half,
           [this] { arm_once(intervals_.later_send_half, [this] { send_waiting(); }); });
  arm_once(intervals_.first_message_check, [this] { check_messages(); });
  arm_once(intervals_.update_check, [this] { check_updates(); });
}

void BackgroundWork::arm_once(std::chrono::milliseconds delay, std::function<void()> action) {
  if (stopped_) return;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(delay);
  connect(timer, &QTimer::timeout, this, [this, timer, action = std::move(action)] {
    // The timer leaves the list before the action runs, since the action may itself arm a timer or
    // call stop(), which walks the list. Deletion is deferred because the timer is still emitting
    // its timeout.
    std::erase(timers_, timer);
    timer->deleteLater();
    action();
  });
  timers_.push_back(timer);
  timer->start();
}

void BackgroundWork::post(std::function<void()> job) {
  if (!stopped_) queue_.post(std::move(job));
}

void BackgroundWork::stop() {
  // The flag stays set, so a message_check_finished still queued from the worker arms nothing when
  // it arrives.
  stopped_ = true;
  for (QTimer* timer : timers_) {
    timer->stop();
    timer->deleteLater();
  }
  timers_.clear();
}

void BackgroundWork::send_waiting() {
  post([this] {
    services::send_logs_to_server();
    emit usage_sent();
  });
}

void BackgroundWork::record_app_start() {
  app_start_owed_ = true;
  post([this] {
    if (app_start_owed_.exchange(false)) services::save_usage_log("app_start", Json{{"version", VERSION}});
    emit usage_sent();
  });
}

void BackgroundWork::check_messages() {
  post([this] {
    emit message_check_started();
    // The next check is armed from the end of this one, whatever happened.
    try {
      const auto added = services::check_messages();
      for (const Json& message : added) emit message_logged(qt(services::message_log_line(message)));
      if (!added.empty()) emit messages_added();
    } catch (const std::exception& e) {
      common::log_debug(std::string("Message check failed: ") + e.what());
    }
    emit message_check_finished();
  });
}

void BackgroundWork::rearm_message_check() {
  arm_once(intervals_.message_check, [this] { check_messages(); });
}

void BackgroundWork::check_updates() {
  post([this] { emit update_checked(services::check_updates_in_background()); });
}

void BackgroundWork::fetch_advertisement() {
  post([this] { emit advertisement_ready(qt(services::load_advertisement_html())); });
}

void BackgroundWork::close_report() {
  if (closing_) return;
  stop();
  queue_.clear_pending();
  closing_ = std::make_unique<ServiceQueue>();
  closing_->post([this] {
    // The window waits for this signal to go, so it comes whatever happened.
    try {
      const Json details{{"version", VERSION}};
      if (app_start_owed_.exchange(false)) services::record_usage_event("app_start", details);
      // One send for both: an unreachable publisher costs one time-out, not two.
      services::record_usage_event("app_close", details);
      services::send_logs_to_server();
    } catch (const std::exception& e) {
      common::log_debug(std::string("Closing report failed: ") + e.what());
    }
    emit close_report_done();
  });
}

bool BackgroundWork::busy() { return !queue_.idle() || (closing_ && !closing_->idle()); }

}  // namespace vidorel::app
