/*
 * Checks that a data folder admits one running instance. A second claim on the folder fails and
 * makes the holder emit raise_requested, which arrives through the event loop and so has to be
 * waited for. Destroying the holder frees the folder for the next claim.
 */
#include "app/startup/single_instance.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app_test_support.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

using test_support::TempDir;

TEST(SingleInstanceTest, ASecondStartOnTheSameFolderRaisesTheFirstAndEnds) {
  [[maybe_unused]] QApplication& application = test_support::test_application();
  TempDir folder;
  SingleInstance first(folder.path());
  ASSERT_TRUE(first.claim());
  QSignalSpy raised(&first, &SingleInstance::raise_requested);

  SingleInstance second(folder.path());
  EXPECT_FALSE(second.claim());
  ASSERT_TRUE(raised.wait(5000));
  EXPECT_EQ(raised.count(), 1);

  // Another data folder (the demo's) is a program of its own and reaches nobody.
  TempDir other;
  SingleInstance demo(other.path());
  EXPECT_TRUE(demo.claim());
  EXPECT_NE(SingleInstance::server_name(other.path()), SingleInstance::server_name(folder.path()));
  // Serves events for a moment, so a raise request sent by mistake from the other folder would
  // have time to arrive and be counted.
  QTest::qWait(100);
  EXPECT_EQ(raised.count(), 1);
}

TEST(SingleInstanceTest, TheFolderIsFreeAgainOnceTheFirstHasEnded) {
  [[maybe_unused]] QApplication& application = test_support::test_application();
  TempDir folder;
  {
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
  }
  SingleInstance next(folder.path());
  EXPECT_TRUE(next.claim());
}

}  // namespace
}  // namespace vidorel::app
