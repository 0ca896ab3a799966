#pragma once

#include <QObject>
#include <functional>

namespace vidorel::app {

// Runs `call` on the thread that `target` lives on: at once when the caller is
// already there (a queued or blocking call would only delay or deadlock it),
// else queued; `wait` holds the caller until it has run. No target, no call.
void run_on_thread_of(QObject* target, std::function<void()> call, bool wait);

}  // namespace vidorel::app
