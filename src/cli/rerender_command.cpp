/*
 * Re-renders title folders, named as arguments or found under one save path, and counts how many
 * succeed and fail. The options and the folder list are settled first; then each folder goes
 * through rerender_title_folder, with a small interaction object that carries log lines and errors
 * to the command's streams. A failed folder does not stop the loop, but a single failure makes the
 * exit code 1.
 */
#include "cli/rerender_command.h"

#include <ostream>

#include "cli/arg_parser.h"
#include "cli/terminal_text.h"
#include "common/paths.h"
#include "common/text.h"
#include "folders/rerender.h"
#include "folders/save_path.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli rerender [--no-icon] [--no-trailer] [--no-nfo] FOLDER...\n"
    "       vidorel-cli rerender [--no-icon] [--no-trailer] [--no-nfo] --incomplete SAVE_PATH\n";

// Log lines on stdout, errors on stderr; a re-render asks nothing.
class RerenderTerminal : public folders::BatchInteraction {
 public:
  // Keeps only a reference, so the CommandIo must outlive this object.
  explicit RerenderTerminal(CommandIo& io) : io_(io) {}
  void log(std::string_view line) override { io_.out << terminal_message(line, Lines::many) << "\n"; }
  void progress(int, int) override {}
  // Answers no to every question without reading input, so a run never waits for the user.
  folders::Answer ask(std::string_view, std::string_view) override { return folders::Answer::no; }
  void error(std::string_view title, std::string_view text) override {
    io_.err << "== " << terminal_message(title, Lines::one) << " ==\n"
            << terminal_message(text, Lines::many) << "\n";
  }

 private:
  CommandIo& io_;
};

// A folder name may hold line breaks or control characters, so it is made fit for one line before
// it goes into a message.
std::string shown(const std::filesystem::path& folder) {
  return terminal_safe(common::path_utf8(folder), Lines::one);
}

}  // namespace

int RerenderCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  const ArgParser parser = ArgParser("rerender", USAGE)
                               .option("--incomplete")
                               .flag("--no-icon")
                               .flag("--no-trailer")
                               .flag("--no-nfo")
                               .optional_positionals(ArgParser::ANY);
  ParsedArgs parsed;
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  folders::RerenderOptions options;
  options.make_icon = !parsed.has("--no-icon");
  options.trailer = !parsed.has("--no-trailer");
  options.nfo = !parsed.has("--no-nfo");
  const auto incomplete = parsed.value("--incomplete");
  // A folder that lacks only some files gets those, not all of it again.
  options.only_missing = incomplete.has_value();
  std::vector<std::filesystem::path> folders;
  for (const auto& arg : parsed.positionals()) folders.push_back(common::utf8_path(arg));
  // Exactly one source of folders is accepted; both together or neither is a usage error.
  if (incomplete && !folders.empty()) return parser.usage_error(io, "give folders or --incomplete, not both");
  if (!incomplete && folders.empty()) return parser.usage_error(io, "no folders given");

  if (incomplete) {
    const auto save_path = common::utf8_path(folders::absolute_save_path(*incomplete));
    std::error_code ec;
    // With an error_code the test does not throw for a path that cannot be examined; it gives
    // false, and the path is refused like one that is no folder.
    if (!std::filesystem::is_directory(save_path, ec)) {
      io.err << "vidorel-cli rerender: " << shown(save_path) << " is no folder\n";
      return 1;
    }
    folders = folders::find_incomplete_title_folders(save_path, options.nfo);
    io.out << folders.size() << " incomplete title folder(s) under " << shown(save_path) << ".\n";
  }

  RerenderTerminal terminal(io);
  int done = 0, failed = 0;
  for (const auto& folder : folders) {
    const auto result = folders::rerender_title_folder(folder, terminal, options);
    if (!result.done) {
      ++failed;
      io.err << "vidorel-cli rerender: " << shown(folder)
             << " was left as it is: " << terminal_safe(result.refusal, Lines::one) << "\n";
      continue;
    }
    const auto& filled = result.filled;
    // Posters fail a folder only when some were tried and none succeeded: 1 of 2 passes, 0 of 2
    // fails, and 0 of 0 passes. A single write failure fails it in any case.
    if ((filled.poster_jobs > 0 && filled.poster_successes == 0) || filled.write_failures > 0) {
      ++failed;
      io.err << "vidorel-cli rerender: " << shown(folder) << ": the poster or an icon could not be made\n";
      continue;
    }
    ++done;
  }
  io.out << done << " folder(s) re-rendered; " << failed << " failed.\n";
  // A search that finds no folders also ends with 0, since nothing failed.
  return failed == 0 ? 0 : 1;
}

}  // namespace vidorel::cli
