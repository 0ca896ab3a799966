#include "app/main_window/worker_thread.h"

#include <QCoreApplication>
#include <QThread>

#include "common/log.h"

namespace vidorel::app {

WorkerThread::~WorkerThread() { wait_serving_events(); }

bool WorkerThread::start(std::function<void()> work) {
  if (running()) return false;
  done_ = false;
  thread_ = std::thread([this, work = std::move(work)] {
    try {
      work();
    } catch (const std::exception& e) {
      common::log_error(std::string("Background work failed: ") + e.what());
    }
    done_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!thread_.joinable()) return;  // already joined by wait_serving_events
          thread_.join();
          emit finished();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void WorkerThread::wait_serving_events() {
  if (!thread_.joinable()) return;
  // The work may be waiting for an answer from this thread: keep serving it.
  while (!done_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace vidorel::app
