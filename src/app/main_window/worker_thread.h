#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace vidorel::app {

// One piece of long work off the interface thread at a time. `finished` is
// emitted on the interface thread once the work has returned.
class WorkerThread : public QObject {
  Q_OBJECT

 public:
  explicit WorkerThread(QObject* parent = nullptr) : QObject(parent) {}
  ~WorkerThread() override;

  // False while earlier work is still under way.
  bool start(std::function<void()> work);
  bool running() const { return thread_.joinable(); }
  // Keeps the interface thread serving the work's posted calls until it ends.
  void wait_serving_events();

 signals:
  void finished();

 private:
  std::thread thread_;
  std::atomic<bool> done_{true};
};

}  // namespace vidorel::app
