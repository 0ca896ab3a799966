/*
 * Turns the arguments of `build` into one folders::BatchOptions and files the links with it, or
 * with --dry-run only prints the plan. execute() parses, then checks links, save path and custom
 * poster in that order, so bad input ends with code 2 before a run starts. It then hands the
 * options to build(), which drives save_movies() with a BuildTerminal for output and an
 * InterruptStop for Ctrl-C, and turns the BatchResult into a summary and an exit code. The options
 * gain their movie_saved hook and stop token only on the way into a real run.
 */
#include "cli/build_command.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>

#include "cli/arg_parser.h"
#include "cli/build_terminal.h"
#include "cli/interrupt.h"
#include "cli/terminal_text.h"
#include "common/paths.h"
#include "common/text.h"
#include "folders/batch_plan.h"
#include "folders/batch_run.h"
#include "folders/folder_naming.h"
#include "folders/save_path.h"
#include "imaging/custom_poster_check.h"
#include "services/usage_log.h"
#include "settings/settings_store.h"
#include "sharing/last_movie_store.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli build --save-path DIR [--dub|--sub] [--collection] [--no-trailer] [--no-icon]\n"
    "                         [--no-nfo] [--custom-poster FILE] [--custom-name TEXT] [--direct-url URL]\n"
    "                         [--yes|--no] [--dry-run] [--one-at-a-time] [--quiet] [--links FILE|-] LINK...\n"
    "  --dry-run        show the folders and files a build would make; nothing is written\n"
    "  --one-at-a-time  no look-ahead: each title is looked up and filled before the next\n"
    "                   (also the settings key \"look_ahead\": false)\n"
    "  --quiet          print only failures, \u26a0\ufe0f lines and the summary\n"
    "On a terminal a status line on standard error shows the link under way and the time left.\n"
    "Ctrl-C stops the run after the link under way; a second Ctrl-C ends it at once.\n"
    "Exit code: 0 every link filed whole; 1 a link failed; 2 bad arguments; 4 every link filed,\n"
    "but a title lacks a part (the \u26a0\ufe0f lines say which; running the same links again completes it);\n"
    "130 stopped by Ctrl-C before every link was begun.\n";

// Appends to the links already collected and never clears them, so links from a file or standard
// input mix with those on the command line: `A --links f B` gives A, the lines of f, then B.
bool read_links(std::istream& in, std::vector<std::string>& links) {
  for (std::string line; std::getline(in, line);) {
    // getline removes only the '\n', so a file with CRLF line ends would otherwise leave a '\r' at
    // the end of each link.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The blank test must come first, since front() on an empty string is undefined. '#' marks a
    // comment only in the first column; a line with a space before it is kept as a link.
    if (common::is_blank(line) || line.front() == '#') continue;
    links.push_back(line);
  }
  return true;
}

// "3 folder(s) made; 0 of 3 link(s) failed in 0:41."
std::string summary_line(const folders::BatchResult& result, std::chrono::seconds took) {
  std::string line = std::to_string(result.folders_created) + " folder(s) made; " +
                     std::to_string(result.links_failed) + " of " + std::to_string(result.links_total) +
                     " link(s) failed";
  // A title filed without a part is no failure of its link, but no success
  // either: exit code 4 says so when nothing failed outright.
  if (result.titles_incomplete > 0)
    line += "; " + std::to_string(result.titles_incomplete) + " title(s) incomplete";
  // The incomplete part appears only when there is something to tell, so one title without a part
  // among three links reads "3 folder(s) made; 0 of 3 link(s) failed; 1 title(s) incomplete in
  // 0:41."
  return line + " in " + clock_text(took) + ".";
}

