#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/startup/service_queue.h"
#include "services/messages.h"

class QTimer;

namespace vidorel::app {

// Delays of the background work, counted from arm(); the defaults are the
// program's own, tests pass short ones.
struct BackgroundIntervals {
  std::chrono::milliseconds first_send{1000};
  std::chrono::milliseconds app_start{5000};
  // Armed twice in a row: one further send ten minutes after start.
  std::chrono::milliseconds later_send_half{300000};
  std::chrono::milliseconds first_message_check{2000};
  // From the end of one check to the start of the next.
  std::chrono::milliseconds message_check{services::MESSAGE_CHECK_INTERVAL_MS};
  std::chrono::milliseconds update_check{30000};
};

// The timed publisher calls of a running program: usage sends, the message
// check, the background update check, the start-up advertisement and the
// closing report. The calls run on one thread of their own and report back
// through queued signals, so the window never waits for the network.
class BackgroundWork : public QObject {
  Q_OBJECT

 public:
  explicit BackgroundWork(BackgroundIntervals intervals = {}, QObject* parent = nullptr);
  // Drops the timers and the calls that have not started; waits for the one
  // under way (bounded by its own time-out).
  ~BackgroundWork() override;

  // Arms the timers in order: first send, "app_start", the later send, the
  // first message check, the update check.
  void arm();
  // Fetches the advertisement fragment; advertisement_ready() brings it.
  void fetch_advertisement();
  // Closing: drops every timer and waiting call, records a fired "app_start"
  // not yet recorded and "app_close", then sends once; close_report_done()
  // follows, whatever the outcome. It runs on a thread of its own, so a call
  // under way on the usual one cannot hold it up.
  void close_report();
  // A call is running or waiting, on either thread.
  bool busy();
  // Timers dropped, no more re-arming.
  void stop();

 signals:
  // One log-panel line per new message.
  void message_logged(const QString& line);
  // After the lines of a check that added messages.
  void messages_added();
  void message_check_started();
  void message_check_finished();
  void update_checked(bool newer_version);
  void usage_sent();
  void advertisement_ready(const QString& html);
  void close_report_done();

 private:
  void arm_once(std::chrono::milliseconds delay, std::function<void()> action);
  void post(std::function<void()> job);
  void send_waiting();
  void record_app_start();
  void check_messages();
  void check_updates();
  void rearm_message_check();

  BackgroundIntervals intervals_;
  std::vector<QTimer*> timers_;
  bool stopped_ = false;
  // Set when the "app_start" timer fires, taken by whoever records it.
  std::atomic<bool> app_start_owed_{false};
  ServiceQueue queue_;
  std::unique_ptr<ServiceQueue> closing_;
};

}  // namespace vidorel::app
