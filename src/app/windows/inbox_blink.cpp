/*
 * Keeps the Messages title in step with the unread count and makes it blink. Each blink_step reads
 * the count again, sets one of two labels, flips the phase and restarts a single-shot timer, so
 * the chain ends by itself once nothing is unread. Stopping leaves the last label standing;
 * update_messages_menu puts the plain count back.
 */
#include "app/windows/inbox_blink.h"

#include <QMenu>
#include <QTimer>

#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "services/messages.h"

namespace vidorel::app {

MessagesBlink::MessagesBlink(MainMenu* menu, QObject* parent)
    : QObject(parent), menu_(menu), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("message_blink"));
  timer_->setSingleShot(true);
  timer_->setInterval(BLINK_INTERVAL);
  connect(timer_, &QTimer::timeout, this, &MessagesBlink::blink_step);
}

void MessagesBlink::set_label(const QString& label) {
  if (QMenu* cascade = menu_ ? menu_->messages_menu() : nullptr) cascade->setTitle(label);
}

void MessagesBlink::update_messages_menu() {
  set_label(qt(services::messages_menu_label(services::unread_message_count())));
}

void MessagesBlink::start_message_blink() {
  // A start during a blink drops the pending tick and begins again at the first phase.
  stop_message_blink();
  if (services::unread_message_count() <= 0 || !menu_ || menu_->messages_menu() == nullptr) return;
  first_phase_ = true;
  blink_step();
}

void MessagesBlink::stop_message_blink() { timer_->stop(); }

bool MessagesBlink::blinking() const { return timer_->isActive(); }

void MessagesBlink::set_interval(std::chrono::milliseconds interval) { timer_->setInterval(interval); }

void MessagesBlink::blink_step() {
  const int unread = services::unread_message_count();
  if (unread <= 0) return;
  set_label(qt(services::messages_blink_label(first_phase_, unread)));
  first_phase_ = !first_phase_;
  timer_->start();
}

}  // namespace vidorel::app
