// vidorel-standin: the local TMDB / translate / publisher stand-in as a program.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "standin_server.h"

namespace {

int usage() {
  std::cerr << "usage: vidorel-standin --catalogue DIR [--port N] [--host ADDRESS] [--api-key KEY]\n"
               "                       [--tls-cert FILE --tls-key FILE] [--fault PATH=SPEC]...\n"
               "  SPEC: status=503,503,200;delay=30;truncate;nonjson;drop (PATH \"*\" = every path)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vidorel::standin;
  StandinOptions options;
  std::vector<std::pair<std::string, Fault>> faults;
  std::string cert, key;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        std::exit(usage());
      }
      return argv[++i];
    };
    if (arg == "--catalogue") options.catalogue = value();
    else if (arg == "--port") options.port = std::atoi(value().c_str());
    else if (arg == "--host") options.host = value();
    else if (arg == "--api-key") options.api_key = value();
    else if (arg == "--tls-cert") cert = value();
    else if (arg == "--tls-key") key = value();
    else if (arg == "--fault") {
      const std::string text = value();
      const auto equals = text.find('=');
      std::string error;
      auto fault = equals == std::string::npos ? std::nullopt : parse_fault(text.substr(equals + 1), &error);
      if (!fault) {
        std::cerr << "bad --fault \"" << text << "\" " << error << "\n";
        return usage();
      }
      faults.emplace_back(text.substr(0, equals), *fault);
    } else {
      return usage();
    }
  }
  if (options.catalogue.empty()) return usage();
  if (!cert.empty() || !key.empty()) options.tls = TlsFiles{cert, key};

#ifndef _WIN32
  // Wait for the stop signals on this thread; the server's threads ignore them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
#endif

  StandinServer server(options);
  for (auto& [path, fault] : faults) server.set_fault(path, fault);
  std::string error;
#ifndef _WIN32
  if (!server.start(&error)) {
    std::cerr << "vidorel-standin: " << error << "\n";
    return 1;
  }
  std::cout << "vidorel-standin listening on " << server.base_url() << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
#else
  std::cout << "vidorel-standin starting" << std::endl;
  if (!server.run(&error)) {
    std::cerr << "vidorel-standin: " << error << "\n";
    return 1;
  }
  return 0;
#endif
}