// The run itself, with a status line when standard error is the terminal
// and Ctrl-C asking it to stop.
int build(folders::BatchOptions& options, BuildTerminalOptions shown, CommandIo& io) {
  // Only the program's own standard error: tests run commands into strings.
  if (&io.err == &std::cerr && stderr_is_terminal()) {
    // status_links stays 0 in other cases, and BuildTerminal then starts neither a status line nor
    // a drawing thread.
    shown.status_links = static_cast<int>(options.links.size());
    shown.columns = stderr_columns;
  }
  // Copied out first because shown is moved into the terminal on the next line, and the summary
  // still needs the flag.
  const bool quiet = shown.quiet;
  BuildTerminal terminal(io, std::move(shown));
  const auto started = std::chrono::steady_clock::now();
  folders::BatchState state;
  folders::BatchResult result;
  bool interrupted = false;
  {
    // The handler captures terminal by reference, so terminal is declared outside this block and
    // outlives the interrupt object.
    InterruptStop interrupt([&terminal] {
      terminal.notice("Ctrl-C: the run stops after the link under way; Ctrl-C again ends it at once.");
    });
    // Must be set before save_movies(), which learns of Ctrl-C through this token.
    options.stop = interrupt.token();
    result = folders::save_movies(options, state, terminal);
    // Read while interrupt still exists; the flag is needed after the block, once the object is
    // gone.
    interrupted = interrupt.interrupted();
  }
  // Ends the drawing thread and wipes the status line before the summary, so the two cannot
  // overwrite each other.
  terminal.finish();
  // Comes before the early return, so what the run noted about its last movie is kept whatever the
  // exit code.
  if (state.last_movie_info) sharing::save_last_movie_info(*state.last_movie_info);
  // A run that never started has no counts worth a summary, so it ends with the failure code
  // alone.
  if (!result.started) return 1;
  // duration_cast drops the fraction: a run of 41.9 seconds is told as 41.
  const auto took =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  // The blank line sets the summary apart from the log above it; under --quiet it is left out.
  io.out << (quiet ? "" : "\n") << summary_line(result, took) << "\n";
  io.out.flush();
  // Ctrl-C during the last link leaves a whole run, which ends as any other.
  if (interrupted && result.stopped) return EXIT_INTERRUPTED;
  // The order ranks the codes: a stopped run hides failures, and a failure hides missing parts.
  // With one link failed and two titles incomplete the code is 1, not EXIT_INCOMPLETE.
  if (result.links_failed > 0) return 1;
  // A failed poster is enough for EXIT_INCOMPLETE, even when no title was counted as incomplete.
  return result.titles_incomplete > 0 || result.posters_failed > 0 ? EXIT_INCOMPLETE : 0;
}

}  // namespace

int BuildCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  folders::BatchOptions options;
  // The setting is the starting value; --one-at-a-time can only switch look-ahead off, as there is
  // no flag that switches it on.
  options.look_ahead = settings::look_ahead_enabled();
  std::optional<folders::Answer> preset;
  bool dry_run = false;
  bool quiet = false;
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
                               .flag("--quiet")
                               .optional_positionals(ArgParser::ANY);
  ParsedArgs parsed;
  // The parser has dealt with the arguments when it gives a code, and that code ends the command
  // before the options are touched.
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  // In the order given: a later --dub/--sub or --yes/--no wins, and links keep their order.
  for (const auto& [arg, v] : parsed.items) {
    // An item with an empty arg is a positional, which here means a link.
    if (arg.empty())
      options.links.push_back(v);
    else if (arg == "--save-path")
      options.save_path = v;
    else if (arg == "--custom-poster")
      options.custom_poster_path = common::utf8_path(v);
    else if (arg == "--custom-name") {
      // The flag is kept apart from the text, so `--custom-name ""` still counts as a custom name.
      options.use_custom_name = true;
      options.custom_title = v;
    } else if (arg == "--direct-url")
      options.direct_url = v;
    else if (arg == "--links" && v == "-")
      read_links(io.in, options.links);
    else if (arg == "--links") {
      // Reached only for a value other than "-", because the branch for standard input is tested
      // first.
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
    else if (arg == "--quiet")
      quiet = true;
  }
  // Tested after the loop, so it also catches a links file that holds nothing but blank lines and
  // comments.
  if (options.links.empty()) {
    io.err << "vidorel-cli build: no links given\n" << USAGE;
    return 2;
  }
  if (options.save_path.empty()) {
    io.err << "vidorel-cli build: --save-path is required\n" << USAGE;
    return 2;
  }
  // Made absolute only after the empty test, which has to see the text as it was given. Dry run
  // and real run both use the result.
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
    // A dry run has no status line, no Ctrl-C handling of its own and no elapsed time, so it uses
    // a plain terminal and skips build(). The preset still matters, as planning gets the same
    // interaction object for its questions.
    BuildTerminal terminal(io, {.preset = preset, .quiet = quiet});
    const auto plan = folders::plan_movies(options, folders::BatchState{}, terminal);
    // An empty plan counts as a failure, so a script can tell it from a plan that was printed.
    if (plan.empty()) return 1;
    io.out << "\n" << terminal_message(folders::plan_text(plan), Lines::many);
    return 0;
  }
  // Set only past the dry-run return, so the hook is handed to a real run alone.
  options.movie_saved = services::report_movie_saved;
  return build(options, {.preset = preset, .quiet = quiet}, io);
}

}  // namespace vidorel::cli
