#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>

class QTimer;

namespace vidorel::app {

class MainMenu;

// The Messages cascade's label while messages are unread: the count, then a
// blink between two labels. It always relabels the bar installed now, so a
// rebuilt bar (plain label) is caught up at the next tick.
class MessagesBlink : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds BLINK_INTERVAL{600};

  MessagesBlink(MainMenu* menu, QObject* parent);

  // "🔔 پیام‌ها (N)" while N messages are unread, else the plain label.
  void update_messages_menu();
  // From the first phase, one step at once; nothing while none is unread.
  void start_message_blink();
  void stop_message_blink();

  bool blinking() const;
  // Tests blink faster.
  void set_interval(std::chrono::milliseconds interval);

 private:
  void blink_step();
  void set_label(const QString& label);

  QPointer<MainMenu> menu_;
  QTimer* timer_;
  bool first_phase_ = true;
};

}  // namespace vidorel::app
