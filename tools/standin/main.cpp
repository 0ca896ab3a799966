// vidorel-standin: the local TMDB / translate / publisher stand-in as a program.
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "common/atomic_file.h"
#include "standin_server.h"

namespace {

// Prints the help to stderr and returns 2, so a caller can write "return usage()" and bad
// arguments end with a code apart from the 1 used when writing the links or starting the server
// fails.
int usage() {
  std::cerr
      << "usage: vidorel-standin [--catalogue DIR] [--generate N [--only films|series] [--write-links FILE]\n"
         "                       [--make-images]]\n"
         "                       [--port N] [--host ADDRESS] [--api-key KEY] [--tls-cert FILE --tls-key FILE]\n"
         "                       [--fault PATH=SPEC]...\n"
         "  a catalogue folder, N generated titles, or both (the links also at /generated/links.txt)\n"
         "  --only: every generated title a film, or a series, instead of the mix\n"
         "  --make-images: draw every generated picture before listening, not on first request\n"
         "  SPEC: status=503,503,200;delay=30;truncate;nonjson;drop;trickle=MS;peer=ADDRESS\n"
         "        (PATH \"*\" = every path; peer: answer only connections from ADDRESS)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vidorel::standin;
  StandinOptions options;
  std::vector<std::pair<std::string, Fault>> faults;
  std::string cert, key;
  std::filesystem::path links_file;
  bool make_images = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the current option. It captures i by reference and moves it on, so
    // the loop does not read the value as an option of its own. With nothing left it ends the
    // program at once, which is acceptable because no thread is running yet.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        std::exit(usage());
      }
      return argv[++i];
    };
    if (arg == "--catalogue")
      options.catalogue = value();
    else if (arg == "--generate") {
      const std::string text = value();
      std::size_t count = 0;
      // from_chars must consume the whole text: "12" gives 12, while "12x", "-5", an empty text
      // and a number too large for size_t are refused along with 0.
      const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (failure != std::errc() || end != text.data() + text.size() || count == 0) {
        std::cerr << "bad --generate \"" << text << "\": a count of titles above 0\n";
        return usage();
      }
      options.generated_titles = count;
    } else if (arg == "--only") {
      const std::string kind = value();
      if (kind != "films" && kind != "series") {
        std::cerr << "bad --only \"" << kind << "\": films or series\n";
        return usage();
      }
      options.generated_kind = kind == "films" ? GeneratedKind::film : GeneratedKind::series;
    } else if (arg == "--write-links")
      links_file = value();
    else if (arg == "--make-images")
      make_images = true;
    else if (arg == "--port")
      options.port = std::atoi(value().c_str());
    else if (arg == "--host")
      options.host = value();
    else if (arg == "--api-key")
      options.api_key = value();
    else if (arg == "--tls-cert")
      cert = value();
    else if (arg == "--tls-key")
      key = value();
    else if (arg == "--fault") {
      const std::string text = value();
      // Splits at the first '=', as the fault text has its own: "/3/movie/5=status=503,200" gives
      // the path "/3/movie/5" and the fault "status=503,200".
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
  // At least one source of titles is needed. The checks below rely on the whole command line
  // having been read, so the order of the options does not matter.
  if (options.catalogue.empty() && options.generated_titles == 0) return usage();
  // This also guarantees that server.generated() is not null when the links are written below; the
  // check for --make-images does the same for its call.
  if (!links_file.empty() && options.generated_titles == 0) {
    std::cerr << "--write-links needs --generate\n";
    return usage();
  }
  if (options.generated_kind && options.generated_titles == 0) {
    std::cerr << "--only needs --generate\n";
    return usage();
  }
  if (make_images && options.generated_titles == 0) {
    std::cerr << "--make-images needs --generate\n";
    return usage();
  }
  // Either option switches TLS on. With one left out its path stays empty, and binding then
  // reports that the certificate or key cannot be used.
  if (!cert.empty() || !key.empty()) options.tls = TlsFiles{cert, key};

#ifndef _WIN32
  // Wait for the stop signals on this thread; the server's threads ignore them.
  sigset_t signals;
  // Block the signals before the server exists: new threads inherit the mask, and sigwait below
  // needs the signals blocked, or SIGINT would end the process without reaching stop().
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed then gives an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  StandinServer server(options);
  for (auto& [path, fault] : faults) server.set_fault(path, fault);
  std::string error;
  if (!links_file.empty() &&
      !vidorel::common::write_file_atomically(links_file, server.generated()->links(), &error)) {
    std::cerr << "vidorel-standin: cannot write " << links_file.string() << ": " << error << "\n";
    return 1;
  }
  // Uses half the processors: 8 give 4 threads, while 1, or 0 when the number is unknown, is
  // raised to 1.
  if (make_images) server.generated()->make_images(std::max(1u, std::thread::hardware_concurrency() / 2));
#ifndef _WIN32
  if (!server.start(&error)) {
    std::cerr << "vidorel-standin: " << error << "\n";
    return 1;
  }
  // start() has returned, so the port is bound and base_url() holds the real number even for port
  // 0; endl flushes the line for a reader on a pipe.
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
