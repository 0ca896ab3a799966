#include "app/qt_thread.h"

#include <QThread>
#include <utility>

namespace vidorel::app {

void run_on_thread_of(QObject* target, std::function<void()> call, bool wait) {
  if (!target) return;
  if (QThread::currentThread() == target->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(target, std::move(call),
                            wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

}  // namespace vidorel::app
