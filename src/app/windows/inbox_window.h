#pragma once

#include <QDialog>
#include <QObject>
#include <functional>
#include <vector>

#include "app/startup/service_queue.h"
#include "common/json_io.h"

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vidorel::app {

class MainWindow;
class MessagesBlink;

// Runs `work` off the interface thread; the function it returns then runs on
// the interface thread, unless `context` has gone meanwhile.
using OffThread = std::function<void(QObject* context, std::function<std::function<void()>()> work)>;

// "📬 صندوق پیام‌ها": one card per message with its links, and a delete
// button that asks the service. Several may be open; each shows the inbox as
// it was when it opened. It deletes itself when closed.
class InboxWindow : public QDialog {
  Q_OBJECT

 public:
  InboxWindow(QWidget* parent, OffThread off_thread);

  // While the service is asked: a short waiting text.
  void show_loading();
  void show_messages(const std::vector<Json>& messages);

 private:
  void clear_list();
  void show_note(const QString& text);
  QFrame* make_message_card(const Json& message);
  void delete_card(QFrame* card, const Json& message);

  OffThread off_thread_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
};

// The inbox of the main window: the Messages cascade's label and blinking,
// the inbox windows and their calls to the service (one worker thread).
class Inbox : public QObject {
  Q_OBJECT

 public:
  explicit Inbox(MainWindow* window);
  // Waits for the call under way (bounded by its time-out).
  ~Inbox() override;

  // After a check that added messages: the count, then the blinking.
  void new_messages();
  // Opens a window at once; the service's list and the read marks come off
  // the interface thread, then the blinking stops.
  InboxWindow* show_inbox_window();

  MessagesBlink* blink() const { return blink_; }

 private:
  void off_thread(QObject* context, std::function<std::function<void()>()> work);

  MainWindow* window_;
  MessagesBlink* blink_;
  ServiceQueue queue_;
};

// Gives the window its inbox and binds the Messages cascade's entry to it.
void install_inbox(MainWindow* window);
// Nothing before install_inbox.
Inbox* inbox_of(const MainWindow* window);
// The periodic check added messages: relabel and blink.
void announce_new_messages(const MainWindow* window);

}  // namespace vidorel::app
