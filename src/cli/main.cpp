#include <unistd.h>

#include <iostream>

#include "command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vidorel::cli::CommandIo io{std::cin, std::cout, std::cerr, static_cast<bool>(::isatty(1))};
  return vidorel::cli::run_cli(args, io);
}
