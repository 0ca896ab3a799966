#include "cli/update_command.h"

#include <istream>
#include <optional>
#include <ostream>

#include "cli/arg_parser.h"
#include "cli/terminal_text.h"
#include "common/install_config.h"
#include "services/update_check.h"
#include "version.h"

namespace vidorel::cli {
namespace {

class TerminalInteraction : public services::UpdateInteraction {
 public:
  TerminalInteraction(CommandIo& io, std::optional<bool> answer) : io_(io), answer_(answer) {}

  bool ask(const std::string& title, const std::string& text) override {
    io_.out << terminal_message(title, Lines::one) << "\n" << terminal_message(text, Lines::many) << "\n";
    bool answer = false;
    // A fixed answer wins over the terminal. With neither, as in a piped run, the answer stays
    // false and nothing is waited for; a failed or empty read also gives no.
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
    io_.out << terminal_message(title, Lines::one) << ": " << terminal_message(text, Lines::many) << "\n";
  }
  void error(const std::string& title, const std::string& text) override {
    io_.err << terminal_message(title, Lines::one) << ": " << terminal_message(text, Lines::many) << "\n";
    failed = true;
  }
  void log(const std::string& line) override {
    io_.out << terminal_message(line, Lines::many) << "\n";
    // A log line carries no error flag, so one that starts with this word counts as a failure;
    // rfind with position 0 tests only the start.
    if (line.rfind("خطا", 0) == 0) failed = true;
  }
  void open_download_page(const std::string& url) override {
    io_.out << "download page: " << terminal_message(url, Lines::one) << "\n";
  }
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

constexpr const char* USAGE = "Usage: vidorel-cli update check|status [--yes|--no]\n";

}  // namespace

int UpdateCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  const ArgParser parser("update", USAGE);
  if (args.empty()) return parser.usage_error(io, "no subcommand given");
  if (is_help(args[0])) return parser.print_help(io);
  const std::string& action = args[0];
  if (action != "check" && action != "status") return parser.unknown_subcommand(io, action);
  ParsedArgs parsed;
  const ArgParser sub =
      ArgParser("update " + action, "Usage: vidorel-cli update " + action + " [--yes|--no]\n")
          .flag("--yes")
          .flag("--no");
  if (const auto code = sub.parse_or_exit({args.begin() + 1, args.end()}, io, parsed)) return *code;
  // The last of --yes/--no wins.
  std::optional<bool> answer;
  // With no flag the loop does not run and answer stays empty, which leaves the question to the
  // terminal.
  for (const auto& item : parsed.items) answer = item.name == "--yes";
  TerminalInteraction interaction(io, answer);
  if (action == "status") {
    services::check_update_status(interaction);
    return interaction.failed ? 1 : 0;
  }
  if (common::install_config().publisher_site.empty()) {
    io.out << "no publisher site configured: nothing to check\n";
    return 0;
  }
  const bool found = services::check_for_updates(interaction);
  // Checked before found, so that a failed check is not reported as "no newer version".
  if (interaction.failed) return 1;
  if (!found) io.out << "no newer version than " << VERSION << "\n";
  return 0;
}

}  // namespace vidorel::cli
