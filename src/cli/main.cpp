#include <unistd.h>

#include <iostream>

#include "command.h"
#include "platform.h"

int main(int argc, char** argv) {
  // Persian output reads right in a Windows console too.
  vidorel::platform::use_utf8_console();
  vidorel::platform::return_large_blocks_to_system();
  std::vector<std::string> args(argv + 1, argv + argc);
  vidorel::cli::CommandIo io{std::cin, std::cout, std::cerr, static_cast<bool>(::isatty(1))};
  return vidorel::cli::run_cli(args, io);
}
