#include "build_command.h"

#include <fstream>
#include <istream>
#include <ostream>

#include "arg_parser.h"
#include "batch_plan.h"
#include "batch_run.h"
#include "custom_poster_check.h"
#include "folder_naming.h"
#include "last_movie_store.h"
#include "paths.h"
#include "save_path.h"
#include "settings_store.h"
#include "terminal_text.h"
#include "text.h"
#include "usage_log.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli build --save-path DIR [--dub|--sub] [--collection] [--no-trailer] [--no-icon]\n"
    "                         [--no-nfo] [--custom-poster FILE] [--custom-name TEXT] [--direct-url URL]\n"
    "                         [--yes|--no] [--dry-run] [--one-at-a-time] [--links FILE|-] LINK...\n"
    "  --dry-run        show the folders and files a build would make; nothing is written\n"
    "  --one-at-a-time  no look-ahead: each title is looked up and filled before the next\n"
    "                   (also the settings key \"look_ahead\": false)\n"
    "Exit code: 0 every link filed whole; 1 a link failed; 2 bad arguments; 4 every link filed,\n"
    "but a title lacks a part (the \u26a0\ufe0f lines say which; running the same links again completes it).\n";

// The terminal side of a run: log lines on stdout, a progress line when
// stdout is a terminal, questions answered by --yes/--no or asked on stdin.
// What it prints holds text from links and TMDB, so controls are defused.
class TerminalInteraction : public folders::BatchInteraction {
 public:
  TerminalInteraction(CommandIo& io, std::optional<folders::Answer> preset) : io_(io), preset_(preset) {}

  void log(std::string_view line) override {
    clear_progress();
    io_.out << terminal_message(line, Lines::many) << "\n";
    io_.out.flush();
  }

  void progress(int value, int maximum) override {
    if (!io_.interactive || maximum <= 0) return;
    const int width = 30;
    const int filled = std::min(width, value * width / maximum);
    io_.out << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] "
            << std::min(value, maximum) << "/" << maximum << std::flush;
    progress_shown_ = true;
  }

  folders::Answer ask(std::string_view title, std::string_view text) override {
    clear_progress();
    io_.out << "== " << terminal_message(title, Lines::one) << " ==\n"
            << terminal_message(text, Lines::many) << "\n";
    if (preset_) {
      io_.out << (*preset_ == folders::Answer::yes ? "(--yes) بله" : "(--no) خیر") << "\n";
      return *preset_;
    }
    io_.out << "[y/N] " << std::flush;
    std::string reply;
    if (!std::getline(io_.in, reply)) return folders::Answer::no;
    return (reply == "y" || reply == "Y" || reply == "yes") ? folders::Answer::yes : folders::Answer::no;
  }

  void error(std::string_view title, std::string_view text) override {
    clear_progress();
    io_.err << "== " << terminal_message(title, Lines::one) << " ==\n"
            << terminal_message(text, Lines::many) << "\n";
    io_.err.flush();
  }

 private:
  void clear_progress() {
    if (progress_shown_) io_.out << "\r" << std::string(50, ' ') << "\r";
    progress_shown_ = false;
  }

  CommandIo& io_;
  std::optional<folders::Answer> preset_;
  bool progress_shown_ = false;
};

bool read_links(std::istream& in, std::vector<std::string>& links) {
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (common::is_blank(line) || line.front() == '#') continue;
    links.push_back(line);
  }
  return true;
}

}  // namespace

int BuildCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  folders::BatchOptions options;
  options.look_ahead = settings::look_ahead_enabled();
  std::optional<folders::Answer> preset;
  bool dry_run = false;
  const ArgParser parser = ArgParser("build", USAGE)
                               .option("--save-path")
                               .option("--custom-poster")
                               .option("--custom-name")
                               .option("--direct-url")
                               .option("--links")
                               .flag("--dub")
                               .flag("--sub")
                               .flag("--collection")
                               .flag("--no-trailer")
                               .flag("--no-icon")
                               .flag("--no-nfo")
                               .flag("--yes")
                               .flag("--no")
                               .flag("--dry-run")
                               .flag("--one-at-a-time")
                               .optional_positionals(ArgParser::ANY);
  ParsedArgs parsed;
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  // In the order given: a later --dub/--sub or --yes/--no wins, and links keep their order.
  for (const auto& [arg, v] : parsed.items) {
    if (arg.empty())
      options.links.push_back(v);
    else if (arg == "--save-path")
      options.save_path = v;
    else if (arg == "--custom-poster")
      options.custom_poster_path = common::utf8_path(v);
    else if (arg == "--custom-name") {
      options.use_custom_name = true;
      options.custom_title = v;
    } else if (arg == "--direct-url")
      options.direct_url = v;
    else if (arg == "--links" && v == "-")
      read_links(io.in, options.links);
    else if (arg == "--links") {
      std::ifstream file(common::utf8_path(v));
      if (!file) {
        io.err << "vidorel-cli build: cannot read the links file " << v << "\n";
        return 2;
      }
      read_links(file, options.links);
    } else if (arg == "--dub")
      options.dub = true;
    else if (arg == "--sub")
      options.dub = false;
    else if (arg == "--collection")
      options.collection = true;
    else if (arg == "--no-trailer")
      options.trailer = false;
    else if (arg == "--no-icon")
      options.make_icon = false;
    else if (arg == "--no-nfo")
      options.nfo = false;
    else if (arg == "--yes")
      preset = folders::Answer::yes;
    else if (arg == "--no")
      preset = folders::Answer::no;
    else if (arg == "--dry-run")
      dry_run = true;
    else if (arg == "--one-at-a-time")
      options.look_ahead = false;
  }
  if (options.links.empty()) {
    io.err << "vidorel-cli build: no links given\n" << USAGE;
    return 2;
  }
  if (options.save_path.empty()) {
    io.err << "vidorel-cli build: --save-path is required\n" << USAGE;
    return 2;
  }
  options.save_path = folders::absolute_save_path(options.save_path);
  if (options.custom_poster_path) {
    // Refuse a poster that cannot serve before anything is made.
    if (const auto refusal = imaging::custom_poster_refusal(*options.custom_poster_path)) {
      io.err << "vidorel-cli build: the custom poster "
             << terminal_safe(common::path_utf8(*options.custom_poster_path), Lines::one)
             << " cannot be used: " << *refusal << "\n";
      return 2;
    }
  }
  if (dry_run) {
    TerminalInteraction terminal(io, preset);
    const auto plan = folders::plan_movies(options, folders::BatchState{}, terminal);
    if (plan.empty()) return 1;
    io.out << "\n" << terminal_message(folders::plan_text(plan), Lines::many);
    return 0;
  }
  options.movie_saved = [](const Json& title_record, const std::string& imdb_id) {
    services::save_usage_log("movie_saved", services::movie_saved_details(title_record), imdb_id);
  };

  TerminalInteraction terminal(io, preset);
  folders::BatchState state;
  const auto result = folders::save_movies(options, state, terminal);
  if (state.last_movie_info) sharing::save_last_movie_info(*state.last_movie_info);
  if (!result.started) return 1;
  io.out << "\n"
         << result.folders_created << " folder(s) made; " << result.links_failed << " of "
         << result.links_total << " link(s) failed";
  // A title filed without a part is no failure of its link, but no success
  // either: exit code 4 says so when nothing failed outright.
  if (result.titles_incomplete > 0) io.out << "; " << result.titles_incomplete << " title(s) incomplete";
  io.out << ".\n";
  if (result.links_failed > 0) return 1;
  return result.titles_incomplete > 0 || result.posters_failed > 0 ? EXIT_INCOMPLETE : 0;
}

}  // namespace vidorel::cli
