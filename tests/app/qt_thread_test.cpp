/*
 * Checks run_on_thread_of, which runs a callable on the thread its target QObject lives on. The
 * cases are a caller already on that thread, a worker that waits for the call or goes on without
 * it, and a null target. In the worker case the two threads share only atomics, and the call
 * cannot run until the test's thread serves its events.
 */
#include "app/qt_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "app_test_support.h"

namespace vidorel::app {
namespace {

constexpr int WAIT_MS = 5000;

class QtThreadTest : public ::testing::Test {
 protected:
  QtThreadTest() { test_support::test_application(); }
  QObject target_;
};

TEST_F(QtThreadTest, OnItsOwnThreadTheCallRunsAtOnceEvenWhenWaitedFor) {
  for (const bool wait : {false, true}) {
    int calls = 0;
    run_on_thread_of(
        &target_, [&calls] { ++calls; }, wait);
    EXPECT_EQ(calls, 1) << "wait " << wait;
  }
}

TEST_F(QtThreadTest, FromAWorkerTheCallRunsOnTheTargetsThread) {
  for (const bool wait : {false, true}) {
    std::atomic<QThread*> ran_on{nullptr};
    std::atomic<bool> ran_before_return{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
      run_on_thread_of(
          &target_, [&ran_on] { ran_on = QThread::currentThread(); }, wait);
      ran_before_return = ran_on.load() != nullptr;
      returned = true;
    });
    // A waiting worker sets returned only after this thread has served its events, so spinning on
    // the flag in that case would never end.
    if (!wait) {
      // Queued: nothing runs until this thread serves its events.
      while (!returned) QThread::yieldCurrentThread();
      EXPECT_EQ(ran_on.load(), nullptr);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned && ran_on.load() != nullptr; }, WAIT_MS))
        << "wait " << wait;
    worker.join();
    EXPECT_EQ(ran_on.load(), target_.thread()) << "wait " << wait;
    EXPECT_EQ(ran_before_return.load(), wait) << "a waited call has run when the caller goes on";
  }
}

TEST_F(QtThreadTest, WithoutATargetNothingRuns) {
  int calls = 0;
  run_on_thread_of(
      nullptr, [&calls] { ++calls; }, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vidorel::app
