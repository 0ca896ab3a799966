#include "update_command.h"

#include <istream>
#include <optional>
#include <ostream>

#include "install_config.h"
#include "updates.h"
#include "version.h"

namespace vidorel::cli {
namespace {

class TerminalInteraction : public services::UpdateInteraction {
 public:
  TerminalInteraction(CommandIo& io, std::optional<bool> answer) : io_(io), answer_(answer) {}

  bool ask(const std::string& title, const std::string& text) override {
    io_.out << title << "\n" << text << "\n";
    bool answer = false;
    if (answer_) {
      answer = *answer_;
    } else if (io_.interactive) {
      io_.out << "[y/N] " << std::flush;
      std::string line;
      std::getline(io_.in, line);
      answer = line == "y" || line == "Y" || line == "yes" || line == "بله";
    }
    io_.out << (answer ? "-> yes" : "-> no") << "\n";
    return answer;
  }
  void info(const std::string& title, const std::string& text) override {
    io_.out << title << ": " << text << "\n";
  }
  void error(const std::string& title, const std::string& text) override {
    io_.err << title << ": " << text << "\n";
    failed = true;
  }
  void log(const std::string& line) override {
    io_.out << line << "\n";
    if (line.rfind("خطا", 0) == 0) failed = true;
  }
  void open_download_page(const std::string& url) override { io_.out << "download page: " << url << "\n"; }
  void download_progress(double, const std::string& percent, const std::string& speed) override {
    if (io_.interactive) io_.out << "\r" << percent << "  " << speed << std::flush;
    progressed_ = true;
  }
  void download_finished() override {
    if (io_.interactive && progressed_) io_.out << "\n";
  }

  bool failed = false;

 private:
  CommandIo& io_;
  std::optional<bool> answer_;
  bool progressed_ = false;
};

int usage(CommandIo& io) {
  io.err << "usage: vidorel-cli update check|status [--yes|--no]\n";
  return 2;
}

}  // namespace

int UpdateCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  if (args.empty()) return usage(io);
  std::optional<bool> answer;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--yes") answer = true;
    else if (args[i] == "--no") answer = false;
    else return usage(io);
  }
  TerminalInteraction interaction(io, answer);
  if (args[0] == "status") {
    services::check_update_status(interaction);
    return interaction.failed ? 1 : 0;
  }
  if (args[0] != "check") return usage(io);
  if (common::install_config().publisher_site.empty()) {
    io.out << "no publisher site configured: nothing to check\n";
    return 0;
  }
  const bool found = services::check_for_updates(interaction);
  if (interaction.failed) return 1;
  if (!found) io.out << "no newer version than " << VERSION << "\n";
  return 0;
}

}  // namespace vidorel::cli
