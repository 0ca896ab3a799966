/*
 * Downloads one link into a folder, either with the built-in downloader or through IDM. Both get
 * the same DownloadReporter, whose callbacks write to the command's streams, and the outcome's ok
 * flag alone decides between exit code 0 and 1. The callbacks share progress_shown, which tells
 * whether an unfinished progress line is on screen.
 */
#include "cli/download_command.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/arg_parser.h"
#include "cli/terminal_text.h"
#include "downloads/direct_download.h"
#include "downloads/idm.h"

namespace vidorel::cli {

int DownloadCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser = ArgParser("download", "Usage: vidorel-cli download URL [--dir DIR] [--idm]\n")
                               .option("--dir")
                               .flag("--idm")
                               .positional("URL");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  const std::string link = parsed.positionals().front();
  const std::string dir = parsed.value("--dir").value_or("");
  const bool use_idm = parsed.has("--idm");

  std::error_code ec;
  // Without --dir the current folder is used. The error_code overload does not throw: on failure
  // it gives an empty path.
  const std::filesystem::path destination =
      dir.empty() ? std::filesystem::current_path(ec) : downloads::download_target_folder(std::nullopt, dir);

  bool progress_shown = false;
  // The callbacks capture locals by reference, so the reporter must not be used after execute()
  // returns.
  downloads::DownloadReporter reporter;
  reporter.log = [&](const std::string& line) { io.out << terminal_message(line, Lines::many) << "\n"; };
  reporter.info = [&](const std::string&, const std::string& text) {
    io.out << terminal_message(text, Lines::many) << "\n";
  };
  reporter.error = [&](const std::string& title, const std::string& text) {
    // Ends the half-written progress line first; otherwise the error would appear on the same
    // terminal row.
    if (progress_shown) io.out << "\n";
    progress_shown = false;
    io.err << terminal_message(title, Lines::one) << ": " << terminal_message(text, Lines::many) << "\n";
  };
  // One line rewritten in place on a terminal; nothing when the output is kept.
  reporter.progress = [&](std::uint64_t received, std::uint64_t total, const std::string& line) {
    if (io.interactive) {
      // '\r' returns to the start of the row without a new one, so each report overwrites the
      // last; the flush is needed because no newline follows.
      io.out << "\r" << terminal_message(line, Lines::one) << std::flush;
      progress_shown = true;
      // At 500 of 500 bytes the line is complete: the newline keeps it on screen, and later output
      // starts on a fresh row.
      if (received >= total) {
        io.out << "\n";
        progress_shown = false;
      }
    }
    return true;
  };

  const auto outcome = use_idm ? downloads::download_with_idm(link, destination, reporter)
                               : downloads::download_file_internal(link, destination, reporter);
  return outcome.ok ? 0 : 1;
}

}  // namespace vidorel::cli
