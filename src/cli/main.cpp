#include <unistd.h>

#include <QCoreApplication>
#include <iostream>

#include "cli/command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // First, so Qt's plugins and statics are set up on this thread and torn
  // down in order when it goes, after every worker has ended.
  const std::vector<std::string> args(argv + 1, argv + argc);
  QCoreApplication application(argc, argv);
  // Persian output reads right in a Windows console too.
  vidorel::platform::use_utf8_console();
  vidorel::platform::return_large_blocks_to_system();
  vidorel::cli::CommandIo io{std::cin, std::cout, std::cerr, static_cast<bool>(::isatty(1))};
  return vidorel::cli::run_cli(args, io);
}
