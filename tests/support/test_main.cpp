#include <gtest/gtest.h>

#include <QCoreApplication>

// The application object first, as every program of ours makes it: Qt's
// image plugins, loaded on worker threads, are then torn down in order at exit.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
